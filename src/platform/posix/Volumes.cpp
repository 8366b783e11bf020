#include "platform/Volumes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {
namespace {

// Kernel and memory file systems nobody keeps music on.
const std::set<std::string> kPseudoTypes = {
    "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts",
    "devtmpfs", "efivarfs", "fuse.gvfsd-fuse", "fuse.portal", "fusectl", "hugetlbfs", "mqueue",
    "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs", "securityfs", "selinuxfs", "squashfs",
    "sysfs", "tmpfs", "tracefs", "overlay",
};

bool underDirectory(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                           path[dir.size()] == '/');
}

// Where removable drives appear: whatever is mounted there is meant to be browsed, also a
// memory file system or a disc image.
bool userMountPoint(const std::string& mountPoint) {
    for (const char* dir : {"/run/media", "/media"})
        if (underDirectory(mountPoint, dir) && mountPoint != dir) return true;
    return false;
}

bool systemMountPoint(const std::string& mountPoint) {
    if (underDirectory(mountPoint, "/run/media")) return false;
    for (const char* dir : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"})
        if (underDirectory(mountPoint, dir)) return true;
    return false;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string unescapeOctal(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && isOctal(s[i + 1]) && isOctal(s[i + 2]) && isOctal(s[i + 3])) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// udev writes unsafe characters of a label link as \xHH.
std::string unescapeHex(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::map<std::string, std::string> labelsOfDevices() {
    std::map<std::string, std::string> labels;
    const std::string dirPath = "/dev/disk/by-label";
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) return labels;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string link = dirPath + "/" + e->d_name;
        const std::string label = unescapeHex(e->d_name);
        struct stat st;
        if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            labels[std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))] = label;
        char resolved[PATH_MAX];
        if (realpath(link.c_str(), resolved)) labels[resolved] = label;
    }
    closedir(dir);
    return labels;
}

std::string resolvedDevice(const std::string& source) {
    char resolved[PATH_MAX];
    if (source.empty() || source[0] != '/' || !realpath(source.c_str(), resolved)) return source;
    return resolved;
}

}  // namespace

std::vector<Volume> volumesFromMountInfo(const std::string& mountInfo,
                                         const std::map<std::string, std::string>& labels) {
    std::vector<Volume> volumes;
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string field; fields >> field;) f.push_back(field);
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (dash == f.end() || dash - f.begin() < 6 || dash + 1 == f.end()) continue;
        const std::string device = f[2];
        const std::string mountPoint = unescapeOctal(f[4]);
        const std::string type = *(dash + 1);
        const std::string source = dash + 2 < f.end() ? unescapeOctal(*(dash + 2)) : std::string();
        if (mountPoint.empty() || mountPoint[0] != '/') continue;
        if (mountPoint != "/" && !userMountPoint(mountPoint) && (kPseudoTypes.count(type) || systemMountPoint(mountPoint)))
            continue;

        Volume v{mountPoint, type};
        if (auto it = labels.find(device); it != labels.end()) v.label = it->second;
        else if (auto byPath = labels.find(resolvedDevice(source)); byPath != labels.end()) v.label = byPath->second;

        // A later mount on the same point hides the earlier one.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const Volume& o) { return o.mountPoint == mountPoint; });
        if (same != volumes.end()) *same = v;
        else volumes.push_back(v);
    }
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        if ((a.mountPoint == "/") != (b.mountPoint == "/")) return a.mountPoint == "/";
        return a.mountPoint < b.mountPoint;
    });
    if (volumes.empty() || volumes.front().mountPoint != "/") volumes.insert(volumes.begin(), Volume{"/", "root"});
    return volumes;
}

std::vector<Volume> mountedVolumes() {
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<Volume> volumes = volumesFromMountInfo(text.str(), labelsOfDevices());
    // Files bound into place (containers do this for /etc/hosts) are no places to browse.
    std::erase_if(volumes, [](const Volume& v) {
        struct stat st;
        return v.mountPoint != "/" && (stat(v.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode));
    });
    return volumes;
}

std::string volumeText(const Volume& volume) { return volume.mountPoint + " [" + volume.label + "]"; }

int findVolume(const std::vector<Volume>& volumes, const std::string& text) {
    for (std::size_t i = 0; i < volumes.size(); ++i)
        if (volumeText(volumes[i]) == text) return static_cast<int>(i);
    // The label may have changed since the text was saved; the mount point decides.
    std::string mountPoint = text;
    if (!text.empty() && text.back() == ']') {
        const auto open = text.rfind(" [");
        if (open != std::string::npos) mountPoint = text.substr(0, open);
    }
    for (std::size_t i = 0; i < volumes.size(); ++i)
        if (volumes[i].mountPoint == mountPoint) return static_cast<int>(i);
    return -1;
}

int volumeOf(const std::vector<Volume>& volumes, const std::string& path) {
    int best = -1;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string& mp = volumes[i].mountPoint;
        const bool contains = mp == "/" ? !path.empty() && path[0] == '/' : underDirectory(path, mp);
        if (contains && (best < 0 || mp.size() > volumes[static_cast<std::size_t>(best)].mountPoint.size()))
            best = static_cast<int>(i);
    }
    return best;
}

}  // namespace platform
