#include "platform/AppDirs.h"

#include "platform/FaultHook.h"
#include "platform/win32/Wide.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace platform {
namespace {

std::wstring executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A full buffer means the name was cut: try again with room to spare.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The folder of a path, without its trailing backslash except at a drive root ("C:\").
std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    if (slash == 2 && path[1] == L':') return path.substr(0, 3);
    return path.substr(0, slash);
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L'\\' + name;
}

// A folder is writable when a file can be made in it and deleted again.
bool writable(const std::wstring& folder) {
    wchar_t name[40];
    swprintf(name, 40, L".bmx-probe-%lx", GetCurrentProcessId());
    const std::wstring probe = joined(folder, name);
    if (injectedFault(Operation::Open, win32::toUtf8(probe))) return false;
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return DeleteFileW(probe.c_str()) != 0;
}

std::wstring localAppData() {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path))) result = path;
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::string applicationDirectory() {
    const std::wstring folder = folderOf(executablePath());
    if (!folder.empty()) return win32::toUtf8(folder);
    std::wstring cwd(MAX_PATH, L'\0');
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data());
    if (n == 0 || n >= cwd.size()) return ".";
    cwd.resize(n);
    return win32::toUtf8(cwd);
}

// Beside the program when it may write there (a portable copy, a build tree); an installed
// copy under Program Files keeps its log in the user's local application data.
std::string undoLogDirectory() {
    const std::wstring folder = folderOf(executablePath());
    if (!folder.empty() && writable(folder)) return win32::toUtf8(folder);
    const std::wstring base = localAppData();
    if (base.empty()) return applicationDirectory();
    const std::wstring own = joined(base, L"Brindlemoxel");
    CreateDirectoryW(own.c_str(), nullptr);  // an existing one is fine
    return win32::toUtf8(own);
}

// Each section of the store a subkey, each setting a REG_SZ value: a user's locations saved
// by an earlier release of the program are found where it left them.
std::string settingsRegistryKey() {
    return "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\Brindlemoxel";
}

// A saved location that is gone falls back to the root of the system drive, "C:\" on a
// standard installation.
std::string homeDirectory() {
    wchar_t drive[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
    if (n == 2 && drive[1] == L':') return win32::toUtf8(std::wstring(drive, 2) + L'\\');
    return "C:\\";
}

}  // namespace platform
