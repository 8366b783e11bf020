#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {

namespace {
// The four attributes the program knows; the rest (directory, compressed...) are not its.
constexpr DWORD kKnown = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
static_assert(AttrReadOnly == FILE_ATTRIBUTE_READONLY && AttrHidden == FILE_ATTRIBUTE_HIDDEN &&
              AttrSystem == FILE_ATTRIBUTE_SYSTEM && AttrArchive == FILE_ATTRIBUTE_ARCHIVE);
}  // namespace

// Windows keeps the attributes of every file: there is no file without them to go back to.
Error getAttributes(const std::string& path, std::uint16_t& attributes, bool* stored) {
    if (Error e = injectedFault(Operation::GetAttributes, path)) return e;
    if (stored) *stored = true;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    const DWORD value = GetFileAttributesW(wide.c_str());
    if (value == INVALID_FILE_ATTRIBUTES) return win32::lastError(path);
    attributes = static_cast<std::uint16_t>(value & kKnown);
    return {};
}

namespace {

// Exactly the value given: every attribute not in it is cleared. Windows spells "none"
// FILE_ATTRIBUTE_NORMAL. Read-only last: Wine keeps hidden and system in an extended
// attribute of the file, which only root may write once the file is read-only.
template <typename Set>
bool setInTwoSteps(std::uint16_t attributes, Set&& set) {
    const DWORD value = attributes & kKnown;
    const DWORD first = value & ~FILE_ATTRIBUTE_READONLY;
    if (first != value && !set(first ? first : FILE_ATTRIBUTE_NORMAL)) return false;
    return set(value ? value : FILE_ATTRIBUTE_NORMAL);
}

Error setByPath(const std::string& path, std::uint16_t attributes) {
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    if (!setInTwoSteps(attributes, [&](DWORD v) { return SetFileAttributesW(wide.c_str(), v) != FALSE; }))
        return win32::lastError(path);
    return {};
}

bool setByHandle(HANDLE h, std::uint16_t attributes) {
    return setInTwoSteps(attributes, [&](DWORD v) {
        FILE_BASIC_INFO info{};  // times of 0 stay as they are
        info.FileAttributes = v;
        return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != FALSE;
    });
}

}  // namespace

Error setAttributes(const std::string& path, std::uint16_t attributes, bool) {
    if (Error e = injectedFault(Operation::SetAttributes, path)) return e;
    return setByPath(path, attributes);
}

Error File::getAttributes(std::uint16_t& attributes, bool* stored) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (Error e = injectedFault(Operation::GetAttributes, path_)) return e;
    if (stored) *stored = true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) return win32::lastError(path_);
    attributes = static_cast<std::uint16_t>(info.dwFileAttributes & kKnown);
    attributes_ = attributes;
    return {};
}

Error File::setAttributes(std::uint16_t attributes, bool) {
    if (!isOpen()) return makeError(ErrBadFileName);
    if (attributes_ == attributes) return {};
    if (Error e = injectedFault(Operation::SetAttributes, path_)) return e;
    attributes_ = -1;
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    if (!setByHandle(h, attributes)) {
        // A handle opened for reading only may not change attributes: a second handle on the
        // same file may, never one by its path, which may lead elsewhere by now.
        if (GetLastError() != ERROR_ACCESS_DENIED) return win32::lastError(path_);
        const HANDLE again = ReOpenFile(h, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, 0);
        if (again == INVALID_HANDLE_VALUE) return win32::lastError(path_);
        const bool set = setByHandle(again, attributes);
        const Error e = set ? Error{} : win32::lastError(path_);
        CloseHandle(again);
        if (e) return e;
    }
    attributes_ = attributes;
    return {};
}

}  // namespace platform
