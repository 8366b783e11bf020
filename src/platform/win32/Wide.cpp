#include "platform/win32/Wide.h"

#include "platform/Utf8.h"

#include <windows.h>

#include <cstdint>

namespace platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

bool toWide(std::string_view utf8, std::wstring& wide) {
    wide.clear();
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = utf8::next(utf8, i);
        if (cp == utf8::kInvalid) return false;
        append(wide, cp);
    }
    return true;
}

std::wstring toWideLossy(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = utf8::next(utf8, i);
        append(wide, cp == utf8::kInvalid ? kReplacement : cp);
    }
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

Error widePath(const std::string& path, std::wstring& wide) {
    // An embedded NUL would cut the path short at the API: another file than the one named.
    if (path.empty() || path.find('\0') != std::string::npos || !toWide(path, wide))
        return makeError(ErrBadFileName, path);
    return {};
}

Error lastError(const std::string& path) {
    const DWORD code = GetLastError();
    // A failure must never read as success, whatever the call left behind.
    return code == 0 ? makeError(ErrDeviceIO, path) : errorFromWin32(code, path);
}

}  // namespace platform::win32
