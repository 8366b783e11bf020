#include "platform/Files.h"

#include "platform/DirectoryHandle.h"

#include "platform/FaultHook.h"
#include "platform/TemporaryNames.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform {

namespace posix {

int renameNoReplaceAt(int fromDirectory, const char* from, int toDirectory, const char* to) {
#ifdef SYS_renameat2
    return static_cast<int>(::syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, RENAME_NOREPLACE));
#else
    (void)fromDirectory;
    (void)from;
    (void)toDirectory;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

namespace {

// Removes the temporary file of a move unless the move got it into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    void keep() { path_.clear(); }

private:
    std::string path_;
};

int renameNoReplaceCall(const char* from, const char* to) { return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to); }

bool sameDirectoryEntry(const std::string& from, const std::string& to) {
    if (from == to) return true;
    const std::string name = nameOf(from);
    if (name.empty() || name == "." || name == ".." || name != nameOf(to)) return false;
    struct stat a, b;
    if (::stat(directoryOf(from).c_str(), &a) != 0 || ::stat(directoryOf(to).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The target name is taken: by another file (58), or it is the source's own entry.
Error takenTarget(const std::string& from, const std::string& to) {
    struct stat st;
    if (sameDirectoryEntry(from, to) && ::lstat(from.c_str(), &st) == 0) return {};
    return makeError(ErrFileExists, to);
}

// ENOENT of a rename is about the source when the source is missing, else about the
// target's directory.
Error renameError(int code, const std::string& from, const std::string& to) {
    if (code == ENOENT) {
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return pathError(errno, from);
        return makeError(ErrPathNotFound, to);
    }
    return errorFromErrno(code, from);
}

Error renameChecked(const std::string& from, const std::string& to, bool mayCopy) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return takenTarget(from, to);
    if (errno != ENOENT) return renameError(errno, from, to);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (errno == EXDEV && mayCopy) return moveAcrossFileSystems(from, to, false);
        return renameError(errno, from, to);
    }
    return {};
}

Error renameByLink(const std::string& from, const std::string& to, bool mayCopy) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int code = errno;
        switch (code) {
        case EEXIST: return takenTarget(from, to);
        case EXDEV:
            if (mayCopy) return moveAcrossFileSystems(from, to, false);
            return errorFromErrno(code, from);
        case EPERM:    // no hard links here (FAT), or a directory
        case EMLINK:
        case ENOTSUP:
        case ENOSYS:
        case EINVAL: return renameChecked(from, to, mayCopy);
        default: return renameError(code, from, to);
        }
    }
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());  // the link just made: the file keeps its old name only
        return pathError(code, from);
    }
    return {};
}

Error renameOnFileSystem(const std::string& from, const std::string& to, bool mayCopy) {
    if (renameNoReplaceCall(from.c_str(), to.c_str()) == 0) return {};
    const int code = errno;
    switch (code) {
    case EEXIST:
    case ENOTEMPTY: return takenTarget(from, to);
    case EXDEV:
        if (mayCopy) return moveAcrossFileSystems(from, to, false);
        return errorFromErrno(code, from);
    case EINVAL:  // the file system refuses the flag
    case ENOSYS: return renameByLink(from, to, mayCopy);
    default: return renameError(code, from, to);
    }
}

// ".<name>.bmx-tmp-XXXXXX" beside the target, cut to fit a 255-byte name.
std::string temporaryTemplate(const std::string& to) {
    constexpr std::size_t kNameMax = 255;
    const std::string suffix = ".bmx-tmp-XXXXXX";
    std::string name = nameOf(to);
    if (1 + name.size() + suffix.size() > kNameMax) name.resize(kNameMax - 1 - suffix.size());
    const std::string dir = directoryOf(to);
    return (dir == "/" ? dir : dir + "/") + "." + name + suffix;
}

// Makes a new file of that pattern, its name noted before it exists (mkostemp names it only
// as it makes it).
Error createTemporary(const std::string& from, const std::string& to, std::string& temporary, int& fd) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<std::uint64_t>(::time(nullptr));
    const std::string pattern = temporaryTemplate(to);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = pattern;
        for (std::size_t i = temporary.size() - 6; i < temporary.size(); ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            temporary[i] = kLetters[(state >> 33) % (sizeof kLetters - 1)];
        }
        if (Error e = noteTemporaryName(from, temporary, true)) return e;
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return {};
        if (errno != EEXIST) return pathError(errno, to);
    }
    return makeError(ErrFileExists, temporary);
}

