#include "platform/CodePage.h"

#include <algorithm>

#include "platform/Utf8.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to their C1 code points, as Windows itself converts
// them, so every byte survives a round trip and both builds give the same names.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

char ansiByte(char32_t cp) {
    if (cp == utf8::kInvalid) return '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp) return static_cast<char>(0x80 + k);
    return '?';
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) {
    // Most tag text is plain ASCII, the same in both.
    if (isAscii(ansi)) return std::string(ansi);
    std::string out;
    out.reserve(ansi.size() * 2);
    for (const char ch : ansi) {
        const auto b = static_cast<std::uint8_t>(ch);
        utf8::append(out, b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string utf8ToAnsi(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) out += ansiByte(utf8::next(utf8, i));
    return out;
}

// POSIX names are bytes; the log keeps them as they are.
bool fileNameToLog(const std::string& name, std::string& logText) {
    logText = name;
    return true;
}

bool fileNameLogForm(const std::string& name, std::string&, std::string_view& logText) {
    logText = name;
    return true;
}

std::string fileNameFromLog(const std::string& logText) { return logText; }
void appendFileNameFromLog(const std::string& logText, std::string& to) { to.append(logText); }

bool logKeepsEveryName() { return true; }

std::size_t nameLength(const std::string& name) { return name.size(); }

std::size_t namePrefix(const std::string& name, std::size_t characters) {
    return characters < name.size() ? characters : name.size();
}

}  // namespace platform
