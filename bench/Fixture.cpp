#include "Fixture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace bench {
namespace {

namespace fs = std::filesystem;

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo, no CRC, no padding:
// 144 * 128000 / 44100 = 417 bytes per frame. 32 bytes of side information follow the
// header; all zero means no main data, so whatever comes after is ancillary bytes.
constexpr std::array<std::uint8_t, 4> kFrameHeader{0xFF, 0xFB, 0x90, 0x64};
constexpr std::size_t kFrameSize = 417;
constexpr std::size_t kSideInfo = 32;

const char* const kArtists[] = {
    "Mira Solen",   "The Lanterns", "Oskar Vale",     "Juno Ferris",  "Tidewater",  "Ana Brel",
    "Copper Fields", "Lio & Mar",   "Northbound",     "Sela Quist",   "Dr. Hollow", "Weiss Kids",
    "Paloma Reyes", "Static Bloom", "Harbour Lights", "Evi Tamm",
};
const char* const kTitles[] = {
    "Glass River", "Late Trains", "Small Hours", "Paper Moon",  "Red Kite",   "Salt",
    "Undertow",    "Blue Hour",   "Last Ferry",  "Slow Motion", "Quiet Room", "North Star",
};

std::uint32_t nextRandom(std::uint32_t& state) {
    // xorshift32: cheap, and a different seed per file gives different audio bytes.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void putField(std::string& tag, std::size_t at, std::size_t width, const std::string& text, char pad) {
    for (std::size_t i = 0; i < width; ++i) tag[at + i] = i < text.size() ? text[i] : pad;
}

std::string tagFor(int index) {
    std::string tag(128, '\0');
    // A quarter of the tags are NUL-padded as many taggers write them, the rest blank-padded.
    const char pad = (index / 2) % 4 == 0 ? '\0' : ' ';
    tag.replace(0, 3, "TAG");
    putField(tag, 3, 30, std::string(kTitles[index % 12]) + " " + std::to_string(index), pad);
    putField(tag, 33, 30, kArtists[(index / 2) % 16], pad);
    putField(tag, 63, 30, "Album " + std::to_string(index / 10), pad);
    putField(tag, 93, 4, std::to_string(1970 + index % 50), pad);
    putField(tag, 97, 30, "bench file " + std::to_string(index), pad);
    tag[127] = static_cast<char>((index * 7) % 115);
    return tag;
}

std::string synchsafe(std::size_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// A 2.4 frame; text frames are Latin-1.
std::string frame(const char* id, const std::string& data) { return id + synchsafe(data.size()) + '\0' + '\0' + data; }
std::string textFrame(const char* id, const std::string& text) { return frame(id, '\0' + text); }

std::string v2Artist(int index) { return std::string(kArtists[index % 16]) + " with the Night Orchestra"; }

std::string id3v2For(int index) {
    const std::string texts = textFrame("TIT2", std::string(kTitles[index % 12]) + " (extended) " +
                                                    std::to_string(index)) +
                              textFrame("TPE1", v2Artist(index)) +
                              textFrame("TALB", "Album " + std::to_string(index / 10)) +
                              textFrame("TRCK", std::to_string(index % 20 + 1) + "/20");
    std::string picture = std::string("\0image/jpeg\0\x03\0", 14) + "\xFF\xD8\xFF\xE0";
    picture.resize(kPictureSize, '\0');
    const std::string apic = frame("APIC", picture);
    const std::string body = (index % 2 ? apic + texts : texts + apic) + std::string(1024, '\0');  // padding
    return "ID3\x04" + std::string(2, '\0') + synchsafe(body.size()) + body;
}

// Blocks of zeros are skipped rather than written, so that they become holes.
bool writeSparse(const fs::path& path, const std::string& content) {
    constexpr std::size_t kBlock = 4096;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t at = 0; at < content.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, content.size() - at);
        const bool zeros = n == kBlock && at + n < content.size() &&
                           content.find_first_not_of('\0', at) >= at + n;
        if (zeros) out.seekp(static_cast<std::streamoff>(at + n));
        else out.write(content.data() + at, static_cast<std::streamsize>(n));
    }
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string FixtureArtist(int index, Tags tags) {
    if (tags == Tags::ID3v2Picture) return v2Artist(index);
    return index % 2 == 0 ? kArtists[(index / 2) % 16] : "";
}

std::string FixtureName(int index) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d ", index);
    return std::string(number) + kArtists[(index / 2) % 16] + " - " + kTitles[index % 12] + ".mp3";
}

std::string FixtureContent(int index, bool& tagged, Tags tags) {
    const int frames = 2 + index % 3;
    std::string bytes = tags == Tags::ID3v2Picture ? id3v2For(index) : std::string();
    bytes.reserve(bytes.size() + kFrameSize * 4 + 128);
    std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(index + 1) * 2654435761u;
    if (state == 0) state = 1;
    for (int f = 0; f < frames; ++f) {
        bytes.append(reinterpret_cast<const char*>(kFrameHeader.data()), kFrameHeader.size());
        bytes.append(kSideInfo, '\0');
        for (std::size_t i = kFrameHeader.size() + kSideInfo; i < kFrameSize; ++i)
            bytes.push_back(static_cast<char>(nextRandom(state) & 0xff));
    }
    // Untagged audio must not end in something that looks like a tag.
    if (bytes.compare(bytes.size() - 128, 3, "TAG") == 0) bytes[bytes.size() - 128] = 'X';
    tagged = index % 2 == 0;
    if (tagged) bytes += tagFor(index);
    return bytes;
}

bool MakeFixture(const fs::path& dir, int count, std::vector<FixtureFile>& files, std::string& error,
                 Tags tags) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    files.clear();
    files.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        FixtureFile f;
        f.name = FixtureName(i);
        const std::string content = FixtureContent(i, f.tagged, tags);
        f.size = content.size();
        if (!writeSparse(dir / f.name, content)) {
            error = "cannot write " + (dir / f.name).string();
            return false;
        }
        files.push_back(std::move(f));
    }
    return true;
}

}  // namespace bench
