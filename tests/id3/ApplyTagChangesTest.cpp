#include "id3/modCode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Typed values: UTF-8 in, code-page bytes out, never wider than the field.
struct TypedCase {
    const char* name;
    friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
    std::string typed;
    std::string title;  // through txtID3NewTitle
    std::string year;   // through txtID3NewYear
};

class TypedValueTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedValueTest, EncodedAndCut) {
    id3::TagChangeOptions options;
    options.chkID3ChangeTitle = 1;
    options.txtID3NewTitle = GetParam().typed;
    options.chkID3ChangeYear = 1;
    options.txtID3NewYear = GetParam().typed;
    id3::TagState state;
    state.tag.Title = "before";
    state.tag.Year = "1900";
    id3::ApplyTagChanges(state, options);
    EXPECT_EQ(state.tag.Title, GetParam().title);
    EXPECT_EQ(state.tag.Year, GetParam().year);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedValueTest,
    testing::Values(
        TypedCase{"Empty", "", "", ""}, TypedCase{"Short", "Hey", "Hey", "Hey"},
        TypedCase{"Umlaut", "Mot\xC3\xB6rhead", "Mot\xF6rhead", "Mot\xF6"},
        TypedCase{"Euro", "\xE2\x82\xAC" "5", "\x80" "5", "\x80" "5"},
        TypedCase{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC", "??", "??"},
        TypedCase{"SpacesKeptUntilWriting", " Hello ", " Hello ", " Hel"},
        TypedCase{"ExactWidth", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz0123", "abcd"},
        TypedCase{"TooLong", "abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123", "abcd"},
        // Cut after encoding: 31 letters of two UTF-8 bytes are 31 code-page bytes, cut to 30.
        TypedCase{"TooLongEncoded", repeat("\xC3\xA9", 31), std::string(30, '\xE9'), std::string(4, '\xE9')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyTagChanges, OnlyBoxesWithValueOneCount) {
    id3::TagChangeOptions options;
    options.chkID3ChangeTitle = 2;  // greyed is not checked
    options.txtID3NewTitle = "no";
    options.chkID3ChangeArtist = 0;
    options.txtID3NewArtist = "no";
    options.chkID3ChangeAlbum = 1;
    options.txtID3NewAlbum = "";
    options.chkID3ChangeComment = 1;
    options.txtID3NewComment = "Ripped";
    options.chkID3ChangeGenre = 0;
    options.cboID3NewGenre = 17;
    id3::TagState state;
    state.tag = {"TAG", "Title", "Artist", "Album", "1999", "Comment", 5};
    id3::ApplyTagChanges(state, options);
    EXPECT_EQ(state.tag.Header, "TAG");
    EXPECT_EQ(state.tag.Title, "Title");
    EXPECT_EQ(state.tag.Artist, "Artist");
    EXPECT_EQ(state.tag.Album, "");
    EXPECT_EQ(state.tag.Year, "1999");
    EXPECT_EQ(state.tag.Comment, "Ripped");
    EXPECT_EQ(state.tag.Genre, 5);
}

struct GenreCase {
    const char* name;
    friend void PrintTo(const GenreCase& c, std::ostream* os) { *os << c.name; }
    int position;
    std::uint8_t genre;
};

class GenreChoiceTest : public testing::TestWithParam<GenreCase> {};

TEST_P(GenreChoiceTest, PositionIsTheByte) {
    id3::TagChangeOptions options;
    options.chkID3ChangeGenre = 1;
    options.cboID3NewGenre = GetParam().position;
    id3::TagState state;
    state.tag.Genre = 200;
    id3::ApplyTagChanges(state, options);
    EXPECT_EQ(state.tag.Genre, GetParam().genre);
}

INSTANTIATE_TEST_SUITE_P(Positions, GenreChoiceTest,
                         testing::Values(GenreCase{"Blues", 0, 0}, GenreCase{"Rock", 17, 17},
                                         GenreCase{"Swing", 83, 83}, GenreCase{"Bebob", 84, 85},
                                         GenreCase{"Folklore", 114, 115}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberingCase {
    const char* name;
    friend void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }
    std::int16_t start;
    bool ascending;
    std::string step;
    std::vector<std::string> titles;  // one per call
    std::int16_t after;
};

class TitleNumberingTest : public testing::TestWithParam<NumberingCase> {};

TEST_P(TitleNumberingTest, EachCallTakesOneNumber) {
    const NumberingCase& c = GetParam();
    id3::TagChangeOptions options;
    options.chkID3ChangeTitle = 1;
    options.optID3Text = false;
    options.optID3Num = true;
    options.optID3NumAsc = c.ascending;
    options.optID3NumDesc = !c.ascending;
    options.ldlID3NumStep = c.step;
    id3::TagState state;
    state.titleNumber = c.start;
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
        id3::ApplyTagChanges(state, options);
        titles.push_back(state.tag.Title);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(state.titleNumber, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TitleNumberingTest,
    testing::Values(NumberingCase{"AscendingByTwo", 1, true, "2", {" 1", " 3", " 5"}, 7},
                    NumberingCase{"DescendingThroughZero", 1, false, "1", {" 1", " 0", "-1"}, -2},
                    NumberingCase{"TopRepeats", 32767, true, "1", {" 32767", " 32767"}, 32767},
                    NumberingCase{"BottomRepeats", -32768, false, "1", {"-32768", "-32768"}, -32768},
                    NumberingCase{"StepOvershootsTop", 32000, true, "700", {" 32000", " 32700", " 32700"}, 32700},
                    NumberingCase{"LargestStep", -32768, true, "32767", {"-32768", "-1", " 32766"}, 32766},
                    NumberingCase{"StepCaptionWithBlanks", 10, true, " 1 0", {" 10", " 20"}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
