#pragma once
// ID3v2 tags built byte by byte, for the cases no tool writes on purpose, and their reading.
#include "id3/ID3v2Tag.h"

#include <cstdint>
#include <string>
#include <zlib.h>

namespace id3test {

// The fields one per line, as the corpus test's TagLib reader prints them; empty for no tag.
inline std::string printed(const id3::ID3v2Fields& f) {
    if (!f.found) return "";
    return "title=" + f.Title + "\nartist=" + f.Artist + "\nalbum=" + f.Album + "\ncomment=" + f.Comment +
           "\ngenre=" + f.Genre + "\ntrack=" + f.Track + "\nyear=" + f.Year + "\n";
}

inline id3::ID3v2Fields readID3v2(const std::string& path, id3::ID3v2Reading& reading) {
    platform::File file;
    std::uint64_t length = 0;
    if (file.open(path, platform::File::Mode::Read) || file.length(length)) return {};
    return id3::ReadID3v2(file, length, &reading);
}

inline std::string bigEndian32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

inline std::string synchsafe32(std::uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// Frame data of a text frame: the encoding byte, then the bytes as given.
inline std::string text(char encoding, const std::string& bytes) { return std::string(1, encoding) + bytes; }
inline std::string latin1(const std::string& bytes) { return text(0, bytes); }

inline std::string frame22(const std::string& id, const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    return id + bigEndian32(n).substr(1) + data;
}
inline std::string frame23(const std::string& id, const std::string& data, char formatFlags = 0) {
    return id + bigEndian32(static_cast<std::uint32_t>(data.size())) + std::string(1, '\0') +
           std::string(1, formatFlags) + data;
}
inline std::string frame24(const std::string& id, const std::string& data, char formatFlags = 0) {
    return id + synchsafe32(static_cast<std::uint32_t>(data.size())) + std::string(1, '\0') +
           std::string(1, formatFlags) + data;
}

// Header of the given version and flags, then the body; the size is the body's.
inline std::string tag(int version, std::uint8_t flags, const std::string& body) {
    return "ID3" + std::string(1, static_cast<char>(version)) + std::string(1, '\0') +
           std::string(1, static_cast<char>(flags)) + synchsafe32(static_cast<std::uint32_t>(body.size())) + body;
}

// The bytes as a zlib stream, as compressed frames hold them.
inline std::string zlibbed(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

// Unsynchronisation as writers apply it: a 00 after every FF that precedes 00 or E0..FF.
inline std::string unsynchronised(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        const auto next = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0u;
        if (static_cast<unsigned char>(data[i]) == 0xFF && (next == 0 || next >= 0xE0)) out += '\0';
    }
    return out;
}

}  // namespace id3test
