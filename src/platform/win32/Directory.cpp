#include "platform/Directory.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

enum class Kind { Files, Directories };

Error list(const std::string& directory, Kind kind, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern = wide(directory);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return {};  // an empty root
        return errorFromWin32(code, directory);
    }
    do {
        const DWORD attr = data.dwFileAttributes;
        if (data.cFileName[0] == L'.' || (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) continue;
        const bool isDir = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDir == (kind == Kind::Directories)) names.push_back(narrow(data.cFileName));
    } while (FindNextFileW(find, &data));
    const DWORD code = GetLastError();
    FindClose(find);
    if (code != ERROR_NO_MORE_FILES) {
        names.clear();
        return errorFromWin32(code, directory);
    }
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
    std::vector<std::string> names;
    return !list(path, Kind::Directories, names);
}

}  // namespace platform
