// New names from the five parts, the extension rule and find-and-replace, on real files.
#include "EngineFixture.h"

#include "engine/NewName.h"

#include <functional>

namespace enginetest {
namespace {

struct CompositionCase {
    const char* name;
    std::vector<std::string> inputs;  // listed in this order, content = "<name> data"
    std::function<void(engine::RenameOptions&)> setup;
    Files expected;
};

Files contents(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Files f;
    for (const auto& [name, from] : pairs) f[name] = std::string(from) + " data";
    return f;
}

// Windows drops the dot that ends a file name ("a." is "a"); POSIX keeps it.
#ifdef _WIN32
#define kEndingDot ""
#else
#define kEndingDot "."
#endif

const CompositionCase kCases[] = {
    {"TextThenAscendingNumbers", {"song.mp3", "other.mp3"},
     [](auto& o) { setText(o, 0, "Track"); setNumbers(o, 1, "1", "1", true); },
     contents({{"Track 1.mp3", "song.mp3"}, {"Track 2.mp3", "other.mp3"}})},
    {"DescendingByTwoGoesNegative", {"a.mp3", "b.mp3", "c.mp3"},
     [](auto& o) { setNumbers(o, 0, "1", "2", false); },
     contents({{" 1.mp3", "a.mp3"}, {"-1.mp3", "b.mp3"}, {"-3.mp3", "c.mp3"}})},
    {"StartTextWithLeadingZeros", {"a.mp3"},
     [](auto& o) { setText(o, 0, "n"); setNumbers(o, 1, "007", "1", true); },
     contents({{"n 7.mp3", "a.mp3"}})},
    {"NumberAt32767DoesNotWrap", {"a.mp3", "b.mp3"},
     [](auto& o) { setNumbers(o, 0, "32767", "1", true); },
     // The second file gets the same name, which is taken: it keeps its own.
     contents({{" 32767.mp3", "a.mp3"}, {"b.mp3", "b.mp3"}})},
    {"PartsJoinWithoutSeparator", {"a.mp3"},
     [](auto& o) { setText(o, 0, "x"); setOld(o, 2); setText(o, 4, "-y"); },
     contents({{"xa-y.mp3", "a.mp3"}})},
    {"LongAndShortExtensionsSplitAtTheLastDot", {"song.flac", "song.mpeg", "notes.c", "a.b.ogg"},
     [](auto& o) { setText(o, 0, "x_"); setOld(o, 1); },
     contents({{"x_song.flac", "song.flac"}, {"x_song.mpeg", "song.mpeg"}, {"x_notes.c", "notes.c"},
               {"x_a.b.ogg", "a.b.ogg"}})},
    {"NameWithoutDotGetsNone", {"noext", "abc"},
     [](auto& o) { setText(o, 0, "X"); setOld(o, 1); },
     contents({{"Xnoext", "noext"}, {"Xabc", "abc"}})},
    {"NameWithoutDotTakesANewExtension", {"noext"},
     [](auto& o) { setOld(o, 0); o.optExtOld = false; o.optExtNew = true; o.txtNewExt = "mp3"; },
     contents({{"noext.mp3", "noext"}})},
    {"UpperCaseExtensionKept", {"Song.MP3"},
     [](auto& o) { setText(o, 0, "x"); setOld(o, 1); },
     contents({{"xSong.MP3", "Song.MP3"}})},
    {"NewExtension", {"a.mp3"},
     [](auto& o) { setOld(o, 0); o.optExtOld = false; o.optExtNew = true; o.txtNewExt = "wav"; },
     contents({{"a.wav", "a.mp3"}})},
    {"EmptyNewExtensionEndsInDot", {"a.mp3"},
     [](auto& o) { setOld(o, 0); o.optExtOld = false; o.optExtNew = true; },
     contents({{"a" kEndingDot, "a.mp3"}})},
    {"ReplaceUnderscores", {"x.mp3"},
     [](auto& o) { setText(o, 0, "My_Song_"); o.chkReplace = 1; o.txtReplaceSource = "_"; o.txtReplaceWith = " "; },
     contents({{"My Song .mp3", "x.mp3"}})},
    {"ReplaceIsCaseSensitive", {"x.mp3"},
     [](auto& o) { setText(o, 0, "ABBA"); o.chkReplace = 1; o.txtReplaceSource = "a"; o.txtReplaceWith = "e"; },
     contents({{"ABBA.mp3", "x.mp3"}})},
    {"ReplaceDoesNotRescan", {"x.mp3"},
     [](auto& o) { setText(o, 0, "aaa"); o.chkReplace = 1; o.txtReplaceSource = "a"; o.txtReplaceWith = "aa"; },
     contents({{"aaaaaa.mp3", "x.mp3"}})},
    {"ReplaceWithoutFindTextChangesNothing", {"x.mp3"},
     [](auto& o) { setText(o, 0, "abc"); o.chkReplace = 1; o.txtReplaceWith = "z"; },
     contents({{"abc.mp3", "x.mp3"}})},
    {"ReplaceDoesNotTouchTheExtension", {"x.mp3"},
     [](auto& o) { setText(o, 0, "p"); o.chkReplace = 1; o.txtReplaceSource = "p"; o.txtReplaceWith = "q"; },
     contents({{"q.mp3", "x.mp3"}})},
    {"TextIsNotTrimmed", {"x.mp3"},
     [](auto& o) { setText(o, 0, " padded "); },
     contents({{" padded .mp3", "x.mp3"}})},
};

class Composition : public EngineTest, public ::testing::WithParamInterface<CompositionCase> {};

TEST_P(Composition, RenamesEveryFileAsComposed) {
    const CompositionCase& c = GetParam();
    for (const auto& name : c.inputs) {
        tmp.write(name, name + " data");
        list_(name);
    }
    c.setup(options);
    go();
    EXPECT_EQ(tmp.snapshot(), c.expected);
    EXPECT_TRUE(list.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, Composition, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The limit counts what the undo log holds: the name's bytes on POSIX, the characters of its
// ANSI form on Windows, where "é" is one byte of the record and two of UTF-8.
TEST(NewName, CutCountsCharactersAsTheLogHoldsThemAndNeverSplitsOne) {
    const std::string name = std::string(245, 'a') + "\xc3\xa9";  // 247 bytes, "é" at 245
    EXPECT_EQ(engine::CutName(std::string(300, 'b'), 246), std::string(246, 'b'));
#ifdef _WIN32
    EXPECT_EQ(engine::CutName(name, 246), name);
    EXPECT_EQ(engine::CutName(repeated("\xc3\xa9", 250), 246), repeated("\xc3\xa9", 246));
#else
    EXPECT_EQ(engine::CutName(name, 246), std::string(245, 'a'));
    EXPECT_EQ(engine::CutName(repeated("\xc3\xa9", 250), 246), repeated("\xc3\xa9", 123));
#endif
}

TEST_F(EngineTest, NameOf246CharactersOrMoreIsCutTo246) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useText(0, std::string(250, 'n'));
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{std::string(246, 'n') + ".mp3", "A"}}));
}

TEST_F(EngineTest, StartValuesAreReadAgainAtEveryGo) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useText(0, "t");
    useNumbers(1, "5");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 5.mp3", "A"}}));
    list_("t 5.mp3");
    options.txtText[0] = "u";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"u 5.mp3", "A"}}));
}

}  // namespace
}  // namespace enginetest
