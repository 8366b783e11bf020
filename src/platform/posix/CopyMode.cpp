#include "platform/posix/PosixFiles.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace platform::posix {
namespace {

// The type of the mounted file system with this device number ("fuseblk", "fuse.sshfs"...).
std::string mountType(dev_t device) {
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, majorMinor;
        fields >> mountId >> parentId >> majorMinor;
        if (majorMinor != id) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) return {};
        std::istringstream rest(line.substr(dash + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

// FAT and exFAT keep no permission bits: every file shows the mode of the mount, so a file's
// own mode is not there to be copied.
bool keepsPermissionBits(int fd, dev_t device) {
#ifdef __linux__
    using namespace fsmagic;
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0) return true;
    if (fs.f_type == kMsdos || fs.f_type == kExfat) return false;
    if (fs.f_type != kFuse) return true;
    // Block-device FUSE drivers (exfat-fuse, ntfs-3g) and fusefat: asked once per volume.
    static std::mutex guard;
    static std::map<dev_t, bool> known;
    const std::lock_guard<std::mutex> lock(guard);
    const auto it = known.find(device);
    if (it != known.end()) return it->second;
    const std::string type = mountType(device);
    const bool keeps = type != "fuseblk" && type != "fuse.fusefat" && type != "fuse.exfat";
    known.emplace(device, keeps);
    return keeps;
#else
    (void)fd;
    (void)device;
    return true;
#endif
}

mode_t processUmask() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

}  // namespace

mode_t copyMode(int sourceFd, const struct stat& source) {
    if (keepsPermissionBits(sourceFd, source.st_dev)) return source.st_mode & 07777;
    // What a new file gets, and read-only where the file shows it.
    mode_t mode = 0666 & ~processUmask();
    if ((source.st_mode & 0222) == 0) mode &= ~mode_t{0222};
    return mode;
}

}  // namespace platform::posix
