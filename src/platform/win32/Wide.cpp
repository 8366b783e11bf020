#include "platform/win32/Wide.h"

#include <windows.h>

#include <cstdint>

namespace platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

// One code point from text at i; advances i. An ill-formed sequence consumes its longest
// well-formed start (at least one byte) and gives kInvalid.
char32_t next(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    int more = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kInvalid;
    }
    for (int k = 0; k < more; ++k) {
        if (i >= text.size()) return kInvalid;
        const std::uint8_t c = byte(i);
        if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF)) return kInvalid;
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    return cp;
}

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
        const char32_t cp = next(utf8, i);
        if (cp == kInvalid) return false;
        append(wide, cp);
    }
    return true;
}

std::wstring toWideLossy(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = next(utf8, i);
        append(wide, cp == kInvalid ? kReplacement : cp);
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
