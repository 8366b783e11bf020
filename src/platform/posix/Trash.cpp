#include "platform/Trash.h"

#include "platform/AppDirs.h"
#include "platform/FaultHook.h"
#include "platform/posix/Percent.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

using posix::directoryOf;
using posix::Fd;
using posix::nameOf;

constexpr std::size_t kNameMax = 255;
const std::string kInfoSuffix = ".trashinfo";
// Names looked up one by one in a trash's files/ before it is read whole: a run that trashes a
// few files never reads a large trash, a long one reads it once instead of a stat a file.
constexpr unsigned kLookupsBeforeListing = 16;

std::string join(const std::string& dir, const std::string& name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());  // one allocation, not three
    if (dir != "/") path.append(dir);
    return path.append("/").append(name);
}

// A rename cannot leave its mount, even within one file system (a bind mount): the mount
// tells where a trash must be, the device only where the kernel gives no mount id.
struct Mount {
    std::uint64_t device = 0;
    std::uint64_t id = 0;
    bool operator==(const Mount&) const = default;
};

struct Entry {
    Mount mount;
    mode_t mode = 0;
    uid_t owner = 0;
};

// 0, or the errno.
int entryAt(int directory, const char* name, int flags, Entry& entry) {
    struct statx sx;
    if (::statx(directory, name, flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_MNT_ID, &sx) != 0) return errno;
    entry.mount.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    entry.mount.id = posix::mountIdOf(sx);
    entry.mode = sx.stx_mode;
    entry.owner = sx.stx_uid;
    return 0;
}

std::string canonicalDirectory(const std::string& dir) {
    char resolved[PATH_MAX];
    if (!::realpath(dir.c_str(), resolved)) return {};
    return resolved;
}

// A path as a trash description holds it: bytes other than unreserved ones and "/" as %XX.
std::string percentEncoded(const std::string& path) {
    return posix::percentEscaped(path, [](unsigned char c) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        return !plain;
    });
}

// At most size bytes of name, not cutting a UTF-8 sequence in two.
std::string cutName(const std::string& name, std::size_t size) {
    if (name.size() <= size) return name;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// The name in the trash: the file's own, then "Song.2.mp3", "Song.3.mp3"...; short enough
// that its description's name fits as well, cut before the extension.
std::string trashName(const std::string& name, unsigned attempt) {
    const std::size_t room = kNameMax - kInfoSuffix.size();
    if (attempt == 1 && name.size() <= room) return name;
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const std::string number = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    return cutName(stem, room - number.size() - extension.size()) + number + extension;
}

// The top directory a trash directory belongs to; empty for the home trash.
std::string topDirectoryOf(const std::string& trashDir) {
    const std::string name = nameOf(trashDir);
    if (name.rfind(".Trash-", 0) == 0) return directoryOf(trashDir);
    const std::string parent = directoryOf(trashDir);
    if (nameOf(parent) == ".Trash") return directoryOf(parent);
    return {};
}

// The home trash for files on the volume of its nearest directory that exists.
std::string homeTrashDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");  // a relative one is to be ignored
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : join(homeDirectory(), ".local/share");
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return join(base, "Trash");
}

}  // namespace

// The trash of each mount met so far, open for the names made in it.
struct Trash::Bins {
    struct Bin {
        Mount mount;
        bool usable = false;
        std::string why;       // when not
        std::string topDir;    // empty for the home trash, whose descriptions hold absolute paths
        std::string files, info;
        int filesFd = -1, infoFd = -1;
        // The names in files/, once read (and the ones this run took since); until then each
        // name is looked up.
        unsigned lookups = 0;
        bool listed = false;
        std::unordered_set<std::string> names;
    };
    std::vector<Bin> bins;
    // A directory whose files are taken away: as the kernel has it, and open, so that its
    // files are asked for and moved by name in it instead of by their whole paths (-1: it did
    // not open, the paths serve).
    struct Directory {
        std::string canonical;
        int fd = -1;
    };
    std::map<std::string, Directory> directories;  // by the directory as given

