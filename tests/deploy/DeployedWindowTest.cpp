// The program as it is installed: started from its folder with nothing else to load from
// (no Qt or MinGW folder on PATH), it shows its window, has loaded every DLL of its folder and
// none from anywhere but its folder and the system's. BRINDLEMOXEL_DEPLOYED names the folder.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

std::wstring lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

std::wstring full(const fs::path& p) { return lower(fs::weakly_canonical(p).wstring()); }

struct Found {
    DWORD process;
    HWND window = nullptr;
};

BOOL CALLBACK findWindow(HWND window, LPARAM param) {
    auto* found = reinterpret_cast<Found*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    if (process == found->process && IsWindowVisible(window) && std::wstring(title) == L"Brindlemoxel - Version: 2.0") {
        found->window = window;
        return FALSE;
    }
    return TRUE;
}

// What the windows of a process are, for a failure's message.
std::string windowsOf(DWORD process) {
    struct List {
        DWORD process;
        std::string text;
    } list{process, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* l = reinterpret_cast<List*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != l->process) return TRUE;
            char title[128] = {};
            GetWindowTextA(window, title, 128);
            l->text += std::string("\"") + title + (IsWindowVisible(window) ? "\" visible; " : "\" hidden; ");
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&list));
    return list.text.empty() ? "none" : list.text;
}

// The DLLs a process has loaded, by full path.
std::set<std::wstring> loadedModules(HANDLE process) {
    std::set<std::wstring> modules;
    HMODULE handles[512];
    DWORD needed = 0;
    if (!EnumProcessModules(process, handles, sizeof handles, &needed)) return modules;
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH];
        if (GetModuleFileNameExW(process, handles[i], name, MAX_PATH)) modules.insert(full(name));
    }
    return modules;
}

}  // namespace

TEST(DeployedWindow, StartsFromItsFolderAloneAndLoadsExactlyItsDlls) {
    const char* given = std::getenv("BRINDLEMOXEL_DEPLOYED");
    ASSERT_TRUE(given && *given) << "BRINDLEMOXEL_DEPLOYED names the folder of the installed program";
    const fs::path folder = fs::path(given);
    const fs::path program = folder / "Brindlemoxel.exe";
    ASSERT_TRUE(fs::exists(program)) << program;
    // What Explorer, the taskbar and the uninstall entry show.
    EXPECT_GE(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u)
        << "no icon in the program (rsvg-convert and ImageMagick's convert draw it at build time)";

    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // Ours, with the system's folders alone on PATH: what the program needs beyond them must
    // lie beside it.
    std::wstring environment;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* v = block; *v; v += wcslen(v) + 1) {
        const std::wstring name = lower(std::wstring(v).substr(0, std::wstring(v).find(L'=')));
        if (name != L"path" && name.rfind(L"qt_", 0) != 0) environment += std::wstring(v) + L'\0';
    }
    FreeEnvironmentStringsW(block);
    environment += L"PATH=" + std::wstring(system) + L";" + windows + L'\0';
    std::wstring command = L"\"" + program.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                               environment.data(), folder.c_str(), &startup, &started))
        << GetLastError();
    CloseHandle(started.hThread);
    // However the checks end, the program does not outlive the test.
    const std::shared_ptr<void> end(nullptr, [&](void*) {
        if (WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(started.hProcess, 1);
        CloseHandle(started.hProcess);
    });

    Found found{started.dwProcessId};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!found.window && std::chrono::steady_clock::now() < until &&
           WaitForSingleObject(started.hProcess, 200) == WAIT_TIMEOUT)
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found.window, nullptr) << "no window appeared; the process "
                                     << (WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT ? "runs" : "ended")
                                     << ", its windows: " << windowsOf(started.dwProcessId);

    const std::set<std::wstring> loaded = loadedModules(started.hProcess);
    const std::wstring own = full(folder) + L"\\";
    const std::wstring sys = lower(system), win = lower(windows) + L"\\";
    std::set<std::wstring> ownLoaded;
    for (const std::wstring& m : loaded) {
        if (m.rfind(own, 0) == 0)
            ownLoaded.insert(m);
        else
            EXPECT_EQ(m.rfind(win, 0), 0u) << "loaded from elsewhere: " << fs::path(m).string();
    }
    std::set<std::wstring> deployed;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (lower(e.path().extension().wstring()) == L".dll") deployed.insert(full(e.path()));
    ownLoaded.erase(full(program));
    EXPECT_EQ(ownLoaded, deployed) << "every DLL beside the program is loaded, and only those";

    // It ends when its window is closed, as by the frame's close button.
    PostMessageW(found.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(started.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(started.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

#endif  // _WIN32
