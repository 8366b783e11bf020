#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/posix/DosAttrib.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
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
Fd openOnFat(const std::string& path) {
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0 || !fatType(fs)) return Fd(-1);
    return Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

// Reads an extended attribute of a path (fd < 0) or a descriptor. 0, or the errno:
// ENODATA when there is none, ENOTSUP when the file system keeps none.
int readXattr(const std::string& path, int fd, const char* name, std::string& value) {
    value.resize(256);
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = fd >= 0 ? ::fgetxattr(fd, name, value.data(), value.size())
                            : ::getxattr(path.c_str(), name, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE) return errno;
        n = fd >= 0 ? ::fgetxattr(fd, name, nullptr, 0) : ::getxattr(path.c_str(), name, nullptr, 0);
        if (n < 0) return errno;
        value.resize(static_cast<std::size_t>(n) + 1);
    }
    return ERANGE;
}

int writeXattr(const std::string& path, int fd, const char* name, const std::string& value) {
    const int rc = fd >= 0 ? ::fsetxattr(fd, name, value.data(), value.size(), 0)
                           : ::setxattr(path.c_str(), name, value.data(), value.size(), 0);
    return rc == 0 ? 0 : errno;
}

// No user attributes on this file system or for this kind of file.
bool unsupported(int code) { return code == ENOTSUP || code == EPERM; }

#endif

Error cannotKeepReadOnly(const std::string& path) {
    return makeError(ErrDeviceIO, path + ": the volume cannot keep the read-only attribute");
}

}  // namespace

Error getAttributes(const std::string& path, std::uint16_t& attributes) {
    if (Error e = injectedFault(Operation::GetAttributes, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::pathError(errno, path);
    std::uint16_t result = (st.st_mode & 0222) == 0 ? AttrReadOnly : AttrNormal;
#ifdef BMX_HAVE_XATTR
    std::uint32_t dos = 0;
    std::string value;
    // FAT and exFAT hold no extended attributes, so the attribute is asked for first: only
    // where there can be none does the FAT test follow, and other file systems skip a statfs.
    const int code = readXattr(path, -1, kDosAttrib, value);
    if (code == 0) {
        // A value in a form we do not know tells us nothing.
        dos = dosattrib::parse(value).value_or(0);
    } else if (unsupported(code)) {
        if (Fd fd = openOnFat(path); fd) fatAttributes(fd.get(), dos);  // untouched when it fails
    } else if (code != ENODATA) {
        return errorFromErrno(code, path);
    }
    result = static_cast<std::uint16_t>(result | (dos & kDosBits));
#endif
    attributes = result;
    return {};
}

Error setAttributes(const std::string& path, std::uint16_t attributes) {
    if (Error e = injectedFault(Operation::SetAttributes, path)) return e;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return posix::pathError(errno, path);

#ifdef BMX_HAVE_XATTR
    // As in getAttributes: the FAT test only where there are no extended attributes.
    std::string old;
    const int code = readXattr(path, -1, kDosAttrib, old);
    if (unsupported(code)) {
        if (Fd fd = openOnFat(path); fd) {
            std::uint32_t current = 0;
            if (fatAttributes(fd.get(), current)) {
                // The driver maps read-only to the permission bits itself.
                std::uint32_t wanted = (current & ~kStoredBits) | (attributes & kStoredBits);
                if (wanted != current && ::ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0)
                    return errorFromErrno(errno, path);
                return {};
            }
        }
    }
#endif

    const mode_t mode = st.st_mode & 07777;
    const mode_t wanted = (attributes & AttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    mode_t current = mode;
    Error notKept;

#ifdef BMX_HAVE_XATTR
    std::optional<std::string> value;
    if (code == 0) {
        value = dosattrib::withAttributes(old, kStoredBits, attributes);
        if (!value)
            notKept = makeError(ErrDeviceIO, path + ": user.DOSATTRIB holds a value of a form not known here");
        else if (*value == old)
            value.reset();
    } else if (code == ENODATA) {
        // Nothing stored yet: a file without hidden, system or archive needs no value.
        if (attributes & kDosBits) value = dosattrib::textForm(attributes & kStoredBits);
    } else if (!unsupported(code)) {
        return errorFromErrno(code, path);
    }
    if (unsupported(code) && (attributes & kDosBits) != 0)
        notKept = makeError(ErrDeviceIO, path + ": the volume cannot keep the hidden, system or archive attribute");
    if (value) {
        int written = writeXattr(path, -1, kDosAttrib, *value);
        if (written == EACCES && (current & S_IWUSR) == 0) {
            // Writing an extended attribute needs write permission, which the owner of a
            // read-only file gives himself for the moment.
            if (::chmod(path.c_str(), current | S_IWUSR) == 0) {
                current |= S_IWUSR;
                written = writeXattr(path, -1, kDosAttrib, *value);
            }
        }
        if (written != 0 && !unsupported(written)) {
            if (current != mode) ::chmod(path.c_str(), mode);
            return errorFromErrno(written, path);
        }
    }
#endif

    if (current != wanted) {
        if (::chmod(path.c_str(), wanted) != 0) {
            if (errno == ENOSYS || errno == ENOTSUP) return cannotKeepReadOnly(path);
            return posix::pathError(errno, path);
        }
        // Some volumes (exFAT through FUSE) take a mode and keep their own.
        struct stat now;
        if (::stat(path.c_str(), &now) == 0 && ((now.st_mode & 0222) == 0) != ((attributes & AttrReadOnly) != 0))
            return cannotKeepReadOnly(path);
    }
    return notKept;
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
        const int read = readXattr({}, fromFd, name.c_str(), value);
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
