#pragma once
// An open directory and the calls on the names in it. A run opens each directory once and
// renames, stats and opens its files by name, relative to it, so that no call walks the
// whole path again; where the system has no relative call (Windows), the path is joined
// here, once per call, from the stored prefix.
#include "platform/Files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// What stands at a name, the entry itself and not what a link leads to.
struct EntryStatus {
    EntryKind kind = EntryKind::Other;
    FileStatus status;
    std::uint32_t mode = 0;  // POSIX permission bits; 0 on Windows
};

// One entry as a single read of its directory tells it, without a stat of its own.
struct ListedEntry {
    std::string_view name;
    // The identity a stat would give, where the listing's numbers are known to be a stat's
    // (identities of list()); an inode of 0 where they are not.
    FileId id;
    bool kindKnown = false;  // some file systems leave the kind to a stat
    EntryKind kind = EntryKind::Other;
};

class DirectoryHandle {
public:
    DirectoryHandle() = default;
    ~DirectoryHandle();
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;

    // The directory, with or without its trailing separator.
    Error open(const std::string& directory);
    bool isOpen() const { return handle_ != -1; }
    void close();

    // The directory in stored form (ending with the separator), and a name's path in it,
    // for messages and for the calls that take paths.
    const std::string& prefix() const { return prefix_; }
    std::string pathOf(const std::string& name) const {
        std::string path;
        path.reserve(prefix_.size() + name.size());  // one allocation, not two
        path.append(prefix_).append(name);
        return path;
    }
    // Of the directory itself, taken when it was opened.
    const FileId& identity() const { return identity_; }
    // Whether its volume takes names that differ only in letter case for one name (asked
    // once, on first use).
    bool ignoresCase() const;

    // Reads the directory once and hands each entry but "." and ".." to each. identities: set
    // where the inode numbers read are those a stat gives, with the directory's device
    // (ext4, tmpfs, XFS, Btrfs; elsewhere, NFS or an overlay, they may not be). Fails where the
    // system lists no directory by handle (Windows, where names ignore letter case anyway).
    Error list(const std::function<void(const ListedEntry&)>& each, bool& identities) const;
    // One stat of the entry at the name.
    Error entry(const std::string& name, EntryStatus& entry) const;
    // The same for lookups that expect many names to be free: false when nothing is there
    // (or it cannot be asked), with no error made for it.
    bool lookUp(const std::string& name, EntryStatus& entry) const;
    // As getAttributes, for the name whose entry was just seen: no second stat (POSIX). path:
    // the name's whole path, where the caller has it already, so that it is not joined again.
    Error getAttributes(const std::string& name, const EntryStatus& seen, std::uint16_t& attributes,
                        bool* stored = nullptr, const std::string* path = nullptr) const;
    // Whether anything stands at the name (a link counts as itself, whatever it leads to).
    bool holds(const std::string& name) const;
    // The identity of what the name leads to, as fileIdentity.
    Error fileIdentity(const std::string& name, FileId& id) const;
    // As platform::renameNoReplace, from a name here to a name in `to` (which may be this
    // directory). A refused rename is asked whether the target is the source itself only
    // where it can be: names that differ in letter case alone, in one directory.
    Error renameNoReplace(const std::string& name, const DirectoryHandle& to, const std::string& newName,
                          std::string* stranded = nullptr) const;
    // As platform::replaceFile and removeFile.
    Error replaceFile(const std::string& name, const DirectoryHandle& to, const std::string& newName) const;
    Error removeFile(const std::string& name) const;

private:
    friend class File;
    std::intptr_t handle_ = -1;
    std::string prefix_;
    FileId identity_;
    mutable int ignoresCase_ = -1;  // unknown until asked
};

}  // namespace platform