    ~Bins() {
        for (Bin& bin : bins) {
            if (bin.filesFd >= 0) ::close(bin.filesFd);
            if (bin.infoFd >= 0) ::close(bin.infoFd);
        }
        for (auto& [path, directory] : directories)
            if (directory.fd >= 0) ::close(directory.fd);
    }

    // Local time, as the descriptions give it; worked out once a second.
    const char* date() {
        const std::time_t now = std::time(nullptr);
        if (now != dateOf) {
            struct tm local;
            std::strftime(dateText, sizeof dateText, "%Y-%m-%dT%H:%M:%S", ::localtime_r(&now, &local));
            dateOf = now;
        }
        return dateText;
    }
    std::time_t dateOf = -1;
    char dateText[32] = {};

    // A description up to the file's name, "[Trash Info]\nPath=" and the directory as the
    // bin describes it: the same for every file of a directory, so made once for the last one.
    const std::string& descriptionHead(const Bin& bin, const std::string& dir) {
        if (headMount == bin.mount && headDir == dir && !head.empty()) return head;
        std::string prefix = dir == "/" ? dir : dir + "/";
        if (!bin.topDir.empty()) prefix.erase(0, bin.topDir == "/" ? 1 : bin.topDir.size() + 1);
        head = "[Trash Info]\nPath=" + percentEncoded(prefix);
        headMount = bin.mount;
        headDir = dir;
        return head;
    }
    Mount headMount;
    std::string headDir, head;

