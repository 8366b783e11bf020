#include "platform/posix/DosAttrib.h"

#include <cstdio>

namespace platform::dosattrib {

namespace {

// Layout of the binary form, offsets from the start of the value. NDR aligns each integer
// to its size from the start of the buffer: after the NUL-terminated text comes the
// 16-bit version, the union's 16-bit level (equal to the version), and the info structure
// aligned to 4. The level does not follow the text at a fixed distance, so it is computed.
struct Binary {
    std::string_view hex;          // the text prefix, without its NUL
    std::uint16_t version = 0;
    std::size_t infoOffset = 0;
    std::size_t attribOffset = 0;  // of the 32-bit attribute word
    bool hasValidFlags = false;    // versions 3 and later carry a valid_flags word first
};

constexpr std::uint32_t kValidAttrib = 0x1;  // XATTR_DOSINFO_ATTRIB in valid_flags

std::size_t alignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

std::uint16_t le16(std::string_view v, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(v[at]) |
                                      static_cast<unsigned char>(v[at + 1]) << 8);
}
std::uint32_t le32(std::string_view v, std::size_t at) {
    return static_cast<std::uint32_t>(le16(v, at)) | static_cast<std::uint32_t>(le16(v, at + 2)) << 16;
}
void putLe16(std::string& v, std::size_t at, std::uint16_t x) {
    v[at] = static_cast<char>(x & 0xff);
    v[at + 1] = static_cast<char>(x >> 8);
}
void putLe32(std::string& v, std::size_t at, std::uint32_t x) {
    putLe16(v, at, static_cast<std::uint16_t>(x & 0xffff));
    putLe16(v, at + 2, static_cast<std::uint16_t>(x >> 16));
}

// "0x" and at least one hex digit, nothing else.
std::optional<std::uint32_t> parseHex(std::string_view text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text.substr(2)) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Fixed size of each version's info structure (version 2 ends in a name after these) and
// the position of its attribute word: version 1 starts with it, later ones put a flags
// word in front.
struct VersionLayout {
    std::size_t fixedSize;
    std::size_t attribAt;
    bool validFlags;
};
std::optional<VersionLayout> layoutOf(std::uint16_t version) {
    switch (version) {
    case 1: return VersionLayout{40, 0, false};  // attrib ea_size size alloc_size create change
    case 2: return VersionLayout{52, 4, false};  // flags attrib ea_size size alloc create change write name
    case 3: return VersionLayout{44, 4, true};   // valid attrib ea_size size alloc_size create change
    case 4: return VersionLayout{24, 4, true};   // valid attrib itime create
    case 5: return VersionLayout{16, 4, true};   // valid attrib create
    default: return std::nullopt;
    }
}

enum class Form { Text, Binary, Unknown };

Form classify(std::string_view value, std::uint32_t& attributes, Binary& binary) {
    const std::size_t nul = value.find('\0');
    if (nul == std::string_view::npos || nul + 1 >= value.size()) {
        // Text only: with its NUL (Samba) or without (some other writers).
        const auto hex = parseHex(value.substr(0, nul == std::string_view::npos ? value.size() : nul));
        if (!hex) return Form::Unknown;
        attributes = *hex;
        return Form::Text;
    }
    const std::size_t at = alignUp(nul + 1, 2);
    if (at + 4 > value.size()) return Form::Unknown;
    const std::uint16_t version = le16(value, at);
    if (le16(value, at + 2) != version) return Form::Unknown;
    const auto layout = layoutOf(version);
    if (!layout) return Form::Unknown;
    const std::size_t info = alignUp(at + 4, 4);
    if (info + layout->fixedSize > value.size()) return Form::Unknown;
    binary.hex = value.substr(0, nul);
    binary.version = version;
    binary.infoOffset = info;
    binary.attribOffset = info + layout->attribAt;
    binary.hasValidFlags = layout->validFlags;
    attributes = le32(value, binary.attribOffset);
    return Form::Binary;
}

std::string hexText(std::uint32_t attributes) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes));
    return text;
}

}  // namespace

std::optional<std::uint32_t> parse(std::string_view value) {
    std::uint32_t attributes = 0;
    Binary binary;
    if (classify(value, attributes, binary) == Form::Unknown) return std::nullopt;
    return attributes;
}

std::string textForm(std::uint32_t attributes) { return hexText(attributes) + '\0'; }

std::optional<std::string> withAttributes(std::string_view value, std::uint32_t mask, std::uint32_t bits) {
    std::uint32_t old = 0;
    Binary binary;
    const Form form = classify(value, old, binary);
    if (form == Form::Unknown) return std::nullopt;
    const std::uint32_t updated = (old & ~mask) | (bits & mask);
    // A value that already says so stays as its writer wrote it, to the byte.
    if (updated == old) return std::string(value);
    // The text form keeps its writer's ending, with the NUL or without, so that setting the
    // old bits again gives back the old value to the byte.
    if (form == Form::Text) return value.find('\0') == std::string_view::npos ? hexText(updated) : textForm(updated);

    std::string out(value);
    putLe32(out, binary.attribOffset, updated);
    if (binary.hasValidFlags) putLe32(out, binary.infoOffset, le32(out, binary.infoOffset) | kValidAttrib);
    // The text prefix is written again as Samba writes it, the value in hex, so that readers
    // of the text alone (Wine, old Samba) see no stale value; only the empty prefix that
    // Samba gives versions 4 and later stays empty. A prefix of another length moves
    // everything behind it.
    if (binary.hex.empty() && binary.version >= 4) return out;
    const std::string hex = hexText(updated);
    std::string laid = hex + '\0';
    laid.resize(alignUp(laid.size(), 2), '\0');
    const std::size_t versionAt = laid.size();
    laid.resize(versionAt + 4, '\0');
    putLe16(laid, versionAt, binary.version);
    putLe16(laid, versionAt + 2, binary.version);
    laid.resize(alignUp(laid.size(), 4), '\0');
    laid.append(out, binary.infoOffset, std::string::npos);
    return laid;
}

}  // namespace platform::dosattrib
