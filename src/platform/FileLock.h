#pragma once
// An exclusive lock on a file for as long as it is held (flock / LockFileEx), so that two
// instances of the program never work on one undo log at the same time.
#include "platform/Error.h"

#include <cstdint>
#include <string>

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the file when it is missing. 55 when another holder has the lock. Where the file
    // system cannot lock at all, the lock counts as taken: nothing could tell the holders apart.
    Error acquire(const std::string& path);
    void release();
    bool held() const { return handle_ != -1; }

private:
    std::intptr_t handle_ = -1;
};

}  // namespace platform
