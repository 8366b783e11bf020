#include "platform/FileLock.h"

#include "platform/FaultHook.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

Error FileLock::acquire(const std::string& path) {
    release();
    if (Error e = injectedFault(Operation::Lock, path)) return e;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    // A log that may only be read can still be locked.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return posix::pathError(errno, path);
    // flock, not fcntl: its lock belongs to this open file, so a second lock from the same
    // process is refused as well.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        if (code == EWOULDBLOCK) {
            ::close(fd);
            return makeError(ErrFileAlreadyOpen, path + " is in use by another instance");
        }
        break;  // ENOLCK, ENOTSUP...: no locks here
    }
    handle_ = fd;
    return {};
}

void FileLock::release() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));  // closing drops the lock
    handle_ = -1;
}

}  // namespace platform