bool isLeftoverOf(const std::string& name, const std::string& to) {
    const std::string pattern = nameOf(temporaryTemplate(to));
    const std::size_t fixed = pattern.size() - 6;  // up to the XXXXXX that createTemporary fills
    return name.size() == pattern.size() && name.compare(0, fixed, pattern, 0, fixed) == 0;
}

void syncDirectory(const std::string& dir) {
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) ::fsync(d.get());
}

Error writeAll(int fd, const char* data, std::size_t size, std::uint64_t offset, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno, path);
        }
        if (n == 0) return makeError(ErrDiskFull, path);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A call the file system does not have (FUSE volumes without chmod, for one).
bool unsupportedCall(int code) { return code == EPERM || code == ENOTSUP || code == ENOSYS; }

bool sameDirectory(const std::string& a, const std::string& b) {
    if (directoryOf(a) == directoryOf(b)) return true;
    struct stat x, y;
    return ::stat(directoryOf(a).c_str(), &x) == 0 && ::stat(directoryOf(b).c_str(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Two spellings of one name in one directory. Where the volume takes them for one name (FAT
// and exFAT; over FUSE with an inode for each spelling), the target is the source itself; the
// route through a temporary name finds out, as the target then is gone unless it is a file of
// its own.
bool sameNameButCase(const std::string& from, const std::string& to) {
    const std::string a = nameOf(from), b = nameOf(to);
    return a != b && foldCase(a) == foldCase(b) && sameDirectory(from, to);
}

// The volume takes the new spelling for the name the file has: through a name of our own.
// When the second step fails the file goes back; failing that, stranded says where it is.
Error renameLetterCase(const std::string& from, const std::string& to, std::string* stranded) {
    static unsigned counter = 0;
    const std::string dir = directoryOf(from);
    std::string temporary;
    Error e;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (dir == "/" ? dir : dir + "/") + ".bmx-case-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter++);
        if ((e = noteTemporaryName(from, temporary, false))) return e;
        e = renameOnFileSystem(from, temporary, false);
        if (e.number != ErrFileExists) break;
    }
    if (e) return e;
    e = injectedFault(Operation::Rename, temporary);
    if (!e) e = renameOnFileSystem(temporary, to, false);
    if (!e) return {};
    Error back = injectedFault(Operation::Rename, temporary);
    if (!back) back = renameOnFileSystem(temporary, from, false);
    if (back) {
        if (stranded) *stranded = temporary;
        e.description += "; the file is left as " + temporary;
    }
    return e;
}

bool sameTimes(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

Error pathError(int code, const std::string& path) {
    if (code == ENOENT) {
        struct stat st;
        if (::stat(directoryOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return makeError(ErrPathNotFound, path);
    }
    return errorFromErrno(code, path);
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Error renameWithinFileSystem(const std::string& from, const std::string& to) {
    return renameOnFileSystem(from, to, false);
}
Error renameByLink(const std::string& from, const std::string& to) { return renameByLink(from, to, true); }
Error renameChecked(const std::string& from, const std::string& to) { return renameChecked(from, to, true); }

Error moveAcrossFileSystems(const std::string& from, const std::string& to, bool replace) {
    struct stat st;
    if (!replace && ::lstat(to.c_str(), &st) == 0) return makeError(ErrFileExists, to);
    if (::lstat(from.c_str(), &st) != 0) return pathError(errno, from);
    // Only a regular file is copied; a link or a directory is refused as Windows refuses
    // to move a directory to another drive.
    if (!S_ISREG(st.st_mode)) return makeError(ErrPathFileAccess, from);

    if (Error e = injectedFault(Operation::Open, from)) return e;
    Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!source) return pathError(errno, from);
    if (::fstat(source.get(), &st) != 0) return errorFromErrno(errno, from);

    std::string temporary;
    int made = -1;
    if (Error e = createTemporary(from, to, temporary, made)) return e;
    Fd copy(made);
    TemporaryFile guard(temporary);
    if (Error e = injectedFault(Operation::Open, temporary)) return e;

    std::vector<char> buffer(1 << 20);
    std::uint64_t offset = 0;
    for (;;) {
        if (Error e = injectedFault(Operation::Read, from)) return e;
        const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno, from);
        }
        if (n == 0) break;
        if (Error e = injectedFault(Operation::Write, temporary)) return e;
        if (Error e = writeAll(copy.get(), buffer.data(), static_cast<std::size_t>(n), offset, to)) return e;
        offset += static_cast<std::uint64_t>(n);
    }
    struct stat after;
    if (::fstat(source.get(), &after) != 0) return errorFromErrno(errno, from);
    if (!sameTimes(st, after)) return makeError(ErrPathFileAccess, from + " changed while it was copied");

    // Owner and group go with the file where the caller may give them (root, or a group of
    // one's own), as mv(1) keeps them; where not, the copy is the caller's without a word.
    // Before the mode: a change of owner clears the set-user-ID and set-group-ID bits.
    if (::fchown(copy.get(), st.st_uid, st.st_gid) != 0) (void)::fchown(copy.get(), static_cast<uid_t>(-1), st.st_gid);
    // Extended attributes before the mode: writing them needs write permission.
    if (Error e = copyExtendedAttributes(source.get(), copy.get(), temporary)) return e;
    // FAT and the like accept only the modes their mount allows, or none at all (FUSE): the
    // copy keeps theirs.
    if (::fchmod(copy.get(), copyMode(source.get(), st)) != 0 && !unsupportedCall(errno))
        return errorFromErrno(errno, to);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(copy.get(), times) != 0 && !unsupportedCall(errno)) return errorFromErrno(errno, to);
    if (Error e = injectedFault(Operation::Flush, temporary)) return e;
    if (::fsync(copy.get()) != 0) return errorFromErrno(errno, to);
    struct stat placed;
    if (::fstat(copy.get(), &placed) != 0) return errorFromErrno(errno, to);
    if (copy.reset() != 0) return errorFromErrno(errno, to);

    if (Error e = injectedFault(Operation::Rename, temporary)) return e;
    if (replace) {
        // The one step that puts the copy in the existing file's place.
        if (::rename(temporary.c_str(), to.c_str()) != 0) return renameError(errno, temporary, to);
    } else if (Error e = renameOnFileSystem(temporary, to, false)) {
        return e;
    }
    guard.keep();
    syncDirectory(directoryOf(to));

    Error removed = injectedFault(Operation::Remove, from);
    if (!removed && ::unlink(from.c_str()) != 0) removed = pathError(errno, from);
    if (removed && replace) {
        // The file it replaced is gone: the copy stays, so that nothing is lost.
        removed.description += " (copied, but the original could not be removed)";
        return removed;
    }
    if (removed) {
        // Two copies are not a move: take ours back so the source stays the only one.
        struct stat now;
        if (::lstat(to.c_str(), &now) == 0 && now.st_dev == placed.st_dev && now.st_ino == placed.st_ino)
            ::unlink(to.c_str());
        return removed;
    }
    return {};
}

}  // namespace posix

using posix::pathError;

Error renameNoReplace(const std::string& from, const std::string& to, std::string* stranded) {
    if (Error e = injectedFault(Operation::Rename, from)) return e;
    return posix::renameNoReplaceUnhooked(from, to, stranded);
}

Error posix::renameNoReplaceUnhooked(const std::string& from, const std::string& to, std::string* stranded) {
    if (from == to) {
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0) return pathError(errno, from);
        return {};
    }
    Error e = posix::renameOnFileSystem(from, to, true);
    if (e.number == ErrFileExists && posix::sameNameButCase(from, to))
        return posix::renameLetterCase(from, to, stranded);
    return e;
}

Error replaceFile(const std::string& from, const std::string& to) {
    if (Error e = injectedFault(Operation::Rename, from)) return e;
    struct stat st;
    if (::lstat(to.c_str(), &st) != 0) {
        if (errno == ENOENT) return renameNoReplace(from, to);
        return pathError(errno, to);
    }
    // As removeFile: a directory or a read-only file is not deleted, so not replaced either.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0))
        return makeError(ErrPathFileAccess, to);
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    if (errno == EXDEV) return posix::moveAcrossFileSystems(from, to, true);
    return posix::renameError(errno, from, to);
}

Error findMoveLeftovers(const std::string& to, std::vector<std::string>& paths) {
    paths.clear();
    const std::string dir = posix::directoryOf(to);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return pathError(errno, dir);
    while (const dirent* e = ::readdir(d))
        if (posix::isLeftoverOf(e->d_name, to)) paths.push_back((dir == "/" ? dir : dir + "/") + e->d_name);
    ::closedir(d);
    return {};
}

Error temporaryNameBeside(const std::string& path, std::string& temporary) {
    static unsigned counter = 0;
    const char* letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = posix::temporaryTemplate(path);
        unsigned long n = static_cast<unsigned long>(::getpid()) * 7919u + counter++;
        for (std::size_t i = temporary.size() - 6; i < temporary.size(); ++i, n /= 36) temporary[i] = letters[n % 36];
        struct stat st;
        if (::lstat(temporary.c_str(), &st) != 0) {
            if (errno == ENOENT) return {};
            return pathError(errno, temporary);
        }
    }
    return makeError(ErrFileExists, temporary);
}

