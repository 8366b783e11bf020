#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/win32/FileStatus.h"
#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

Handle openForQuery(const std::wstring& wide) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return Handle(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

Error fileStatus(const std::string& path, FileStatus& status) {
    if (Error e = injectedFault(Operation::Identity, path)) return e;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    return win32::statusOf(wide, path, status);
}

Error win32::statusOf(const std::wstring& wide, const std::string& path, FileStatus& status) {
    const Handle h = openForQuery(wide);
    if (!h) return win32::lastError(path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) return win32::lastError(path);
    status.id.device = info.dwVolumeSerialNumber;
    status.id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    status.modified = static_cast<std::int64_t>(ticks) * 100;  // FILETIME counts 100 ns
    // NTFS file numbers carry a sequence number of their own, so a number given again is
    // another number; and Wine makes its creation times up from other times, so none is kept.
    status.created = 0;
    // FAT keeps no change time and gives 0.
    FILE_BASIC_INFO basic;
    status.changed = GetFileInformationByHandleEx(h.get(), FileBasicInfo, &basic, sizeof basic)
                         ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart) * 100
                         : 0;
    return {};
}

std::int64_t fileTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<std::int64_t>(ticks) * 100;
}

bool keepsFileIdentity(const std::string& path) {
    std::wstring wide;
    if (win32::widePath(path, wide)) return true;
    const Handle h = openForQuery(wide);
    wchar_t system[MAX_PATH + 1] = {};
    if (!h || !GetVolumeInformationByHandleW(h.get(), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return true;
    // FAT numbers a file by the place of its directory entry, which a rename moves.
    const std::wstring name = system;
    return name.rfind(L"FAT", 0) != 0 && name != L"exFAT";
}

}  // namespace platform
