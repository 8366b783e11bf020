#include "platform/Files.h"

#include "platform/FaultHook.h"
#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {

namespace {
// The four attributes the program knows; the rest (directory, compressed...) are not its.
constexpr DWORD kKnown = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
static_assert(AttrReadOnly == FILE_ATTRIBUTE_READONLY && AttrHidden == FILE_ATTRIBUTE_HIDDEN &&
              AttrSystem == FILE_ATTRIBUTE_SYSTEM && AttrArchive == FILE_ATTRIBUTE_ARCHIVE);
}  // namespace

Error getAttributes(const std::string& path, std::uint16_t& attributes) {
    if (Error e = injectedFault(Operation::GetAttributes, path)) return e;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    const DWORD value = GetFileAttributesW(wide.c_str());
    if (value == INVALID_FILE_ATTRIBUTES) return win32::lastError(path);
    attributes = static_cast<std::uint16_t>(value & kKnown);
    return {};
}

Error setAttributes(const std::string& path, std::uint16_t attributes) {
    if (Error e = injectedFault(Operation::SetAttributes, path)) return e;
    std::wstring wide;
    if (Error e = win32::widePath(path, wide)) return e;
    // Exactly the value given: every attribute not in it is cleared. Windows spells "none"
    // FILE_ATTRIBUTE_NORMAL.
    const DWORD value = attributes & kKnown;
    // Read-only last: Wine keeps hidden and system in an extended attribute of the file,
    // which only root may write once the file is read-only.
    const DWORD first = value & ~FILE_ATTRIBUTE_READONLY;
    if (first != value && !SetFileAttributesW(wide.c_str(), first ? first : FILE_ATTRIBUTE_NORMAL))
        return win32::lastError(path);
    if (!SetFileAttributesW(wide.c_str(), value ? value : FILE_ATTRIBUTE_NORMAL)) return win32::lastError(path);
    return {};
}

}  // namespace platform