Error replaceHead(const std::string& path, std::uint64_t oldHeadSize, const void* head, std::size_t headSize,
                  const std::string& temporary, const HeadReplacement& checks) {
    using posix::Fd;
    if (Error e = injectedFault(Operation::Open, path)) return e;
    Fd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!source) return pathError(errno, path);
    struct stat st;
    if (::fstat(source.get(), &st) != 0) return errorFromErrno(errno, path);
    if (checks.expected && (checks.expected->device != static_cast<std::uint64_t>(st.st_dev) ||
                            checks.expected->inode != static_cast<std::uint64_t>(st.st_ino)))
        return makeError(ErrFileNotFound, path + " is no longer the file it was");
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return makeError(ErrPathFileAccess, path);
    if (static_cast<std::uint64_t>(st.st_size) < oldHeadSize)
        return makeError(ErrPathFileAccess, path + " is shorter than the part to replace");

    if (checks.note)
        if (Error e = checks.note(nullptr)) return e;
    if (Error e = injectedFault(Operation::Open, temporary)) return e;
    Fd copy(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!copy) return pathError(errno, temporary);
    posix::TemporaryFile guard(temporary);
    if (checks.note) {
        FileStatus made;
        if (Error e = fileStatus(temporary, made)) return e;
        made.size = headSize + (static_cast<std::uint64_t>(st.st_size) - oldHeadSize);
        if (Error e = checks.note(&made)) return e;
    }
    if (Error e = injectedFault(Operation::Write, temporary)) return e;
    if (Error e = posix::writeAll(copy.get(), static_cast<const char*>(head), headSize, 0, temporary)) return e;
    std::vector<char> buffer(1 << 20);
    std::uint64_t from = oldHeadSize, to = headSize;
    for (;;) {
        if (Error e = injectedFault(Operation::Read, path)) return e;
        const ssize_t n = ::pread(source.get(), buffer.data(), buffer.size(), static_cast<off_t>(from));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno, path);
        }
        if (n == 0) break;
        if (Error e = injectedFault(Operation::Write, temporary)) return e;
        if (Error e = posix::writeAll(copy.get(), buffer.data(), static_cast<std::size_t>(n), to, temporary)) return e;
        from += static_cast<std::uint64_t>(n);
        to += static_cast<std::uint64_t>(n);
    }
    struct stat after;
    if (::fstat(source.get(), &after) != 0) return errorFromErrno(errno, path);
    if (!posix::sameTimes(st, after)) return makeError(ErrPathFileAccess, path + " changed while it was copied");

    // Extended attributes before the mode: writing them needs write permission.
    if (Error e = posix::copyExtendedAttributes(source.get(), copy.get(), temporary)) return e;
    if (::fchmod(copy.get(), posix::copyMode(source.get(), st)) != 0 && !posix::unsupportedCall(errno))
        return errorFromErrno(errno, temporary);
    if (Error e = injectedFault(Operation::Flush, temporary)) return e;
    if (::fsync(copy.get()) != 0) return errorFromErrno(errno, temporary);
    if (copy.reset() != 0) return errorFromErrno(errno, temporary);
    if (Error e = injectedFault(Operation::Rename, temporary)) return e;
    if (::rename(temporary.c_str(), path.c_str()) != 0) return posix::renameError(errno, temporary, path);
    guard.keep();
    posix::syncDirectory(posix::directoryOf(path));
    return {};
}

