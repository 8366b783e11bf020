// ID3v2 tags built byte by byte: the versions' layouts, the format flags, damaged tags.
#include "ID3v2Bytes.h"
#include "TagFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace id3test;
using testsupport::TempDir;

struct ReaderCase {
    const char* name;
    std::string tag;       // the file's first bytes; audio follows
    std::string expected;  // as printed()
    bool fileEndsThere = false;  // else audio follows
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

std::string fields(const std::string& title, const std::string& artist = "", const std::string& album = "",
                   const std::string& comment = "", const std::string& genre = "", const std::string& track = "",
                   const std::string& year = "") {
    return "title=" + title + "\nartist=" + artist + "\nalbum=" + album + "\ncomment=" + comment +
           "\ngenre=" + genre + "\ntrack=" + track + "\nyear=" + year + "\n";
}

const std::string kNul(1, '\0');
std::string utf16BE(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += kNul + c;
    return out;
}
std::string comm(const std::string& description, const std::string& textBytes, char encoding = 0) {
    return std::string(1, encoding) + "eng" + description + (encoding == 1 || encoding == 2 ? kNul + kNul : kNul) +
           textBytes;
}

// The 2.3 body used by several cases: every field once.
std::string body23() {
    return frame23("TIT2", latin1("Title")) + frame23("TPE1", latin1("Artist")) + frame23("TALB", latin1("Album")) +
           frame23("COMM", comm("", "Comment")) + frame23("TCON", latin1("(17)")) + frame23("TRCK", latin1("3/12")) +
           frame23("TYER", latin1("1999"));
}
const std::string kAll = fields("Title", "Artist", "Album", "Comment", "Rock", "03", "1999");

class ID3v2ReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ID3v2ReaderTest, ReadsTheFields) {
    TempDir dir;
    const std::string content = GetParam().tag + (GetParam().fileEndsThere ? "" : audio("mpeg", 2000));
    dir.write("song.mp3", content);
    id3::ID3v2Reading reading;
    EXPECT_EQ(printed(readID3v2(dir.file("song.mp3"), reading)), GetParam().expected);
    EXPECT_LE(reading.furthest, content.size());
}

const std::string kPicture = "\xFF\xD8\xFF\xE0" + std::string(3000, '\xFF') + std::string(2000, '\0');

