// Damaged tags: bytes of well-formed tags changed at random (fixed seed). The reader must
// neither crash nor read past the end of the file, whatever the sizes claim.
#include "ID3v2Bytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace id3test;
using testsupport::TempDir;

std::vector<std::string> wellFormedTags() {
    const std::string nul(1, '\0');
    const std::string utf16 = text(1, "\xFF\xFE" "A" + nul + "B" + nul + nul + nul + "C" + nul);
    const std::string comm = latin1("eng" + nul + "Comment");
    const std::string picture = "\xFF\xD8\xFF\xE0" + std::string(300, '\xFF');
    return {
        tag(2, 0, frame22("TT2", latin1("Two")) + frame22("COM", comm) + frame22("TCO", latin1("(17)Rock"))),
        tag(3, 0, frame23("TIT2", utf16) + frame23("APIC", picture) + frame23("COMM", comm) +
                      frame23("TRCK", latin1("3/12")) + std::string(40, '\0')),
        tag(3, 0x80, unsynchronised(frame23("TIT2", latin1("\xFF\xFF")) + frame23("APIC", picture))),
        tag(3, 0x40, bigEndian32(6) + std::string(6, '\0') + frame23("TPE1", text(2, std::string("\0A\0B", 4)))),
        tag(4, 0, frame24("TIT2", synchsafe32(4) + unsynchronised(latin1("\xFF\xE0\xFF")), 0x03) +
                      frame24("TCON", text(3, "17" + nul + "Free")) + frame24("TDRC", latin1("2004-05"))),
        tag(4, 0x40, synchsafe32(6) + "\x01" + nul + frame24("TALB", latin1("Album"), 0x40)),
    };
}

TEST(ID3v2Fuzz, DamagedTagsAreReadSafely) {
    TempDir dir;
    std::mt19937 random(20240614);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::uint8_t telling[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xE0};
    int found = 0;
    for (const std::string& base : wellFormedTags()) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes = base;
            switch (below(3)) {
            case 0:  // a few bytes changed, often to values that matter to the format
                for (std::size_t n = 1 + below(6); n > 0; --n)
                    bytes[below(bytes.size())] =
                        static_cast<char>(below(2) ? telling[below(sizeof telling)] : below(256));
                break;
            case 1: {  // a size that lies
                const std::size_t at = 6 + below(bytes.size() - 9);
                const std::uint32_t value = below(2) ? static_cast<std::uint32_t>(random()) : below(4096);
                bytes.replace(at, 4, bigEndian32(value));
                break;
            }
            default:  // cut short
                bytes.resize(below(bytes.size()));
            }
            if (below(2)) bytes += std::string(below(600), '\x55');  // sometimes audio follows
            dir.write("damaged.mp3", bytes);
            id3::ID3v2Reading reading;
            const id3::ID3v2Fields fields = readID3v2(dir.file("damaged.mp3"), reading);
            ASSERT_LE(reading.furthest, bytes.size()) << "base " << base.substr(0, 4) << " round " << round;
            found += fields.found;
        }
    }
    // Most damage leaves the header alone: the frames were really looked at.
    EXPECT_GT(found, 1200);
}

}  // namespace
