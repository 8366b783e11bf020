#pragma once
// Internal to the POSIX platform layer: pieces that Files.cpp, Attributes.cpp and AppDirs.cpp
// share, and the fallbacks of renameNoReplace, open to tests that cannot reach them through
// a file system that refuses RENAME_NOREPLACE.
#include "platform/Error.h"
#include "platform/Files.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

// File system types (statfs f_type) that behave unlike a POSIX file system: FAT and exFAT keep
// no permission bits and ignore letter case, and so may FUSE drivers and network shares.
namespace fsmagic {
inline constexpr long kMsdos = 0x4d44;
inline constexpr long kExfat = 0x2011BAB0;
inline constexpr long kFuse = 0x65735546;
inline constexpr long kCifs = 0xFF534D42;
inline constexpr long kSmb2 = 0xFE534D42;
inline constexpr long kNtfs3 = 0x7366746e;
}  // namespace fsmagic

// Closes its descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now; close reports late write errors on some file systems.
    int reset() {
        int result = 0;
        if (fd_ >= 0) result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// errno to our numbering; a missing path whose directory is missing as well is 76, not 53.
Error pathError(int code, const std::string& path);

// The directory part of a path ("." when it has none) and its last component.
std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);

// The status of a name relative to a directory descriptor (or AT_FDCWD), the entry itself, and
// its mode (type and permission bits); with mount, the id of its mount where the kernel tells
// it (else 0). 0, or the errno.
int statusAt(int directory, const char* name, FileStatus& status, mode_t& mode, std::uint64_t* mount = nullptr);
// stx_mnt_id of a statx result, at its place in the kernel's structure: older C libraries call
// it padding.
std::uint64_t mountIdOf(const struct statx& sx);

// getAttributes for a file whose mode (permission bits) a stat has just seen.
Error attributesWithMode(int directory, const std::string& name, const std::string& path, mode_t mode,
                         std::uint16_t& attributes, bool* stored = nullptr);

// renameNoReplace without asking the test hook, for callers that asked it already.
// renameat2 with RENAME_NOREPLACE as the system call itself (the C library may lack the
// wrapper): -1 with errno, ENOSYS where the kernel headers know no such call.
int renameNoReplaceAt(int fromDirectory, const char* from, int toDirectory, const char* to);

Error renameNoReplaceUnhooked(const std::string& from, const std::string& to, std::string* stranded);

// renameNoReplace within one file system, never by a copy (another volume is 75). The test
// hook is not asked.
Error renameWithinFileSystem(const std::string& from, const std::string& to);

// Rename by link() then unlink(): link never replaces. 58 when the target is taken.
Error renameByLink(const std::string& from, const std::string& to);
// Last resort: rename only after lstat found no target.
Error renameChecked(const std::string& from, const std::string& to);
// Copy to a temporary name beside the target, flush, rename into place without replacing
// (or, with replace, in place of the file there), then remove the source. On failure the
// temporary is gone and the source is untouched.
Error moveAcrossFileSystems(const std::string& from, const std::string& to, bool replace = false);

// The extended attributes a move must carry over (user namespace, DOS attributes on FAT).
// Attributes the target file system cannot hold are left behind without an error.
Error copyExtendedAttributes(int fromFd, int toFd, const std::string& toPath);

// The mode a copy of the file open at sourceFd takes: its own, or where its volume keeps none
// (FAT, exFAT), that of a new file.
mode_t copyMode(int sourceFd, const struct stat& source);

// Where the program's files are for an executable at this path.
std::string applicationDirectoryFor(const std::string& executable);

// What an lstat's mode says stands at a name.
inline EntryKind kindOf(mode_t mode) {
    return S_ISREG(mode)   ? EntryKind::RegularFile
           : S_ISLNK(mode) ? EntryKind::SymbolicLink
           : S_ISDIR(mode) ? EntryKind::Directory
                           : EntryKind::Other;
}

}  // namespace platform::posix
