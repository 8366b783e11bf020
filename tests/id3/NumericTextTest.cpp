#include "id3/modCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ValueCase {
    const char* name;
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    double expected;
};

class NumericValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueTest, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(id3::NumericValue(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    testing::Values(ValueCase{"Empty", "", 0}, ValueCase{"Plain", "42", 42}, ValueCase{"LeadingZeros", "007", 7},
                    ValueCase{"BlanksInside", " 1 2", 12}, ValueCase{"TabsAndLineFeeds", "\t3\n4", 34},
                    ValueCase{"CarriageReturnStops", "5\r6", 5}, ValueCase{"Negative", "-3", -3},
                    ValueCase{"PlusSign", "+8", 8}, ValueCase{"BlankAfterSign", "- 3", -3},
                    ValueCase{"StopsAtLetter", "12abc", 12}, ValueCase{"NotNumeric", "abc", 0},
                    ValueCase{"SignOnly", "-", 0}, ValueCase{"Fraction", "2.75", 2.75},
                    ValueCase{"FractionOnly", ".5", 0.5}, ValueCase{"TrailingPoint", "9.", 9},
                    ValueCase{"SecondPointStops", "1.2.3", 1.2}, ValueCase{"CommaStops", "1,5", 1},
                    ValueCase{"NoExponent", "1e3", 1}, ValueCase{"PointOnly", ".", 0},
                    ValueCase{"Large", "99999999999", 99999999999.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct Int16Case {
    const char* name;
    friend void PrintTo(const Int16Case& c, std::ostream* os) { *os << c.name; }
    double value;
    bool fits;
    std::int16_t expected;
};

class ToInt16Test : public testing::TestWithParam<Int16Case> {};

TEST_P(ToInt16Test, RoundsHalfToEvenWithinSixteenBits) {
    std::int16_t out = 1234;
    EXPECT_EQ(id3::ToInt16(GetParam().value, out), GetParam().fits);
    EXPECT_EQ(out, GetParam().expected);  // untouched when it does not fit
}

INSTANTIATE_TEST_SUITE_P(
    Values, ToInt16Test,
    testing::Values(Int16Case{"Zero", 0, true, 0}, Int16Case{"HalfDown", 2.5, true, 2},
                    Int16Case{"HalfUp", 3.5, true, 4}, Int16Case{"NegativeHalf", -2.5, true, -2},
                    Int16Case{"BelowHalf", 7.49, true, 7}, Int16Case{"AboveHalf", -7.51, true, -8},
                    Int16Case{"Top", 32767, true, 32767}, Int16Case{"TopPlusFraction", 32767.4, true, 32767},
                    Int16Case{"TopHalfRoundsOut", 32767.5, false, 1234},
                    Int16Case{"BottomHalfRoundsIn", -32768.5, true, -32768},
                    Int16Case{"Bottom", -32768, true, -32768}, Int16Case{"PastTop", 32768, false, 1234},
                    Int16Case{"PastBottom", -32769, false, 1234},
                    Int16Case{"Infinite", std::numeric_limits<double>::infinity(), false, 1234},
                    Int16Case{"NotANumber", std::nan(""), false, 1234}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    std::string fileName;
    bool ok;
    std::string base;
    std::string ext;
};

class SplitOldNameTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitOldNameTest, BaseAndExtension) {
    std::string base = "stale", ext = "old";
    EXPECT_EQ(id3::SplitOldName(GetParam().fileName, base, ext), GetParam().ok);
    EXPECT_EQ(base, GetParam().base);
    EXPECT_EQ(ext, GetParam().ext);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SplitOldNameTest,
    testing::Values(SplitCase{"Usual", "Song.mp3", true, "Song", "mp3"},
                    SplitCase{"UpperCase", "Song.MP3", true, "Song", "MP3"},
                    SplitCase{"NoDot", "abcdefgh", false, "abcdefgh", ""},
                    SplitCase{"LongExtension", "track.flac", true, "track", "flac"},
                    SplitCase{"ShortExtension", "notes.c", true, "notes", "c"},
                    SplitCase{"LastDotCounts", "a.b.flac", true, "a.b", "flac"},
                    // The dot four from the end wins over a later one.
                    SplitCase{"FourthLastDotWins", "ab.c.d", true, "ab", "c.d"},
                    SplitCase{"EndsInDot", "song.", true, "song", ""},
                    SplitCase{"ExactlyFour", ".mp3", true, "", "mp3"},
                    SplitCase{"ShortWithDot", "a.b", true, "a", "b"},
                    SplitCase{"ShortWithoutDot", "mp3", false, "mp3", ""},
                    SplitCase{"Empty", "", false, "", ""},
                    // Characters are bytes of the name: a two-byte letter counts twice.
                    SplitCase{"Utf8Bytes", "Mot\xC3\xB6.mp3", true, "Mot\xC3\xB6", "mp3"},
                    SplitCase{"Utf8BeforeLongExtension", "\xC3\xA9t\xC3\xA9.flac", true, "\xC3\xA9t\xC3\xA9", "flac"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsMp3Extension, LetterCaseDoesNotCount) {
    for (const char* ext : {"mp3", "MP3", "Mp3", "mP3"}) EXPECT_TRUE(id3::IsMp3Extension(ext)) << ext;
    for (const char* ext : {"", "mp", "mp4", "mp33", "flac", "m3p"}) EXPECT_FALSE(id3::IsMp3Extension(ext)) << ext;
}

struct FieldCase {
    const char* name;
    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
    std::string field;
    std::string expected;
};

class FieldForNameTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldForNameTest, TextBeforeNulTrimmedAsUtf8) {
    EXPECT_EQ(id3::FieldForName(GetParam().field), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldForNameTest,
    testing::Values(FieldCase{"SpacePadded", "  Song title" + std::string(18, ' '), "Song title"},
                    FieldCase{"NulPadded", std::string("Song\0\0\0\0", 8), "Song"},
                    FieldCase{"SpacesThenNul", std::string("Song   \0\0", 9), "Song"},
                    FieldCase{"NulInside", std::string("A\0B", 3), "A"},
                    FieldCase{"NulFirst", std::string("\0Hidden", 7), ""}, FieldCase{"Blank", "    ", ""},
                    FieldCase{"CodePage", "Mot\xF6rhead  ", "Mot\xC3\xB6rhead"},
                    FieldCase{"EuroSign", "5 \x80", "5 \xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