Error removeFile(const std::string& path) {
    if (Error e = injectedFault(Operation::Remove, path)) return e;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return pathError(errno, path);
    if (S_ISDIR(st.st_mode)) return makeError(ErrPathFileAccess, path);
    // A read-only file is not deleted, as on Windows.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return makeError(ErrPathFileAccess, path);
    if (::unlink(path.c_str()) != 0) return pathError(errno, path);
    return {};
}

Error makeDirectory(const std::string& path) {
    if (Error e = injectedFault(Operation::MakeDirectory, path)) return e;
    if (::mkdir(path.c_str(), 0777) != 0) {
        // An existing name is an access error, as MkDir reports it.
        if (errno == EEXIST) return makeError(ErrPathFileAccess, path);
        return pathError(errno, path);
    }
    return {};
}

Error fileLength(const std::string& path, std::uint64_t& length) {
    if (Error e = injectedFault(Operation::Length, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return pathError(errno, path);
    if (S_ISDIR(st.st_mode)) return makeError(ErrPathFileAccess, path);
    length = static_cast<std::uint64_t>(st.st_size);
    return {};
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

Error entryKind(const std::string& path, EntryKind& kind) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return pathError(errno, path);
    kind = posix::kindOf(st.st_mode);
    return {};
}

bool entryThere(const std::string& path, EntryKind& kind) {
    if (injectedFault(Operation::Identity, path)) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    kind = posix::kindOf(st.st_mode);
    return true;
}

Error fileIdentity(const std::string& path, FileId& id) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return pathError(errno, path);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return {};
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), identity_(other.identity_),
      attributes_(other.attributes_), mode_(other.mode_), writable_(other.writable_),
      lengthAtOpen_(other.lengthAtOpen_) {
    other.handle_ = -1;
    other.lengthAtOpen_ = -1;
    other.attributes_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        identity_ = other.identity_;
        attributes_ = other.attributes_;
        mode_ = other.mode_;
        writable_ = other.writable_;
        lengthAtOpen_ = other.lengthAtOpen_;
        other.handle_ = -1;
        other.lengthAtOpen_ = -1;
        other.attributes_ = -1;
    }
    return *this;
}