    const Directory& directoryAt(const std::string& dir) {
        auto [it, added] = directories.try_emplace(dir);
        if (added) {
            it->second.canonical = canonicalDirectory(dir);
            it->second.fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return it->second;
    }

    // Whether files/ holds the name. Read once, the listing misses what others put there
    // since: their descriptions still come first (made with O_EXCL, below), and a file there
    // without one makes the move in fail, as it never replaces anything.
    static bool holds(Bin& bin, const std::string& name) {
        if (!bin.listed && ++bin.lookups > kLookupsBeforeListing) bin.listed = list(bin);
        if (bin.listed) return bin.names.count(name) != 0;
        struct stat st;
        return ::fstatat(bin.filesFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

    static bool list(Bin& bin) {
        const int fd = ::openat(bin.filesFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0) ::close(fd);
            return false;
        }
        errno = 0;
        while (const dirent* e = ::readdir(dir)) bin.names.emplace(e->d_name);
        const bool whole = errno == 0;
        ::closedir(dir);
        if (!whole) bin.names.clear();
        return whole;
    }

    // The move into files/ by names in open directories. False where it cannot be made so:
    // the path route then makes it, or says why not.
    bool moveByName(const std::string& path, const std::string& file) {
        const auto from = directories.find(directoryOf(path));
        if (from == directories.end() || from->second.fd < 0) return false;
        const std::string filesDir = directoryOf(file);
        for (const Bin& bin : bins) {
            if (bin.usable && bin.files == filesDir)
                return posix::renameNoReplaceAt(from->second.fd, nameOf(path).c_str(), bin.filesFd,
                                                nameOf(file).c_str()) == 0;
        }
        return false;
    }

    Bin& binFor(const Mount& mount, const std::string& dir) {
        for (Bin& bin : bins)
            if (bin.mount == mount) return bin;
        Bin& bin = bins.emplace_back();
        bin.mount = mount;
        open(bin, dir);
        return bin;
    }

    // A directory of the trash, made private to the user where missing: it must be a real
    // directory of the user's on the file's mount, or the trash is not used.
    static int openPart(int parent, const std::string& parentPath, const char* name, const Mount& mount,
                        std::string& why) {
        if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
            why = join(parentPath, name) + " cannot be made: " + std::strerror(errno);
            return -1;
        }
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            why = join(parentPath, name) + " cannot be opened: " + std::strerror(errno);
            return -1;
        }
        Entry e;
        if (entryAt(fd, "", AT_EMPTY_PATH, e) != 0 || e.owner != ::geteuid() || !(e.mount == mount)) {
            why = join(parentPath, name) + " is not the user's own directory on this volume";
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // files/ and info/ of a trash directory open at trashFd.
    static bool openBin(Bin& bin, int trashFd, const std::string& trashPath) {
        bin.filesFd = openPart(trashFd, trashPath, "files", bin.mount, bin.why);
        if (bin.filesFd < 0) return false;
        bin.infoFd = openPart(trashFd, trashPath, "info", bin.mount, bin.why);
        if (bin.infoFd < 0) {
            ::close(bin.filesFd);
            bin.filesFd = -1;
            return false;
        }
        bin.files = join(trashPath, "files");
        bin.info = join(trashPath, "info");
        bin.topDir = topDirectoryOf(trashPath);
        bin.usable = true;
        return true;
    }

    static bool onMount(const std::string& path, const Mount& mount) {
        Entry e;
        return entryAt(AT_FDCWD, path.c_str(), 0, e) == 0 && e.mount == mount;
    }

    // The home trash when it is on this mount (made where missing); else the trash at the top
    // of the mount: $topdir/.Trash/$uid where an administrator made .Trash sticky for it,
    // else $topdir/.Trash-$uid.
    static void open(Bin& bin, const std::string& dir) {
        const std::string home = homeTrashDirectory();
        std::string existing = home;
        while (existing != "/" && ::access(existing.c_str(), F_OK) != 0) existing = directoryOf(existing);
        if (onMount(existing, bin.mount)) {
            for (std::size_t i = existing.size() + 1; i <= home.size(); ++i)
                if (i == home.size() || home[i] == '/') ::mkdir(home.substr(0, i).c_str(), 0700);
            Fd trash(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (trash && openBin(bin, trash.get(), home)) return;
        }

        std::string top = dir;
        while (top != "/" && onMount(directoryOf(top), bin.mount)) top = directoryOf(top);
        Fd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!topFd) {
            bin.why = "the top of the volume, " + top + ", cannot be opened: " + std::strerror(errno);
            return;
        }
        const std::string uid = std::to_string(::geteuid());
        Entry shared;
        if (entryAt(topFd.get(), ".Trash", AT_SYMLINK_NOFOLLOW, shared) == 0 && S_ISDIR(shared.mode) &&
            (shared.mode & S_ISVTX) && shared.mount == bin.mount) {
            Fd sharedFd(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            std::string ignored;
            const std::string sharedPath = join(top, ".Trash");
            Fd own(sharedFd ? openPart(sharedFd.get(), sharedPath, uid.c_str(), bin.mount, ignored) : -1);
            if (own && openBin(bin, own.get(), join(sharedPath, uid))) return;
        }
        const std::string name = ".Trash-" + uid;
        Fd own(openPart(topFd.get(), top, name.c_str(), bin.mount, bin.why));
        if (own && openBin(bin, own.get(), join(top, name))) return;
        bin.why = "no trash on the volume at " + top + " (" + bin.why + ")";
    }
};

Trash::Trash() : bins_(std::make_unique<Bins>()) {}
Trash::~Trash() = default;

bool Trash::reserve(const std::string& path, TrashPlace& place, std::string* why, const Announce& announce) {
    place = {};
    const auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (Error e = injectedFault(Operation::Open, path)) return refuse(e.description);
    const std::string name = nameOf(path);
    const Bins::Directory& directory = bins_->directoryAt(directoryOf(path));
    Mount mount;
    mode_t mode = 0;
    const bool inDirectory = directory.fd >= 0;
    if (const int code = posix::statusAt(inDirectory ? directory.fd : AT_FDCWD, inDirectory ? name.c_str() : path.c_str(),
                                         place.status, mode, &mount.id))
        return refuse(path + ": " + std::strerror(code));
    mount.device = place.status.id.device;
    if (S_ISDIR(mode)) return refuse(path + " is a directory");
    // As removeFile: a read-only file is not deleted, so not taken away either.
    if (S_ISREG(mode) && (mode & 0222) == 0) return refuse(path + " is read-only");
    const std::string& dir = directory.canonical;
    if (dir.empty()) return refuse(directoryOf(path) + " cannot be resolved");
    Bins::Bin& bin = bins_->binFor(mount, dir);
    if (!bin.usable) return refuse(bin.why);

    std::string text = bins_->descriptionHead(bin, dir);
    text.append(percentEncoded(name)).append("\nDeletionDate=").append(bins_->date()).append("\n");

    for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
        const std::string candidate = trashName(name, attempt);
        const std::string infoName = candidate + kInfoSuffix;
        // A file there without a description is another program's leftover; a description
        // without a file is found taken below.
        if (Bins::holds(bin, candidate)) continue;
        std::string infoPath = join(bin.info, infoName);
        std::string filePath = join(bin.files, candidate);
        if (announce && !announce({filePath, infoPath, place.status})) return refuse("the place was not noted");
        // O_EXCL: the name is ours once this file is, whoever else trashes files now.
        Fd info(::openat(bin.infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            if (errno == EEXIST) continue;
            return refuse(infoPath + " cannot be made: " + std::strerror(errno));
        }
        Error written = injectedFault(Operation::Write, infoPath);
        if (!written) {
            const ssize_t n = ::write(info.get(), text.data(), text.size());
            if (n != static_cast<ssize_t>(text.size())) written = errorFromErrno(n < 0 ? errno : ENOSPC, infoPath);
        }
        if (!written && info.reset() != 0) written = errorFromErrno(errno, infoPath);
        if (written) {
            ::unlinkat(bin.infoFd, infoName.c_str(), 0);
            return refuse(written.description);
        }
        if (bin.listed) bin.names.insert(candidate);
        place.file = std::move(filePath);
        place.info = std::move(infoPath);
        return true;
    }
    return refuse("every name tried for " + name + " is taken in " + bin.files);
}

Error Trash::moveIn(const std::string& path, const TrashPlace& place) {
    Error e = injectedFault(Operation::Rename, path);
    if (!e && !bins_->moveByName(path, place.file)) e = posix::renameWithinFileSystem(path, place.file);
    if (e) release(place);
    return e;
}

void Trash::release(const TrashPlace& place) {
    if (!place.info.empty()) ::unlink(place.info.c_str());
}

std::string Trash::infoOf(const std::string& trashedFile) {
    return join(join(directoryOf(directoryOf(trashedFile)), "info"), nameOf(trashedFile) + kInfoSuffix);
}

bool Trash::describes(const std::string& trashedFile, const std::string& original) {
    Fd in(::open(infoOf(trashedFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in) return false;
    char buffer[8192];
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string text(buffer, static_cast<std::size_t>(n));
    const std::size_t start = text.find("\nPath=");
    if (start == std::string::npos) return false;
    const std::size_t end = text.find('\n', start + 1);
    std::string described;
    if (!posix::percentUnescaped(text.substr(start + 6, end == std::string::npos ? end : end - start - 6), described))
        return false;
    const std::string dir = canonicalDirectory(directoryOf(original));
    if (dir.empty()) return false;
    const std::string topDir = topDirectoryOf(directoryOf(directoryOf(trashedFile)));
    if (!described.empty() && described[0] != '/') described = join(topDir.empty() ? "/" : topDir, described);
    return described == join(dir, nameOf(original));
}

void Trash::abandon(const std::string& trashedFile, const std::string& original) {
    struct stat st;
    if (::lstat(trashedFile.c_str(), &st) == 0 || errno != ENOENT) return;
    const std::string info = infoOf(trashedFile);
    // Empty: stopped between claiming the name and writing it.
    if (describes(trashedFile, original) || (::lstat(info.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0))
        ::unlink(info.c_str());
}

Error Trash::restore(const std::string& trashedFile, const std::string& to) {
    if (Error e = injectedFault(Operation::Rename, trashedFile)) return e;
    // The description must name the very place the file goes back to.
    if (!describes(trashedFile, to)) return makeError(ErrFileNotFound, trashedFile + " is no longer in the trash");
    if (Error e = posix::renameWithinFileSystem(trashedFile, to)) return e;
    ::unlink(infoOf(trashedFile).c_str());
    return {};
}

}  // namespace platform
