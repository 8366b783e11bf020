#include "platform/Paths.h"

#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "X:\" or "X:/" begins the path; a UNC or drive-relative path gives 0.
char driveLetter(const std::string& path) {
    if (path.size() < 3 || path[1] != ':' || !isSeparator(path[2])) return 0;
    const char c = path[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

}  // namespace

std::string normalPath(const std::string& path) {
    const char letter = driveLetter(path);
    if (!letter) return {};
    std::vector<std::string> parts;
    std::size_t start = 3;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out{letter, ':'};
    for (const auto& p : parts) out += "\\" + p;
    return parts.empty() ? out + "\\" : out;
}

std::vector<PathLevel> pathLevels(const std::string& normal) {
    std::vector<PathLevel> levels;
    if (!driveLetter(normal)) return levels;
    levels.push_back({normal.substr(0, 3), normal.substr(0, 3)});
    std::size_t start = 3;
    while (start < normal.size()) {
        std::size_t end = normal.find('\\', start);
        if (end == std::string::npos) end = normal.size();
        levels.push_back({normal.substr(start, end - start), normal.substr(0, end)});
        start = end + 1;
    }
    return levels;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && isSeparator(directory.back())) return directory + name;
    return directory + "\\" + name;
}

std::string systemRoot() {
    wchar_t drive[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
    const std::string root = n == 2 ? normalPath(win32::toUtf8(std::wstring(drive, 2)) + "\\") : std::string();
    return root.empty() ? "C:\\" : root;
}

std::string currentDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n);  // n counts the terminating NUL when the buffer was too small
    }
    return normalPath(win32::toUtf8(buffer));
}

}  // namespace platform
