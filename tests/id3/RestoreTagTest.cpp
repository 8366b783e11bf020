#include "TagFixture.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

namespace {

using namespace id3test;
using testsupport::TempDir;

const std::string kOldTag = tagBytes("Old title", "Old artist", "Old album", "1990", "Old comment", 9);

id3::TagChangeOptions everything() {
    id3::TagChangeOptions o;
    o.chkID3ChangeTitle = 1;
    o.txtID3NewTitle = "New title";
    o.chkID3ChangeArtist = 1;
    o.txtID3NewArtist = "New artist";
    o.chkID3ChangeAlbum = 1;
    o.txtID3NewAlbum = "New album";
    o.chkID3ChangeYear = 1;
    o.txtID3NewYear = "2024";
    o.chkID3ChangeComment = 1;
    o.txtID3NewComment = "New comment";
    o.chkID3ChangeGenre = 1;
    o.cboID3NewGenre = 114;
    return o;
}

struct RestoreCase {
    const char* name;
    friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
    std::string fileName;
    std::string content;
};

class RestoreTagTest : public testing::TestWithParam<RestoreCase> {};

// Write with every field changed, then undo: every byte of every file is back.
TEST_P(RestoreTagTest, UndoGivesBackTheSameBytes) {
    const RestoreCase& c = GetParam();
    TempDir dir;
    dir.write(c.fileName, c.content);
    dir.write("bystander.mp3", audio("bystander") + kOldTag);
    const auto before = dir.snapshot();

    id3::TagState state;
    state.tag.Genre = 33;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;
    id3::WriteTag(state, everything(), c.fileName, dir.stored(), oldTag, newTag, trap.callback());
    ASSERT_NE(dir.read(c.fileName), c.content);
    ASSERT_TRUE(trap.numbers.empty());

    EXPECT_FALSE(id3::RestoreTag(dir.file(c.fileName), oldTag, newTag));
    EXPECT_EQ(dir.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestoreTagTest,
    testing::Values(RestoreCase{"Tagged", "a.mp3", audio("a") + kOldTag},
                    RestoreCase{"NulPaddedTag", "n.mp3",
                                audio("n") + tagBytes("Nul", "Padded", "Tag", "1", "", 200, '\0')},
                    RestoreCase{"TagIsTheWholeFile", "w.mp3", kOldTag},
                    RestoreCase{"Untagged", "b.mp3", audio("b")},
                    RestoreCase{"Empty", "e.mp3", ""},
                    RestoreCase{"UpperCaseKeepsItsOwnTag", "Song.MP3", audio("s") + kOldTag},
                    RestoreCase{"NotMp3", "notes.txt", "some notes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreTag, TaggedReadOnlyFileIsRestored) {
    TempDir dir;
    dir.write("a.mp3", audio("a") + tagBytes("Now", "", "", "", "", 1));
    ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), platform::AttrReadOnly));
    EXPECT_FALSE(id3::RestoreTag(dir.file("a.mp3"), imageOf(kOldTag), imageOf(tagBytes("Now", "", "", "", "", 1))));
    EXPECT_EQ(dir.read("a.mp3"), audio("a") + kOldTag);
}

// An appended tag is cut off only while it is still the one the run wrote.
struct RefuseCase {
    const char* name;
    friend void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }
    std::string content;  // the file at undo time
};

class RestoreRefusesTest : public testing::TestWithParam<RefuseCase> {};

TEST_P(RestoreRefusesTest, FileLeftAlone) {
    TempDir dir;
    dir.write("b.mp3", GetParam().content);
    const auto before = dir.snapshot();
    const id3::TagImage oldTag = imageOf(std::string(127, ' ') + "\x09");  // no header: the run appended
    const id3::TagImage newTag = imageOf("xyz" + tagBytes("Written", "", "", "", "", 0).substr(3));

    const platform::Error error = id3::RestoreTag(dir.file("b.mp3"), oldTag, newTag);
    EXPECT_EQ(error.number, platform::ErrFileNotFound);
    EXPECT_EQ(dir.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RestoreRefusesTest,
    testing::Values(RefuseCase{"RetaggedSince", audio("b") + tagBytes("Written", "x", "", "", "", 0)},
                    RefuseCase{"HeaderGone", audio("b") + "tag" + tagBytes("Written", "", "", "", "", 0).substr(3)},
                    RefuseCase{"ShorterThanATag", "short"},
                    RefuseCase{"TagNotAtTheEnd", audio("b") + tagBytes("Written", "", "", "", "", 0) + "more"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreTag, OnlyTheGenreChangedStillCutsTheAppendedTag) {
    // The genre byte is not part of what the run records, so it does not count.
    TempDir dir;
    dir.write("b.mp3", audio("b") + tagBytes("Written", "", "", "", "", 77));
    const id3::TagImage oldTag = imageOf(std::string(127, ' ') + "\x09");
    const id3::TagImage newTag = imageOf("xyz" + tagBytes("Written", "", "", "", "", 0).substr(3));
    EXPECT_FALSE(id3::RestoreTag(dir.file("b.mp3"), oldTag, newTag));
    EXPECT_EQ(dir.read("b.mp3"), audio("b"));
}

// A read-only file cannot be opened for writing before its attributes are cleared: its
// appended tag is checked through a reading handle, and it is only made writable to be cut.
TEST(RestoreTag, AppendedTagOfAReadOnlyFile) {
    const id3::TagImage oldTag = imageOf(std::string(127, ' ') + "\x09");
    const id3::TagImage newTag = imageOf("xyz" + tagBytes("Written", "", "", "", "", 0).substr(3));
    TempDir dir;
    dir.write("cut.mp3", audio("c") + tagBytes("Written", "", "", "", "", 0));
    dir.write("kept.mp3", audio("k") + tagBytes("Retagged", "", "", "", "", 0));
    for (const char* name : {"cut.mp3", "kept.mp3"})
        ASSERT_FALSE(platform::setAttributes(dir.file(name), platform::AttrReadOnly));

    EXPECT_FALSE(id3::RestoreTag(dir.file("cut.mp3"), oldTag, newTag));
    EXPECT_EQ(id3::RestoreTag(dir.file("kept.mp3"), oldTag, newTag).number, platform::ErrFileNotFound);
    EXPECT_EQ(dir.snapshot(), (std::map<std::string, std::string>{
                                  {"cut.mp3", audio("c")},
                                  {"kept.mp3", audio("k") + tagBytes("Retagged", "", "", "", "", 0)}}));
    std::uint16_t attributes = 0;
    ASSERT_FALSE(platform::getAttributes(dir.file("kept.mp3"), attributes));
    EXPECT_EQ(attributes & platform::AttrReadOnly, platform::AttrReadOnly);  // refused: left as it was
}

TEST(RestoreTag, MissingFileIsNotCreated) {
    TempDir dir;
    const id3::TagImage tagged = imageOf(kOldTag);
    const id3::TagImage appended = imageOf(std::string(128, ' '));
    EXPECT_TRUE(id3::RestoreTag(dir.file("gone.mp3"), tagged, tagged));
    EXPECT_TRUE(id3::RestoreTag(dir.file("gone.mp3"), appended, tagged));
    EXPECT_TRUE(dir.snapshot().empty());
}

}  // namespace