Error File::open(const std::string& path, Mode mode) { return openIn(AT_FDCWD, path, path, mode); }

Error File::open(const DirectoryHandle& directory, const std::string& name, Mode mode) {
    if (!directory.isOpen()) return makeError(ErrPathNotFound, directory.pathOf(name));
    return openIn(directory.handle_, name, directory.pathOf(name), mode);
}

Error File::open(const DirectoryHandle& directory, const std::string& name, Mode mode, const FileId& expected) {
    if (!directory.isOpen()) return makeError(ErrPathNotFound, directory.pathOf(name));
    return openIn(directory.handle_, name, directory.pathOf(name), mode, &expected);
}

Error File::open(const std::string& path, Mode mode, const FileId& expected) {
    return openIn(AT_FDCWD, path, path, mode, &expected);
}

namespace {
FileId identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
Error notTheFileChecked(const std::string& path) {
    return makeError(ErrFileNotFound, path + " is no longer the file that was checked (replaced meanwhile)");
}
}  // namespace

Error File::openIn(std::intptr_t directory, const std::string& name, std::string path, Mode mode,
                   const FileId* expected) {
    close();
    if (Error e = injectedFault(Operation::Open, path)) return e;
    // O_NONBLOCK so that a FIFO in a music folder cannot hang the open. It stays on: it has
    // no effect on regular files, the only kind kept, and clearing it costs two calls a file.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR | O_NOFOLLOW; break;  // never write through a link
    case Mode::CreateOrEmpty: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    // The file checked is never reached through a link, which would lead to another one.
    if (expected) flags |= O_NOFOLLOW;
    // Reading a tag is not a use of the file: leave its access time, which would otherwise
    // cost an inode write on most files. Only the owner may ask for that.
    const auto openWith = [&](int withFlags) {
        int opened;
        do opened = ::openat(static_cast<int>(directory), name.c_str(), withFlags, 0666);
        while (opened < 0 && errno == EINTR);
        return opened;
    };
    const int noAtime = mode == Mode::CreateOrEmpty ? 0 : O_NOATIME;
    int fd = openWith(flags | noAtime);
    if (fd < 0 && errno == EPERM && noAtime != 0) fd = openWith(flags);
    if (fd < 0) return expected && errno == ELOOP ? notTheFileChecked(path) : pathError(errno, path);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return expected ? notTheFileChecked(path) : makeError(ErrPathFileAccess, path);
    }
    if (expected && identityOf(st) != *expected) {
        ::close(fd);
        return notTheFileChecked(path);
    }
    handle_ = fd;
    identity_ = identityOf(st);
    writable_ = mode != Mode::Read;
    path_ = std::move(path);
    mode_ = static_cast<std::uint32_t>(st.st_mode & 07777);
    lengthAtOpen_ = static_cast<std::int64_t>(st.st_size);
    return {};
}

