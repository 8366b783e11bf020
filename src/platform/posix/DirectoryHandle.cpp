#include "platform/DirectoryHandle.h"

#include "platform/FaultHook.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

FileId idOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The test hook sees the whole path; it is joined only when a hook is set, out of line, so
// that the check alone is what every call pays.
Error hookedFault(Operation operation, const DirectoryHandle& directory, const std::string& name) {
    return injectedFault(operation, directory.pathOf(name));
}
inline Error fault(Operation operation, const DirectoryHandle& directory, const std::string& name) {
    if (!faultHookSet()) return {};
    return hookedFault(operation, directory, name);
}

// A name missing from a directory that is open is a file not found: no need to ask, as the
// path calls do, whether the directory is there.
Error nameError(int code, const std::string& path) { return errorFromErrno(code, path); }

}  // namespace

Error DirectoryHandle::open(const std::string& directory) {
    close();
    prefix_ = directory.empty() ? std::string("./") : directory;
    if (prefix_.back() != '/') prefix_ += '/';
    if (Error e = injectedFault(Operation::Open, prefix_)) return e;
#ifdef O_PATH
    // Only a place to start from: a directory that may be searched but not listed will do.
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int fd;
    do fd = ::open(prefix_.c_str(), kFlags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? makeError(ErrPathNotFound, prefix_)
                                                           : errorFromErrno(errno, prefix_);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return errorFromErrno(code, prefix_);
    }
    handle_ = fd;
    identity_ = idOf(st);
    return {};
}

void DirectoryHandle::close() {
    if (handle_ != -1) ::close(fdOf(handle_));
    handle_ = -1;
    ignoresCase_ = -1;
}

namespace {

// File systems whose directory entries carry the inode number a stat gives.
bool listsStatIdentities(int fd) {
    constexpr long kExt = 0xEF53, kTmpfs = 0x01021994, kXfs = 0x58465342, kBtrfs = 0x9123683E;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return false;
    const long type = static_cast<long>(fs.f_type);
    return type == kExt || type == kTmpfs || type == kXfs || type == kBtrfs;
}

}  // namespace

Error DirectoryHandle::list(const std::function<void(const ListedEntry&)>& each, bool& identities) const {
    identities = false;
    // The handle may only be a place to start from: the listing opens the directory itself.
    int fd;
    do fd = ::openat(fdOf(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errorFromErrno(errno, prefix_);
    const posix::Fd directory(fd);
    identities = listsStatIdentities(fd);
    // Large reads: a directory of 32,767 files takes a few calls, not hundreds.
    constexpr std::size_t kBuffer = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    ListedEntry listed;
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer.get(), kBuffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno, prefix_);
        }
        if (n == 0) return {};
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            listed.name = name;
            listed.id = {identity_.device, identities ? static_cast<std::uint64_t>(d->d_ino) : 0};
            listed.kindKnown = d->d_type != DT_UNKNOWN;
            listed.kind = d->d_type == DT_REG   ? EntryKind::RegularFile
                          : d->d_type == DT_LNK ? EntryKind::SymbolicLink
                          : d->d_type == DT_DIR ? EntryKind::Directory
                                                : EntryKind::Other;
            each(listed);
        }
    }
}

Error DirectoryHandle::entry(const std::string& name, EntryStatus& entry) const {
    if (Error e = fault(Operation::Identity, *this, name)) return e;
    mode_t mode = 0;
    if (const int code = posix::statusAt(fdOf(handle_), name.c_str(), entry.status, mode))
        return nameError(code, pathOf(name));
    entry.kind = posix::kindOf(mode);
    entry.mode = static_cast<std::uint32_t>(mode & 07777);
    return {};
}

bool DirectoryHandle::lookUp(const std::string& name, EntryStatus& entry) const {
    if (fault(Operation::Identity, *this, name)) return false;
    mode_t mode = 0;
    if (posix::statusAt(fdOf(handle_), name.c_str(), entry.status, mode) != 0) return false;
    entry.kind = posix::kindOf(mode);
    entry.mode = static_cast<std::uint32_t>(mode & 07777);
    return true;
}

