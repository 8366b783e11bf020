#include "platform/Directory.h"

#include "platform/win32/Wide.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

enum class Kind { Files, Directories };

Error list(const std::string& directory, Kind kind, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern;
    if (Error e = win32::widePath(directory, pattern)) return e;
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
        if (isDir == (kind == Kind::Directories)) names.push_back(win32::toUtf8(data.cFileName));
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

bool canWriteInto(const std::string& directory, std::string& why) {
    std::wstring wide;
    if (win32::widePath(directory, wide)) return true;
    // Asking for the right to add a file checks the folder's access list without making
    // anything; the read-only attribute of a folder does not keep files out.
    const HANDLE h = CreateFileW(wide.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED: why = "permission denied"; return false;
    case ERROR_WRITE_PROTECT: why = "the volume is write-protected"; return false;
    default: return true;
    }
}

}  // namespace platform
