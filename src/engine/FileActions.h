#pragma once
// What the steps of a run do to files and ask of them. GO acts on the disk; the dry run only
// pretends, over what the disk holds, so that it meets a taken name, a file of the run in the
// way or a vanished file exactly where GO would.
#include "platform/DirectoryHandle.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

class FileActions {
public:
    virtual ~FileActions() = default;
    // True: nothing is changed on disk (the dry run).
    virtual bool pretends() const = 0;
    virtual platform::Error getAttributes(const std::string& path, std::uint16_t& attributes) = 0;
    virtual platform::Error setAttributes(const std::string& path, std::uint16_t attributes) = 0;
    virtual platform::Error fileIdentity(const std::string& path, platform::FileId& id) = 0;
    virtual platform::Error entryKind(const std::string& path, platform::EntryKind& kind) = 0;
    virtual platform::Error fileStatus(const std::string& path, platform::FileStatus& status) = 0;
    // Opens the file for its tag; the dry run opens nothing and reads by path.
    virtual platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file) = 0;
    virtual platform::Error renameNoReplace(const std::string& from, const std::string& to,
                                            std::string* stranded = nullptr) = 0;
    virtual platform::Error replaceFile(const std::string& from, const std::string& to) = 0;
};

// Every directory is opened once, and the calls on its files go by name relative to it, so
// that none walks the whole path again. The entry a file was last seen as answers the steps
// that follow on it (its status, its attributes) until something changes it.
class DiskActions final : public FileActions {
public:
    bool pretends() const override { return false; }
    platform::Error getAttributes(const std::string& path, std::uint16_t& attributes) override;
    platform::Error setAttributes(const std::string& path, std::uint16_t attributes) override;
    platform::Error fileIdentity(const std::string& path, platform::FileId& id) override;
    platform::Error entryKind(const std::string& path, platform::EntryKind& kind) override;
    platform::Error fileStatus(const std::string& path, platform::FileStatus& status) override;
    platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file) override;
    platform::Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) override;
    platform::Error replaceFile(const std::string& from, const std::string& to) override;

private:
    // The open directory of a path and the name in it; nullptr where the directory does not
    // open, and the path calls answer instead.
    const platform::DirectoryHandle* directoryOf(const std::string& path, std::string& name);

    std::unordered_map<std::string, platform::DirectoryHandle> directories_;
    std::string seenPath_;  // empty: nothing seen, or changed since
    platform::EntryStatus seen_;
};

// Reads the disk, writes nothing: renames and replacements are kept in memory and answer every
// later question about the names they touched.
class PretendedActions final : public FileActions {
public:
    bool pretends() const override { return true; }
    // Only whether the file is there: the dry run shows no attributes.
    platform::Error getAttributes(const std::string& path, std::uint16_t& attributes) override;
    platform::Error setAttributes(const std::string& path, std::uint16_t attributes) override;
    platform::Error fileIdentity(const std::string& path, platform::FileId& id) override;
    platform::Error entryKind(const std::string& path, platform::EntryKind& kind) override;
    platform::Error fileStatus(const std::string& path, platform::FileStatus& status) override;
    platform::Error openFile(const std::string& path, platform::File::Mode mode, platform::File& file) override;
    platform::Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) override;
    platform::Error replaceFile(const std::string& from, const std::string& to) override;

private:
    // A name as its directory compares names: case-folded where the volume ignores case.
    std::string key(const std::string& path);
    // Where the entry that the pretended world has at path really is; nullopt when none.
    std::optional<std::string> resolve(const std::string& path);
    // What the disk has at a path, looked up once: nothing changes it during a dry run.
    std::optional<platform::EntryKind> onDisk(const std::string& path);

    // A name a pretended step touched: empty now, or holding what really is at the given path.
    std::unordered_map<std::string, std::optional<std::string>> changed_;
    std::unordered_map<std::string, std::optional<platform::EntryKind>> onDisk_;
    std::unordered_map<std::string, bool> ignoresCase_;  // by directory
};

}  // namespace engine
