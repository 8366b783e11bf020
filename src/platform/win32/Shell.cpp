#include "platform/Shell.h"

#include "platform/Paths.h"
#include "platform/win32/Wide.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

bool shellOpen(const std::string& path, Error& error) {
    error = {};
    // Reached at run time, as a call that may not be possible at all: a missing library or
    // entry point is the one failure the user hears of.
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) {
        error = makeError(ErrFileNotFound);
        return true;
    }
    using Execute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    const auto execute = reinterpret_cast<Execute>(reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteW")));
    if (!execute) {
        error = makeError(ErrDllEntryPoint);
        FreeLibrary(shell);
        return true;
    }
    const std::wstring file = win32::toWideLossy(path);
    const std::wstring directory = win32::toWideLossy(systemRoot());
    // The result (above 32 when started, a code otherwise) is not looked at.
    execute(nullptr, L"open", file.c_str(), L"", directory.c_str(), SW_SHOWNORMAL);
    FreeLibrary(shell);
    return true;
}

}  // namespace platform
