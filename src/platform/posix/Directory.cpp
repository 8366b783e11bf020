#include "platform/Directory.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

enum class Kind { Files, Directories };

bool isKind(int dirFd, const dirent* e, Kind kind) {
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        // Some file systems do not fill d_type, and a link is judged by what it leads to.
        struct stat st;
        if (fstatat(dirFd, e->d_name, &st, 0) != 0) return false;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    return kind == Kind::Files ? type == DT_REG : type == DT_DIR;
}

Error list(const std::string& directory, Kind kind, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(directory.c_str());
    if (!dir) return errorFromErrno(errno, directory);
    const int fd = dirfd(dir);
    errno = 0;
    while (const dirent* e = readdir(dir)) {
        // Dot-files are hidden; this also drops "." and "..".
        if (e->d_name[0] != '.' && isKind(fd, e, kind)) names.emplace_back(e->d_name);
        errno = 0;
    }
    const int readError = errno;
    closedir(dir);
    if (readError != 0) {
        names.clear();
        return errorFromErrno(readError, directory);
    }
    // std::string compares as unsigned bytes, which is the order wanted.
    std::sort(names.begin(), names.end());
    return {};
}

}  // namespace

Error listFiles(const std::string& directory, std::vector<std::string>& names) {
    return list(directory, Kind::Files, names);
}

Error listSubdirectories(const std::string& directory, std::vector<std::string>& names) {
    return list(directory, Kind::Directories, names);
}

bool isReadableDirectory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    closedir(dir);
    return true;
}

bool canWriteInto(const std::string& directory, std::string& why) {
    // The effective ids decide, as they do for the renames themselves.
    if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    switch (errno) {
    case EACCES:
    case EPERM: why = "permission denied"; return false;
    case EROFS: why = "read-only file system"; return false;
    default: return true;
    }
}

}  // namespace platform
