#include "platform/CodePage.h"

#include "platform/Utf8.h"
#include "platform/win32/Wide.h"

#include <windows.h>

namespace platform {
namespace {

std::wstring fromAnsi(std::string_view ansi) {
    if (ansi.empty()) return {};
    const int size = static_cast<int>(ansi.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), n);
    return wide;
}

// The ANSI bytes of a text; false when a character has no byte of its own there (a best-fit
// look-alike or the default character would stand in for it).
bool toAnsi(const std::wstring& wide, std::string& ansi) {
    ansi.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    // A UTF-8 system code page holds every character and takes neither flag nor default.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, used);
    if (n <= 0) return false;
    ansi.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, ansi.data(), n, nullptr, used);
    return !usedDefault;
}

// One unit per character: a character beyond the 16-bit range (a surrogate pair), which no
// single-byte code page holds, becomes one U+FFFD, so it gives one '?' and not two.
std::wstring oneUnitPerCharacter(std::wstring wide) {
    std::wstring out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            out += L'\xFFFD';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) { return win32::toUtf8(fromAnsi(ansi)); }

std::string utf8ToAnsi(std::string_view utf8) {
    const bool utf8Page = GetACP() == CP_UTF8;
    std::wstring wide = win32::toWideLossy(utf8);
    if (!utf8Page) wide = oneUnitPerCharacter(std::move(wide));
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // No best fit: a character the code page lacks becomes '?', never a look-alike letter.
    const DWORD flags = utf8Page ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = utf8Page ? nullptr : "?";
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, fallback, nullptr);
    if (n <= 0) return std::string(wide.size(), '?');
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, out.data(), n, fallback, nullptr);
    return out;
}

// Undo finds the file again by the logged text, so a name must come back exactly: a name
// the code page cannot hold is refused, and the engine leaves that file alone.
bool fileNameToLog(const std::string& name, std::string& logText) {
    std::wstring wide;
    if (!win32::toWide(name, wide)) return false;
    std::string ansi;
    if (!toAnsi(wide, ansi) || fromAnsi(ansi) != wide) return false;
    logText = std::move(ansi);
    return true;
}

bool fileNameLogForm(const std::string& name, std::string& converted, std::string_view& logText) {
    if (!fileNameToLog(name, converted)) return false;
    logText = converted;
    return true;
}

std::string fileNameFromLog(const std::string& logText) { return win32::toUtf8(fromAnsi(logText)); }
void appendFileNameFromLog(const std::string& logText, std::string& to) { to.append(fileNameFromLog(logText)); }

bool logKeepsEveryName() { return false; }

// Every character is one of the ANSI form (a character it lacks would be one '?').
std::size_t nameLength(const std::string& name) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size(); ++count) utf8::next(name, i);
    return count;
}

std::size_t namePrefix(const std::string& name, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < characters && i < name.size(); ++n) utf8::next(name, i);
    return i;
}

}  // namespace platform
