#include "platform/Paths.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::string normalPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return {};
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::vector<PathLevel> pathLevels(const std::string& normal) {
    std::vector<PathLevel> levels;
    if (normal.empty() || normal[0] != '/') return levels;
    levels.push_back({"/", "/"});
    std::size_t start = 1;
    while (start < normal.size()) {
        std::size_t end = normal.find('/', start);
        if (end == std::string::npos) end = normal.size();
        levels.push_back({normal.substr(start, end - start), normal.substr(0, end)});
        start = end + 1;
    }
    return levels;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string systemRoot() { return "/"; }

std::string currentDirectory() {
    std::string buffer(256, '\0');
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    // getcwd gives "(unreachable)/..." for a directory outside the root; normalPath refuses it.
    return normalPath(buffer.c_str());
}

}  // namespace platform
