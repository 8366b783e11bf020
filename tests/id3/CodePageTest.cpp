#include "platform/CodePage.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    const char* name;
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
    std::string utf8;
    std::string ansi;
};

class CodePageRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, BothWays) {
    EXPECT_EQ(platform::utf8ToAnsi(GetParam().utf8), GetParam().ansi);
    EXPECT_EQ(platform::ansiToUtf8(GetParam().ansi), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    testing::Values(RoundTrip{"Ascii", "Blues 1999", "Blues 1999"},
                    RoundTrip{"Umlaut", "Mot\xC3\xB6rhead", "Mot\xF6rhead"},
                    RoundTrip{"Euro", "\xE2\x82\xAC", "\x80"},
                    RoundTrip{"Ligature", "\xC5\x92uvre", "\x8Cuvre"},
                    RoundTrip{"CurlyQuotes", "\xE2\x80\x9Cso\xE2\x80\x9D", "\x93so\x94"},
                    RoundTrip{"TradeMark", "\xE2\x84\xA2", "\x99"},
                    RoundTrip{"YDiaeresisBoth", "\xC5\xB8\xC3\xBF", "\x9F\xFF"},
                    RoundTrip{"NoBreakSpace", "\xC2\xA0", "\xA0"},
                    // Bytes the code page leaves undefined travel as their C1 code points.
                    RoundTrip{"UndefinedBytes", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},
                    RoundTrip{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

struct OneWay {
    const char* name;
    friend void PrintTo(const OneWay& c, std::ostream* os) { *os << c.name; }
    std::string utf8;
    std::string ansi;
};

class Utf8ToAnsiLossy : public testing::TestWithParam<OneWay> {};

TEST_P(Utf8ToAnsiLossy, UnmappableBecomesQuestionMark) {
    EXPECT_EQ(platform::utf8ToAnsi(GetParam().utf8), GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToAnsiLossy,
    testing::Values(OneWay{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC.", "??."}, OneWay{"Emoji", "x\xF0\x9F\x98\x80", "x?"},
                    OneWay{"C1WhereEuroSits", "\xC2\x80", "?"}, OneWay{"LoneContinuation", "a\x80z", "a?z"},
                    OneWay{"InvalidLead", "a\xFF", "a?"}, OneWay{"Truncated", "\xE2\x82", "?"},
                    OneWay{"TruncatedBeforeAscii", "\xE2\x82" "A", "?A"}, OneWay{"Overlong", "\xC0\xAF", "??"},
                    OneWay{"Surrogate", "\xED\xA0\x80", "???"}, OneWay{"BeyondUnicode", "\xF4\x90\x80\x80", "????"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = platform::ansiToUtf8(all);
    EXPECT_EQ(utf8.size(), 401u);  // 128 ASCII, 96 Latin-1 and 15 table entries of two bytes, 17 of three
    EXPECT_EQ(platform::utf8ToAnsi(utf8), all);
}

TEST(CodePage, LogNamesKeepTheirBytes) {
    if (platform::kSeparator != '/') GTEST_SKIP() << "only POSIX names are plain bytes";
    const std::string name = "caf\xE9 \xC3\xA9\xFF.mp3";  // mixed, not valid UTF-8
    std::string logText;
    ASSERT_TRUE(platform::fileNameToLog(name, logText));
    EXPECT_EQ(logText, name);
    EXPECT_EQ(platform::fileNameFromLog(logText), name);
    // As a view, the name's own bytes: nothing is converted or copied.
    std::string converted;
    std::string_view view;
    ASSERT_TRUE(platform::fileNameLogForm(name, converted, view));
    EXPECT_EQ(view.data(), name.data());
    EXPECT_EQ(view.size(), name.size());
}

}  // namespace