Error DirectoryHandle::getAttributes(const std::string& name, const EntryStatus& seen, std::uint16_t& attributes,
                                     bool* stored, const std::string* path) const {
    const auto mode = static_cast<mode_t>(seen.mode);
    if (path) return posix::attributesWithMode(fdOf(handle_), name, *path, mode, attributes, stored);
    return posix::attributesWithMode(fdOf(handle_), name, pathOf(name), mode, attributes, stored);
}

bool DirectoryHandle::holds(const std::string& name) const {
    struct stat st;
    return ::fstatat(fdOf(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Error DirectoryHandle::fileIdentity(const std::string& name, FileId& id) const {
    if (Error e = fault(Operation::Identity, *this, name)) return e;
    struct stat st;
    if (::fstatat(fdOf(handle_), name.c_str(), &st, 0) != 0) return nameError(errno, pathOf(name));
    id = idOf(st);
    return {};
}

Error DirectoryHandle::renameNoReplace(const std::string& name, const DirectoryHandle& to, const std::string& newName,
                                       std::string* stranded) const {
    if (Error e = fault(Operation::Rename, *this, name)) return e;
    if (!isOpen() || !to.isOpen()) return makeError(ErrPathNotFound, to.pathOf(newName));
    const bool sameDirectory = identity_ == to.identity_;
    if (!(sameDirectory && name == newName)) {
        if (posix::renameNoReplaceAt(fdOf(handle_), name.c_str(), fdOf(to.handle_), newName.c_str()) == 0)
            return {};
        // Taken by another file: only two spellings of one name in one directory can be the
        // source itself, so only they go on to the checks of the path route.
        if ((errno == EEXIST || errno == ENOTEMPTY) && !(sameDirectory && foldCase(name) == foldCase(newName)))
            return makeError(ErrFileExists, to.pathOf(newName));
    }
    // Everything else (no such flag here, another file system, a letter-case rename, an error
    // to tell apart) as the path route does it.
    return posix::renameNoReplaceUnhooked(pathOf(name), to.pathOf(newName), stranded);
}

Error DirectoryHandle::replaceFile(const std::string& name, const DirectoryHandle& to,
                                   const std::string& newName) const {
    if (Error e = fault(Operation::Rename, *this, name)) return e;
    if (!isOpen() || !to.isOpen()) return makeError(ErrPathNotFound, to.pathOf(newName));
    struct stat st;
    if (::fstatat(fdOf(to.handle_), newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return renameNoReplace(name, to, newName);
        return posix::pathError(errno, to.pathOf(newName));
    }
    // As removeFile: a directory or a read-only file is not deleted, so not replaced either.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        return makeError(ErrPathFileAccess, to.pathOf(newName));
    if (::renameat(fdOf(handle_), name.c_str(), fdOf(to.handle_), newName.c_str()) == 0) return {};
    // Another file system, or an error to tell apart: as the path route does it.
    const std::string from = pathOf(name), target = to.pathOf(newName);
    if (errno == EXDEV) return posix::moveAcrossFileSystems(from, target, true);
    if (errno == ENOENT && ::fstatat(fdOf(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return posix::pathError(errno, from);
    return errorFromErrno(errno, from);
}

Error DirectoryHandle::removeFile(const std::string& name) const {
    if (Error e = fault(Operation::Remove, *this, name)) return e;
    struct stat st;
    if (::fstatat(fdOf(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return nameError(errno, pathOf(name));
    if (S_ISDIR(st.st_mode)) return makeError(ErrPathFileAccess, pathOf(name));
    // A read-only file is not deleted, as on Windows.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return makeError(ErrPathFileAccess, pathOf(name));
    if (::unlinkat(fdOf(handle_), name.c_str(), 0) != 0) return nameError(errno, pathOf(name));
    return {};
}

}  // namespace platform
