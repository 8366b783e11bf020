#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform {

std::uint64_t posix::mountIdOf(const struct statx& sx) {
    std::uint64_t id = 0;
    if (sx.stx_mask & STATX_MNT_ID) std::memcpy(&id, reinterpret_cast<const char*>(&sx) + 0x90, sizeof id);
    return id;
}

int posix::statusAt(int directory, const char* name, FileStatus& status, mode_t& mode, std::uint64_t* mount) {
#ifdef STATX_BTIME
    struct statx sx;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME | (mount ? STATX_MNT_ID : 0);
    if (::statx(directory, name, AT_SYMLINK_NOFOLLOW, mask, &sx) == 0) {
        if (mount) *mount = mountIdOf(sx);
        status.id.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
        status.id.inode = sx.stx_ino;
        status.size = sx.stx_size;
        status.modified = static_cast<std::int64_t>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
        status.created = (sx.stx_mask & STATX_BTIME)
                             ? static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec
                             : 0;
        status.changed = static_cast<std::int64_t>(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
        mode = sx.stx_mode;
        return 0;
    }
    if (errno != ENOSYS) return errno;
#endif
    struct stat st;
    if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (mount) *mount = 0;
    status.id.device = static_cast<std::uint64_t>(st.st_dev);
    status.id.inode = static_cast<std::uint64_t>(st.st_ino);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.created = 0;
    status.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    mode = st.st_mode;
    return 0;
}

std::int64_t fileTimeNow() {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Error fileStatus(const std::string& path, FileStatus& status) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    mode_t mode = 0;
    if (const int code = posix::statusAt(AT_FDCWD, path.c_str(), status, mode)) return posix::pathError(code, path);
    return {};
}

bool keepsFileIdentity(const std::string& path) {
#ifdef __linux__
    constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546;
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return true;
    // FUSE: exfat-fuse, fusefat and the like hand out node numbers of their own.
    return fs.f_type != kMsdos && fs.f_type != kExfat && fs.f_type != kFuse;
#else
    (void)path;
    return true;
#endif
}

}  // namespace platform