Error File::reopenForWriting() {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (writable_) return {};
    if (Error e = injectedFault(Operation::Open, path_)) return e;
    // Through the descriptor's own entry in /proc, which leads to the open file whatever its
    // name now is; without /proc, by name, and only when it is still the same file.
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    int fd;
    do fd = ::open(self.c_str(), kFlags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        do fd = ::open(path_.c_str(), kFlags | O_NOFOLLOW);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno == ELOOP) return notTheFileChecked(path_);
    }
    if (fd < 0) return pathError(errno, path_);
    struct stat st;
    if (::fstat(fd, &st) != 0 || identityOf(st) != identity_) {
        ::close(fd);
        return notTheFileChecked(path_);
    }
    ::close(static_cast<int>(handle_));
    handle_ = fd;
    writable_ = true;
    return {};
}

bool File::isOpen() const { return handle_ >= 0; }

void File::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
    path_.clear();
    lengthAtOpen_ = -1;
    attributes_ = -1;
}

Error File::readAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Read, path_)) return e;
    char* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(static_cast<int>(handle_), out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno(errno, path_);
        }
        if (n == 0) return makeError(ErrInputPastEnd, path_);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Error File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    lengthAtOpen_ = -1;
    if (Error e = injectedFault(Operation::Write, path_)) return e;
    return posix::writeAll(static_cast<int>(handle_), static_cast<const char*>(data), size, offset, path_);
}

Error File::append(const void* data, std::size_t size) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    std::int64_t end = lengthAtOpen_;
    lengthAtOpen_ = -1;
    if (Error e = injectedFault(Operation::Append, path_)) return e;
    if (end < 0) {
        struct stat st;
        if (::fstat(static_cast<int>(handle_), &st) != 0) return errorFromErrno(errno, path_);
        end = static_cast<std::int64_t>(st.st_size);
    }
    return posix::writeAll(static_cast<int>(handle_), static_cast<const char*>(data), size,
                           static_cast<std::uint64_t>(end), path_);
}

Error File::length(std::uint64_t& length) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Length, path_)) return e;
    if (lengthAtOpen_ >= 0) {
        length = static_cast<std::uint64_t>(lengthAtOpen_);
        return {};
    }
    struct stat st;
    if (::fstat(static_cast<int>(handle_), &st) != 0) return errorFromErrno(errno, path_);
    length = static_cast<std::uint64_t>(st.st_size);
    return {};
}

Error File::truncate(std::uint64_t length) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    lengthAtOpen_ = -1;
    if (Error e = injectedFault(Operation::Truncate, path_)) return e;
    const int fd = static_cast<int>(handle_);
    struct stat st;
    if (length == 0 && ::fstat(fd, &st) == 0 && st.st_size == 0) return {};
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return errorFromErrno(errno, path_);
    // ext4 writes out a file emptied this way at its next close, for programs that rewrite a
    // file in place. A log is filled long after it is emptied; that write-out would cost a run
    // about a microsecond a record at its end. Any close clears it, so close one now while
    // nothing is written. Emptying an empty file above is skipped for the same reason.
    if (length == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int other = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (other >= 0) ::close(other);
    }
    return {};
}

Error File::flush() {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::Flush, path_)) return e;
    if (::fsync(static_cast<int>(handle_)) != 0) return errorFromErrno(errno, path_);
    return {};
}

}  // namespace platform
