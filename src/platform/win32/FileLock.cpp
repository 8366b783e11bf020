#include "platform/FileLock.h"

#include "platform/FaultHook.h"
#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {

namespace {
// Windows locks byte ranges, and a locked range refuses reads and writes through every
// other handle. The range locked lies far past any record, so the log itself stays open to
// the program's own handles.
constexpr DWORD kFarOffsetHigh = 0x40000000;
}  // namespace

Error FileLock::acquire(const std::string& path) {
    release();
    if (Error e = injectedFault(Operation::Lock, path)) return e;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // A log that may only be read can still be locked.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win32::lastError(path);
    OVERLAPPED at{};
    at.OffsetHigh = kFarOffsetHigh;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD code = GetLastError();
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_SHARING_VIOLATION || code == ERROR_IO_PENDING) {
            CloseHandle(h);
            return makeError(ErrFileAlreadyOpen, path + " is in use by another instance");
        }
        // No locks on this volume: go on without.
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return {};
}

void FileLock::release() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing drops the lock
    handle_ = -1;
}

}  // namespace platform
