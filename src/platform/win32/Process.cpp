#include "platform/Process.h"

#include "platform/CodePage.h"
#include "platform/win32/Wide.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {
namespace {

Error lastError() { return makeError(numberFromWin32(GetLastError())); }

Error create(const std::string& commandLine, int showState, PROCESS_INFORMATION& process) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (showState >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showState);
    }
    // CreateProcessA may write into the command line; hand it a copy.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return lastError();
    return {};
}

}  // namespace

Error startProgram(const std::string& commandLine, int showState) {
    PROCESS_INFORMATION process{};
    if (Error e = create(commandLine, showState, process)) return e;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

Error runProgram(const std::string& commandLine, int& exitCode) {
    exitCode = -1;
    PROCESS_INFORMATION process{};
    if (Error e = create(commandLine, -1, process)) return e;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    const bool ok = GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    if (!ok) return lastError();
    exitCode = static_cast<int>(code);
    return {};
}

unsigned getSystemDirectory(char* buffer, unsigned size) { return GetSystemDirectoryA(buffer, size); }

unsigned getSystemWow64Directory(char* buffer, unsigned size) { return GetSystemWow64DirectoryA(buffer, size); }

std::string commandLineProgram(const std::string& path) { return path; }

std::string executablePath() {
    char buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

std::string programName() {
    std::string name = executablePath();
    name = name.substr(name.find_last_of("\\/") + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::vector<std::string> programArguments(int argc, char* argv[]) {
    // The narrow argv holds only what the ANSI code page can; the wide command line holds the
    // names as they are. When the counts differ a framework took options out of argv, and
    // the narrow words are all that tells which ones are left.
    std::vector<std::string> words;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide && count == argc) {
        for (int i = 1; i < count; ++i) words.push_back(win32::toUtf8(wide[i]));
    } else {
        for (int i = 1; i < argc; ++i) words.push_back(ansiToUtf8(argv[i]));
    }
    if (wide) LocalFree(wide);
    return words;
}

int startupShowState() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

void showMessage(const std::string& caption, const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace platform
