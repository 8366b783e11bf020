#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/posix/DosAttrib.h"
#include "platform/posix/PosixFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#define BMX_HAVE_XATTR 1
#endif

namespace platform {

namespace {

constexpr char kDosAttrib[] = "user.DOSATTRIB";
constexpr std::uint32_t kDosBits = AttrHidden | AttrSystem | AttrArchive;
// The stored value mirrors read-only too, so that a Samba share of the same files shows
// what the permission bits say.
constexpr std::uint32_t kStoredBits = AttrReadOnly | kDosBits;

using posix::Fd;

#ifdef BMX_HAVE_XATTR

// FAT and exFAT keep the attributes in the directory entry; the driver hands them out
// through an ioctl (where the driver has it: exFAT only in newer kernels).
bool fatType(const struct statfs& fs) {
    return fs.f_type == posix::fsmagic::kMsdos || fs.f_type == posix::fsmagic::kExfat;
}
bool fatAttributes(int fd, std::uint32_t& attributes) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fatType(fs) && ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
}
// A descriptor for the attribute ioctl, only on a FAT volume: other files are not opened.
int openOnFat(const std::string& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0 || !fatType(fs)) return -1;
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// Linux 6.13 and later read an attribute by name relative to an open directory, so that the
// path is not walked again for every file. Older kernels, and sandboxes that refuse calls
// they do not know, answer ENOSYS or EPERM: the path is asked from then on.
#if defined(SYS_getxattrat)
constexpr long kGetxattrat = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetxattrat = 464;
#else
constexpr long kGetxattrat = -1;
#endif
std::atomic<bool> getxattratRefused{kGetxattrat < 0};

struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

ssize_t getXattrIn(int dir, const char* file, const std::string& path, const char* name, void* value,
                   std::size_t size) {
    if (dir >= 0 && !getxattratRefused.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
        const long n = ::syscall(kGetxattrat, dir, file, 0, name, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return n;
        getxattratRefused.store(true, std::memory_order_relaxed);
    }
    return ::getxattr(path.c_str(), name, value, size);
}

int writeXattr(const std::string& path, int fd, const char* name, const std::string& value) {
    const int rc = fd >= 0 ? ::fsetxattr(fd, name, value.data(), value.size(), 0)
                           : ::setxattr(path.c_str(), name, value.data(), value.size(), 0);
    return rc == 0 ? 0 : errno;
}
// Writes the value, or with none removes the attribute.
int changeXattr(const std::string& path, int fd, const char* name, const std::optional<std::string>& value) {
    if (value) return writeXattr(path, fd, name, *value);
    const int rc = fd >= 0 ? ::fremovexattr(fd, name) : ::removexattr(path.c_str(), name);
    return rc == 0 || errno == ENODATA ? 0 : errno;
}

// No user attributes on this file system or for this kind of file.
bool unsupported(int code) { return code == ENOTSUP || code == EPERM; }

#endif

Error cannotKeepReadOnly(const std::string& path) {
    return makeError(ErrDeviceIO, path + ": the volume cannot keep the read-only attribute");
}

}  // namespace

namespace {

// A file asked by path, or through a descriptor open on it (fd >= 0), or by name in an open
// directory (dir >= 0; path names it too).
struct Target {
    const std::string& path;
    int fd;
    int dir = -1;
    const char* name = nullptr;
};

#ifdef BMX_HAVE_XATTR
// Reads an extended attribute of the target. 0, or the errno: ENODATA when there is none,
// ENOTSUP when the file system keeps none.
int readXattr(const Target& t, const char* name, std::string& value) {
    const auto get = [&](void* buffer, std::size_t size) {
        return t.fd >= 0 ? ::fgetxattr(t.fd, name, buffer, size) : getXattrIn(t.dir, t.name, t.path, name, buffer, size);
    };
    // Most files have none, and a value is short: a buffer on the stack is asked first.
    char buffer[256];
    ssize_t n = get(buffer, sizeof buffer);
    if (n >= 0) {
        value.assign(buffer, static_cast<std::size_t>(n));
        return 0;
    }
    // Larger: asked for its size, then read, for as long as it keeps growing in between.
    for (int attempt = 0; attempt < 4 && errno == ERANGE; ++attempt) {
        if ((n = get(nullptr, 0)) < 0) return errno;
        value.resize(static_cast<std::size_t>(n) + 1);
        if ((n = get(value.data(), value.size())) >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return 0;
        }
    }
    return errno;
}
#endif

int statOf(const Target& t, struct stat& st) { return t.fd >= 0 ? ::fstat(t.fd, &st) : ::stat(t.path.c_str(), &st); }
int chmodOf(const Target& t, mode_t mode) { return t.fd >= 0 ? ::fchmod(t.fd, mode) : ::chmod(t.path.c_str(), mode); }

#ifdef BMX_HAVE_XATTR
// The descriptor for the FAT attribute ioctl, only on a FAT volume: the target's own, or one
// opened by path into `opened`.
int fatDescriptor(const Target& t, const Fd& opened) {
    if (t.fd < 0) return opened.get();
    struct statfs fs;
    return ::fstatfs(t.fd, &fs) == 0 && fatType(fs) ? t.fd : -1;
}
#endif

// mode: the target's permission bits, as a stat has just seen them.
Error attributesOf(const Target& t, mode_t mode, std::uint16_t& attributes, bool* stored) {
    std::uint16_t result = (mode & 0222) == 0 ? AttrReadOnly : AttrNormal;
    bool kept = true;
#ifdef BMX_HAVE_XATTR
    std::uint32_t dos = 0;
    std::string value;
    // FAT and exFAT hold no extended attributes, so the attribute is asked for first: only
    // where there can be none does the FAT test follow, and other file systems skip a statfs.
    const int code = readXattr(t, kDosAttrib, value);
    if (code == 0) {
        // A value in a form we do not know tells us nothing.
        dos = dosattrib::parse(value).value_or(0);
    } else if (unsupported(code)) {
        const Fd opened(t.fd < 0 ? openOnFat(t.path) : -1);
        const int fd = fatDescriptor(t, opened);
        kept = fd >= 0 && fatAttributes(fd, dos);  // dos untouched when it fails
    } else if (code != ENODATA) {
        return errorFromErrno(code, t.path);
    } else {
        kept = false;
    }
    result = static_cast<std::uint16_t>(result | (dos & kDosBits));
#else
    (void)t;
#endif
    attributes = result;
    if (stored) *stored = kept;
    return {};
}

// mode as for attributesOf; after a change of the permission bits it holds the new ones.
// unstored: the file had no value before, and is to have none again where it needs none.
Error setAttributesOf(const Target& t, mode_t& modeSeen, std::uint16_t attributes, bool unstored) {
#ifdef BMX_HAVE_XATTR
    // As in attributesOf: the FAT test only where there are no extended attributes.
    std::string old;
    const int code = readXattr(t, kDosAttrib, old);
    if (unsupported(code)) {
        const Fd opened(t.fd < 0 ? openOnFat(t.path) : -1);
        if (const int fd = fatDescriptor(t, opened); fd >= 0) {
            std::uint32_t current = 0;
            if (fatAttributes(fd, current)) {
                // The driver maps read-only to the permission bits itself.
                std::uint32_t wanted = (current & ~kStoredBits) | (attributes & kStoredBits);
                if (wanted != current && ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0)
                    return errorFromErrno(errno, t.path);
                struct stat now;
                if (wanted != current && statOf(t, now) == 0) modeSeen = now.st_mode & 07777;
                return {};
            }
        }
    }
#endif

    const mode_t mode = modeSeen;
    const mode_t wanted = (attributes & AttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    mode_t current = mode;
    Error notKept;

#ifdef BMX_HAVE_XATTR
    std::optional<std::string> value;
    bool change = false;  // value, or with none the removal of the one there
    if (code == 0 && unstored && (attributes & kDosBits) == 0) {
        change = true;
    } else if (code == 0) {
        value = dosattrib::withAttributes(old, kStoredBits, attributes);
        if (!value)
            notKept = makeError(ErrDeviceIO, t.path + ": user.DOSATTRIB holds a value of a form not known here");
        else if (*value == old)
            value.reset();
        change = value.has_value();
    } else if (code == ENODATA) {
        // Nothing stored yet: a file without hidden, system or archive needs no value.
        if (attributes & kDosBits) value = dosattrib::textForm(attributes & kStoredBits);
        change = value.has_value();
    } else if (!unsupported(code)) {
        return errorFromErrno(code, t.path);
    }
    if (unsupported(code) && (attributes & kDosBits) != 0)
        notKept = makeError(ErrDeviceIO, t.path + ": the volume cannot keep the hidden, system or archive attribute");
    if (change) {
        int written = changeXattr(t.path, t.fd, kDosAttrib, value);
        if (written == EACCES && (current & S_IWUSR) == 0) {
            // Writing an extended attribute needs write permission, which the owner of a
            // read-only file gives himself for the moment.
            if (chmodOf(t, current | S_IWUSR) == 0) {
                current |= S_IWUSR;
                modeSeen = current;
                written = changeXattr(t.path, t.fd, kDosAttrib, value);
            }
        }
        if (written != 0 && !unsupported(written)) {
            if (current != mode && chmodOf(t, mode) == 0) modeSeen = mode;
            return errorFromErrno(written, t.path);
        }
    }
#endif

    if (current != wanted) {
        if (chmodOf(t, wanted) != 0) {
            if (errno == ENOSYS || errno == ENOTSUP) return cannotKeepReadOnly(t.path);
            return posix::pathError(errno, t.path);
        }
        // Some volumes (exFAT through FUSE) take a mode and keep their own.
        struct stat now;
        if (statOf(t, now) == 0) {
            modeSeen = now.st_mode & 07777;
            if (((now.st_mode & 0222) == 0) != ((attributes & AttrReadOnly) != 0)) return cannotKeepReadOnly(t.path);
        }
    }
    return notKept;
}

}  // namespace

Error getAttributes(const std::string& path, std::uint16_t& attributes, bool* stored) {
    if (Error e = injectedFault(Operation::GetAttributes, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::pathError(errno, path);
    return attributesOf({path, -1}, st.st_mode & 07777, attributes, stored);
}

Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored) {
    if (Error e = injectedFault(Operation::SetAttributes, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::pathError(errno, path);
    mode_t mode = st.st_mode & 07777;
    return setAttributesOf({path, -1}, mode, attributes, unstored);
}

Error posix::attributesWithMode(int directory, const std::string& name, const std::string& path, mode_t mode,
                                std::uint16_t& attributes, bool* stored) {
    if (Error e = injectedFault(Operation::GetAttributes, path)) return e;
    return attributesOf({path, -1, directory, name.c_str()}, mode & 07777, attributes, stored);
}

Error File::getAttributes(std::uint16_t& attributes, bool* stored) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::GetAttributes, path_)) return e;
    if (Error e = attributesOf({path_, static_cast<int>(handle_)}, static_cast<mode_t>(mode_), attributes, stored))
        return e;
    attributes_ = attributes;
    return {};
}

Error File::setAttributes(std::uint16_t attributes, bool unstored) {
    if (handle_ < 0) return makeError(ErrBadFileName);
    if (attributes_ == attributes && !unstored) return {};
    if (Error e = injectedFault(Operation::SetAttributes, path_)) return e;
    attributes_ = -1;
    mode_t mode = static_cast<mode_t>(mode_);
    const Error e = setAttributesOf({path_, static_cast<int>(handle_)}, mode, attributes, unstored);
    mode_ = static_cast<std::uint32_t>(mode);
    if (!e) attributes_ = attributes;
    return e;
}

namespace posix {

Error copyExtendedAttributes(int fromFd, int toFd, const std::string& toPath) {
#ifdef BMX_HAVE_XATTR
    std::string names(1024, '\0');
    for (;;) {
        const ssize_t n = ::flistxattr(fromFd, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            break;
        }
        if (unsupported(errno)) {
            names.clear();
            break;
        }
        if (errno != ERANGE) return errorFromErrno(errno, toPath);
        names.resize(names.size() * 4);
    }

    bool storedDos = false;
    std::optional<std::uint32_t> dos;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        // Only the user namespace: security and trusted attributes belong to the system.
        if (name.rfind("user.", 0) != 0) continue;
        std::string value;
        const int read = readXattr({toPath, fromFd}, name.c_str(), value);
        if (read == ENODATA) continue;
        if (read != 0) return errorFromErrno(read, toPath);
        if (name == kDosAttrib) dos = dosattrib::parse(value);
        const int written = writeXattr({}, toFd, name.c_str(), value);
        if (written == 0) {
            storedDos = storedDos || name == kDosAttrib;
        } else if (!unsupported(written) && written != E2BIG && written != ENOSPC && written != ERANGE) {
            // What the target cannot hold stays behind, as mv(1) leaves it.
            return errorFromErrno(written, toPath);
        }
    }

    // Across FAT the attributes change their carrier: directory entry <-> user.DOSATTRIB.
    std::uint32_t fat = 0;
    if (fatAttributes(fromFd, fat)) dos = fat;
    if (!dos) return {};
    std::uint32_t target = 0;
    if (fatAttributes(toFd, target)) {
        std::uint32_t wanted = (target & ~kDosBits) | (*dos & kDosBits);
        if (wanted != target && ::ioctl(toFd, FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0)
            return errorFromErrno(errno, toPath);
    } else if (!storedDos && (*dos & kDosBits) != 0) {
        const int written = writeXattr({}, toFd, kDosAttrib, dosattrib::textForm(*dos & kStoredBits));
        if (written != 0 && !unsupported(written)) return errorFromErrno(written, toPath);
    }
#else
    (void)fromFd;
    (void)toFd;
    (void)toPath;
#endif
    return {};
}

}  // namespace posix

}  // namespace platform
