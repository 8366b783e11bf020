#include "engine/NewName.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace engine {

void AppendNumberText(std::string& name, std::int16_t number) {
    char text[8] = {' '};
    char* end = std::to_chars(text + 1, text + sizeof text, number).ptr;
    const char* begin = number >= 0 ? text : text + 1;
    name.append(begin, static_cast<std::size_t>(end - begin));
}

std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& with) {
    if (find.empty()) return text;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + find.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string CutName(const std::string& name, std::size_t maxCharacters) {
    if (platform::nameLength(name) <= maxCharacters) return name;
    std::size_t end = platform::namePrefix(name, maxCharacters);
    // Step back over continuation bytes so that a character is never split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || (name[0] == '.' && (name.size() == 1 || (name.size() == 2 && name[1] == '.')))) return false;
    // One look-up per byte: every new name of a run passes here.
    static const std::array<bool, 256> refused = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
        table[0x7F] = true;
        for (const char* c = "\\/:*?\"<>|"; *c; ++c) table[static_cast<unsigned char>(*c)] = true;
        return table;
    }();
    return std::none_of(name.begin(), name.end(), [](char c) { return refused[static_cast<unsigned char>(c)]; });
}

std::string FitForFileName(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '/' || c == '\\') out += '-';
        else if (c == ':') out += i + 1 < text.size() && text[i + 1] == ' ' ? " -" : "-";
        else if (c >= 0x20 && c != 0x7F && std::strchr("?*\"<>|", c) == nullptr) out += static_cast<char>(c);
    }
    // Trimmed after the mapping: the characters left out may have stood beside the blanks.
    out.erase(out.find_last_not_of(' ') + 1);
    out.erase(0, out.find_first_not_of(' '));
    return out;
}

}  // namespace engine
