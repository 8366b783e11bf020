// renameNoReplace on one file system: it never replaces, and says why it failed; replaceFile
// takes an existing file's place, except where deleting it would be refused.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using platform::Error;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

const Snapshot kBefore = {{"a.mp3", "song A"}, {"b.mp3", "song B"}, {"sub/b.mp3", "song sub B"}};

struct RenameCase {
    const char* name;
    const char* from;
    const char* to;
    int number;
    Snapshot after;
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class RenameNoReplaceTest : public ::testing::TestWithParam<RenameCase> {
protected:
    TempDir dir;
};

TEST_P(RenameNoReplaceTest, KeepsEveryFile) {
    const RenameCase& c = GetParam();
    for (const auto& [name, content] : kBefore) dir.write(name, content);
    dir.mkdir("empty");
    const Error e = platform::renameNoReplace(dir.file(c.from), dir.file(c.to));
    EXPECT_EQ(e.number, c.number) << e.description;
    EXPECT_EQ(dir.snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameNoReplaceTest,
    ::testing::Values(
        RenameCase{"FreeName", "a.mp3", "c.mp3", 0, {{"b.mp3", "song B"}, {"c.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        RenameCase{"TakenName", "a.mp3", "b.mp3", 58, kBefore},
        RenameCase{"IntoOtherDirectory", "a.mp3", "empty/a.mp3", 0,
                   {{"b.mp3", "song B"}, {"empty/a.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        RenameCase{"TakenInOtherDirectory", "b.mp3", "sub/b.mp3", 58, kBefore},
        RenameCase{"IdenticalPath", "a.mp3", "a.mp3", 0, kBefore},
        RenameCase{"SameEntryByAnotherPath", "a.mp3", "sub/../a.mp3", 0, kBefore},
        RenameCase{"MissingSource", "c.mp3", "d.mp3", 53, kBefore},
        RenameCase{"MissingSourceIdenticalPath", "c.mp3", "c.mp3", 53, kBefore},
        RenameCase{"MissingSourceDirectory", "gone/a.mp3", "d.mp3", 76, kBefore},
        RenameCase{"MissingTargetDirectory", "a.mp3", "gone/a.mp3", 76, kBefore}),
    [](const auto& info) { return std::string(info.param.name); });

class ReplaceFileTest : public ::testing::TestWithParam<RenameCase> {
protected:
    TempDir dir;
};

TEST_P(ReplaceFileTest, ReplacesOnlyWhatCouldBeDeleted) {
    const RenameCase& c = GetParam();
    for (const auto& [name, content] : kBefore) dir.write(name, content);
    dir.write("locked.mp3", "read-only");
    ASSERT_FALSE(platform::setAttributes(dir.file("locked.mp3"), platform::AttrReadOnly));
    const Error e = platform::replaceFile(dir.file(c.from), dir.file(c.to));
    EXPECT_EQ(e.number, c.number) << e.description;
    Snapshot after = c.after;
    if (after.count("locked.mp3") == 0 && std::string(c.to) != "locked.mp3") after["locked.mp3"] = "read-only";
    EXPECT_EQ(dir.snapshot(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileTest,
    ::testing::Values(
        RenameCase{"TakenName", "a.mp3", "b.mp3", 0, {{"b.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        RenameCase{"FreeName", "a.mp3", "c.mp3", 0, {{"b.mp3", "song B"}, {"c.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        RenameCase{"ReadOnlyTarget", "a.mp3", "locked.mp3", 75,
                   {{"a.mp3", "song A"}, {"b.mp3", "song B"}, {"locked.mp3", "read-only"}, {"sub/b.mp3", "song sub B"}}},
        RenameCase{"DirectoryTarget", "a.mp3", "sub", 75, kBefore},
        RenameCase{"MissingSource", "c.mp3", "b.mp3", 53, kBefore}),
    [](const auto& info) { return std::string(info.param.name); });

// The case-folded form compares names as a volume that ignores letter case does.
TEST(FoldCaseTest, SpellingsOfOneNameFoldAlike) {
    EXPECT_EQ(platform::foldCase("song.MP3"), platform::foldCase("SONG.mp3"));
    EXPECT_EQ(platform::foldCase("Bj\xC3\xB6rk"), platform::foldCase("BJ\xC3\x96RK"));
    EXPECT_NE(platform::foldCase("song1.mp3"), platform::foldCase("song2.mp3"));
    EXPECT_NE(platform::foldCase("\xC3\xA9"), platform::foldCase("e"));
}

}  // namespace