INSTANTIATE_TEST_SUITE_P(
    Tags, ID3v2ReaderTest,
    testing::Values(
        ReaderCase{"V23", tag(3, 0, body23()), kAll},
        ReaderCase{"V22ThreeLetterFrames",
                   tag(2, 0, frame22("TT2", latin1("Two")) + frame22("TP1", latin1("Old")) +
                                 frame22("TAL", latin1("Album")) + frame22("COM", comm("", "Note")) +
                                 frame22("TCO", latin1("(8)")) + frame22("TRK", latin1("7/9")) +
                                 frame22("TYE", latin1("1998"))),
                   fields("Two", "Old", "Album", "Note", "Jazz", "07", "1998")},
        ReaderCase{"V24SynchsafeSizes",
                   tag(4, 0, frame24("APIC", kPicture) + frame24("TIT2", text(3, "Gr\xC3\xBC\xC3\x9F" "e")) +
                                 frame24("TDRC", latin1("2004-05-06T10:20"))),
                   fields("Gr\xC3\xBC\xC3\x9F" "e", "", "", "", "", "", "2004")},
        ReaderCase{"V24PlainSizesOfOtherWriters",
                   // 200 has its high bit set; 300 does not, but read as synchsafe it lands nowhere.
                   tag(4, 0, "TXXX" + bigEndian32(200) + kNul + kNul + latin1(std::string(199, 'x')) + "COMM" +
                                 bigEndian32(300) + kNul + kNul + latin1("eng" + std::string(296, 'y')) +
                                 frame24("TIT2", latin1("Plain"))),
                   fields("Plain")},
        ReaderCase{"V24PlainSizeLandingOnAZeroInAText",
                   // 301 read as synchsafe is 173: inside the title, on the high byte of its 87th character.
                   tag(4, 0, "TIT2" + bigEndian32(301) + kNul + kNul + text(2, utf16BE(std::string(150, 'A'))) +
                                 "TPE1" + bigEndian32(7) + kNul + kNul + latin1("Artist") + std::string(200, '\0')),
                   fields(std::string(150, 'A'), "Artist")},
        ReaderCase{"V24PlainSizeLandingOnZerosInAPicture",
                   // 4928 read as synchsafe is 2496: in the zeros of the picture.
                   tag(4, 0, "APIC" + bigEndian32(4928) + kNul + kNul + "\xFF\xD8\xFF\xE0" + std::string(996, '\xFF') +
                                 std::string(3928, '\0') + "TIT2" + bigEndian32(6) + kNul + kNul + latin1("After") +
                                 "TPE1" + bigEndian32(7) + kNul + kNul + latin1("Artist")),
                   fields("After", "Artist")},
        ReaderCase{"V23CompressedFrames",
                   tag(3, 0, frame23("TIT2", bigEndian32(15) + zlibbed(latin1("Squeezed Title")), '\x80') +
                                 frame23("TPE1", bigEndian32(8) + "\x05" + zlibbed(latin1("Grouped")), '\xA0')),
                   fields("Squeezed Title", "Grouped")},
        ReaderCase{"V24CompressedFrames",
                   tag(4, 0, frame24("TIT2", synchsafe32(12) + zlibbed(text(3, "Squeezed \xC3\xA9")), 0x09) +
                                 frame24("TPE1", "\x05" + synchsafe32(5) + unsynchronised(zlibbed(latin1("\xFF\xFF\xE0\xFF"))),
                                         0x4B)),
                   fields("Squeezed \xC3\xA9", "\xC3\xBF\xC3\xBF\xC3\xA0\xC3\xBF")},
        ReaderCase{"V23RemixAndCover",
                   tag(3, 0, frame23("TCON", latin1("(RX)(CR)Live"))), fields("", "", "", "", "Remix, Cover, Live")},
        ReaderCase{"V23KeywordsOnlyInParentheses", tag(3, 0, frame23("TCON", latin1("CR"))),
                   fields("", "", "", "", "CR")},
        ReaderCase{"V24RemixAndCover", tag(4, 0, frame24("TCON", latin1("RX" + kNul + "CR"))),
                   fields("", "", "", "", "Remix, Cover")},
        ReaderCase{"V23ExtendedHeader",
                   tag(3, 0x40, bigEndian32(10) + "\x80" + kNul + bigEndian32(0) + "\x12\x34\x56\x78" + body23()),
                   kAll},
        ReaderCase{"V24ExtendedHeader",
                   tag(4, 0x40, synchsafe32(12) + "\x01\x20\x05" + kNul + synchsafe32(999) +
                                    frame24("TIT2", latin1("Extended"))),
                   fields("Extended")},
        ReaderCase{"V23UnsynchronisedAsAWhole",
                   tag(3, 0x80, unsynchronised(frame23("APIC", kPicture) + frame23("TIT2", latin1("\xFF\xFF\xE0")) +
                                               frame23("TPE1", text(1, "\xFF\xFE\xFF\x00" + kNul + kNul)))),
                   fields("\xC3\xBF\xC3\xBF\xC3\xA0", "\xC3\xBF")},
        ReaderCase{"V24FramesUnsynchronisedWithDataLength",
                   tag(4, 0, frame24("APIC", unsynchronised(kPicture), 0x02) +
                                 frame24("TIT2", synchsafe32(5) + unsynchronised(latin1("\xFF\xE0\xFF\xFF")), 0x03)),
                   fields("\xC3\xBF\xC3\xA0\xC3\xBF\xC3\xBF")},
        ReaderCase{"V24HeaderSaysAllFramesUnsynchronised",
                   tag(4, 0x80, frame24("TIT2", unsynchronised(latin1("\xFF\xE0X")))),
                   fields("\xC3\xBF\xC3\xA0X")},
        ReaderCase{"DataLengthCutsTrailingBytes",
                   tag(4, 0, frame24("TIT2", synchsafe32(4) + latin1("Cut") + "GARBAGE", 0x01)), fields("Cut")},
        ReaderCase{"CompressedAndEncryptedFramesSkipped",
                   tag(3, 0, frame23("TIT2", bigEndian32(40) + "x\x9C zlib", '\x80') +
                                 frame23("TPE1", "\x01" + latin1("secret"), 0x40) +
                                 frame23("TIT2", latin1("Second Title")) +
                                 frame23("TALB", "\x07" + latin1("Grouped"), 0x20)),
                   fields("Second Title", "", "Grouped")},
        ReaderCase{"V24CompressedEncryptedGrouped",
                   tag(4, 0, frame24("TIT2", synchsafe32(40) + "x\x9C zlib", 0x09) +
                                 frame24("TPE1", "\x01" + latin1("secret"), 0x04) +
                                 frame24("TALB", "\x07" + latin1("Grouped"), 0x40) + frame24("TIT2", latin1("Plain"))),
                   fields("Plain", "", "Grouped")},
        ReaderCase{"Encodings",
                   tag(4, 0, frame24("TIT2", text(1, "\xFE\xFF" + std::string("\xD8\x3C\xDF\xB5", 4) + kNul + kNul +
                                                         std::string("\x00\x41", 2) + kNul + kNul + "\xFF\xFE" + "B" + kNul)) +
                                 frame24("TPE1", text(2, std::string("\x00\xE9\xDC\x00", 4))) +
                                 frame24("TALB", text(3, "ok\xC3(bad")) +
                                 frame24("COMM", comm("", "\xFF\xFE" "c" + kNul + kNul + kNul + "junk", 1))),
                   // UTF-16 without its own mark takes the order of the value before it;
                   // a lone surrogate and broken UTF-8 become U+FFFD.
                   fields("\xF0\x9F\x8E\xB5, A, B", "\xC3\xA9\xEF\xBF\xBD", "ok\xEF\xBF\xBD(bad", "c")},
        ReaderCase{"SeveralValuesAndComments",
                   tag(4, 0, frame24("TIT2", latin1("One" + kNul + kNul + "Two" + kNul)) +
                                 frame24("COMM", comm("iTunNORM", " 0000 0000")) +
                                 frame24("COMM", comm("", "Plain comment")) + frame24("COMM", comm("", "Later")) +
                                 frame24("TPE1", latin1("First")) + frame24("TPE1", latin1("Second frame"))),
                   fields("One, Two", "First", "", "Plain comment")},
        ReaderCase{"GenreForms",
                   tag(4, 0, frame24("TCON", latin1("(17)(31)Trance" + kNul + "8" + kNul + "((Paren)" + kNul +
                                                    "(200)" + kNul + "255" + kNul + "Rock"))),
                   fields("", "", "", "", "Rock, Trance, Jazz, (Paren), (200), 255")},
        ReaderCase{"YearFromTheRecordingTimeFirst",
                   tag(3, 0, frame23("TYER", latin1("1990")) + frame23("TDRC", latin1("2001-02")) +
                                 frame23("TIT2", latin1("Y"))),
                   fields("Y", "", "", "", "", "", "2001")},
        ReaderCase{"PaddingEndsTheFrames",
                   tag(3, 0, frame23("TIT2", latin1("Before")) + std::string(100, '\0') +
                                 frame23("TPE1", latin1("After"))),
                   fields("Before")},
        ReaderCase{"TruncatedFile", tag(3, 0, body23()).substr(0, 10 + 11 + 6 + 11 + 4), fields("Title"), true},
        ReaderCase{"TagLongerThanTheFile",
                   "ID3\x03" + kNul + kNul + synchsafe32(50000) + frame23("TIT2", latin1("Long")) +
                       frame23("TPE1", latin1("Cut off here")).substr(0, 14),
                   fields("Long"), true},
        ReaderCase{"FrameLongerThanTheTag",
                   tag(3, 0, frame23("TIT2", latin1("Kept")) + "TPE1" + bigEndian32(0x7FFFFFF0) + kNul + kNul + "x"),
                   fields("Kept")},
        ReaderCase{"ExtendedHeaderLongerThanTheTag", tag(4, 0x40, synchsafe32(5000) + frame24("TIT2", latin1("No"))),
                   fields("")},
        ReaderCase{"GarbageEndsTheFrames",
                   tag(3, 0, frame23("TIT2", latin1("Good")) + "t!t2" + bigEndian32(2) + kNul + kNul + "xx" +
                                 frame23("TPE1", latin1("Unseen"))),
                   fields("Good")},
        ReaderCase{"V22CompressedTagIsEmpty", tag(2, 0x40, frame22("TT2", latin1("Zip"))), fields("")},
        ReaderCase{"UnknownVersion", tag(5, 0, frame24("TIT2", latin1("Five"))), ""},
        ReaderCase{"BadSizeByte",
                   "ID3\x03" + kNul + kNul + std::string("\x00\x00\x80\x10", 4) + frame23("TIT2", latin1("X")), ""},
        ReaderCase{"NoTag", "TIT2 is not a header", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct TrackCase {
    const char* text;
    const char* shown;
};

TEST(ID3v2TrackText, NumberBeforeTheSlashWithTwoDigits) {
    const TrackCase cases[] = {{"3/12", "03"}, {"12", "12"}, {"007", "07"}, {" 4 ", "04"}, {"123/200", "123"},
                               {"0", "00"},    {"/5", ""},   {"x1", ""},    {"", ""},     {"9a", "09"}};
    for (const auto& c : cases) EXPECT_EQ(id3::TrackText(c.text), c.shown) << c.text;
}

// A picture is passed by seeking: a 5 MB one costs what a small one costs.
TEST(ID3v2Reading, LargeFramesAreNotRead) {
    TempDir dir;
    const std::string texts = frame24("TIT2", latin1("Cover")) + frame24("TPE1", latin1("Artist"));
    const std::string after = frame24("TALB", latin1("After the picture"));
    dir.write("small.mp3", tag(4, 0, texts + frame24("APIC", std::string(3000, 'p')) + after) + audio("s", 5000));
    dir.write("large.mp3", tag(4, 0, texts + frame24("APIC", std::string(5 << 20, 'p')) + after) + audio("l", 5000));
    id3::ID3v2Reading small, large;
    const std::string expected = fields("Cover", "Artist", "After the picture");
    EXPECT_EQ(printed(readID3v2(dir.file("small.mp3"), small)), expected);
    EXPECT_EQ(printed(readID3v2(dir.file("large.mp3"), large)), expected);
    EXPECT_LE(small.bytesRead, 8192u);
    EXPECT_LE(large.bytesRead, 8192u);
}

}  // namespace
