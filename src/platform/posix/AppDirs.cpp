#include "platform/AppDirs.h"

#include "platform/posix/PosixFiles.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// mkdir -p; new levels are private to the user, as the XDG base directory rules ask.
void makeDirectories(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

namespace posix {

std::string applicationDirectoryFor(const std::string& executable) {
    const std::string dir = directoryOf(executable);
    if (nameOf(dir) == "bin") {
        const std::string share = join(directoryOf(dir), "share/brindlemoxel");
        struct stat st;
        if (::stat(share.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return share;
    }
    return dir;
}

}  // namespace posix

std::string applicationDirectory() {
    const std::string executable = executablePath();
    if (executable.empty()) {
        std::vector<char> cwd(PATH_MAX);
        return ::getcwd(cwd.data(), cwd.size()) ? std::string(cwd.data()) : std::string(".");
    }
    return posix::applicationDirectoryFor(executable);
}

std::string settingsRegistryKey() { return {}; }

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return withoutTrailingSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return withoutTrailingSlash(pw->pw_dir);
    return "/";
}

std::string undoLogDirectory() {
    // A relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string base = xdg && xdg[0] == '/' ? withoutTrailingSlash(xdg) : join(homeDirectory(), ".local/share");
    const std::string dir = join(base, "Brindlemoxel");
    makeDirectories(dir);
    return dir;
}

}  // namespace platform
