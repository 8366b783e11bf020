// Runs that read tags into names and write tags, and their undo, byte for byte.
#include "EngineFixture.h"
#include "support/Attributes.h"

#include <filesystem>

namespace enginetest {
namespace {

std::string field(const std::string& text, std::size_t width, char pad = ' ') {
    std::string f = text.substr(0, width);
    f.resize(width, pad);
    return f;
}

std::string tag(const std::string& title, const std::string& artist, unsigned char genre, char pad = ' ') {
    return "TAG" + field(title, 30, pad) + field(artist, 30, pad) + field("Album", 30, pad) + "1999" +
           field("Comment", 30, pad) + std::string(1, static_cast<char>(genre));
}

const std::string kAudio = std::string("\xff\xfb\x90\x64", 4) + std::string(400, '\x11');


class TagRun : public EngineTest {
protected:
    void useArtist(int part) {
        options.chkUse[part] = 1;
        options.optText[part] = false;
        options.optID3[part] = true;
        options.optID3Title[part] = false;
        options.optID3Artist[part] = true;
    }
    void changeTags() {
        options.optID3Keep = false;
        options.optID3Change = true;
    }
};

TEST_F(TagRun, ArtistAndSeparatorGoIntoTheName) {
    addFiles({{"a.mp3", kAudio + tag("Song", "Artist", 17)}, {"b.mp3", kAudio}});
    list_("a.mp3");
    list_("b.mp3");
    useArtist(0);
    options.txtID3Separator = " - ";
    useOld(1);
    go();
    // The untagged file gives an empty artist; the separator still follows.
    EXPECT_EQ(tmp.snapshot(), (Files{{"Artist - a.mp3", kAudio + tag("Song", "Artist", 17)}, {" - b.mp3", kAudio}}));
}

TEST_F(TagRun, TagFieldsEndAtTheirFirstNulAndAreDecoded) {
    addFiles({{"a.mp3", kAudio + tag("x", "Mot\xf6rhead", 5, '\0')}, {"b.mp3", kAudio + tag("x", "AC/DC", 5)}});
    list_("a.mp3");
    list_("b.mp3");
    useArtist(0);
    go();
    // "AC/DC" cannot be one file name: that file keeps its own.
    EXPECT_EQ(tmp.snapshot(), (Files{{"Mot\xc3\xb6rhead.mp3", kAudio + tag("x", "Mot\xf6rhead", 5, '\0')},
                                     {"b.mp3", kAudio + tag("x", "AC/DC", 5)}}));
}

TEST_F(TagRun, GenrePartIsTheDecimalByte) {
    addFiles({{"a.mp3", kAudio + tag("t", "a", 17)}, {"b.mp3", kAudio + tag("t", "a", 255)}});
    list_("a.mp3");
    list_("b.mp3");
    options.chkUse[0] = 1;
    options.optText[0] = false;
    options.optID3[0] = true;
    options.optID3Title[0] = false;
    options.optID3Genre[0] = true;
    options.txtID3Separator = "_";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"17_.mp3", kAudio + tag("t", "a", 17)}, {"255_.mp3", kAudio + tag("t", "a", 255)}}));
}

TEST_F(TagRun, ChangedTagInPlaceAndAppendedAreUndoneByteForByte) {
    const Files before{{"tagged.mp3", kAudio + tag("Old title", "Old artist", 17)}, {"plain.mp3", kAudio}};
    addFiles(before);
    list_("tagged.mp3");
    list_("plain.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    changeTags();
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "New artist";
    go();
    const Files after = tmp.snapshot();
    ASSERT_EQ(after.size(), 2u);
    const std::string& tagged = after.at("n 1.mp3");
    const std::string& plain = after.at("n 2.mp3");
    EXPECT_EQ(tagged.size(), kAudio.size() + 128);
    EXPECT_EQ(tagged, kAudio + tag("Old title", "New artist", 17));
    // The untagged file gets its tag appended; its genre carries over from the file before.
    EXPECT_EQ(plain, kAudio + "TAG" + field("", 30) + field("New artist", 30) + field("", 30) + field("", 4) +
                         field("", 30) + std::string(1, '\x11'));

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
}

// Writing the tags cleared the attributes; undo writes the old tags back into the files it
// made writable and then gives each file its own attributes again. (Archive is left out:
// some file systems set it on every write.)
TEST_F(TagRun, UndoOfWrittenTagsBringsBackReadOnlyAndHiddenFiles) {
    const Files before{{"tagged.mp3", kAudio + tag("Old title", "Old artist", 17)}, {"plain.mp3", kAudio + "x"}};
    addFiles(before);
    ASSERT_FALSE(platform::setAttributes(tmp.file("tagged.mp3"), platform::AttrReadOnly | platform::AttrHidden));
    ASSERT_FALSE(platform::setAttributes(tmp.file("plain.mp3"), platform::AttrReadOnly | platform::AttrSystem));
    list_("tagged.mp3");
    list_("plain.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    useArtist(2);
    changeTags();
    options.chkID3ChangeTitle = 1;
    options.txtID3NewTitle = "New title";
    go();
    const Files after = tmp.snapshot();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("n 1Old artist.mp3"), kAudio + tag("New title", "Old artist", 17));
    EXPECT_EQ(after.at("n 2.mp3").size(), kAudio.size() + 1 + 128);
    const auto withoutArchive = [&](const std::string& name) { return attributes(name) & ~platform::AttrArchive; };
    EXPECT_EQ(withoutArchive("n 1Old artist.mp3"), platform::AttrNormal);
    EXPECT_EQ(withoutArchive("n 2.mp3"), platform::AttrNormal);

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_EQ(withoutArchive("tagged.mp3"), platform::AttrReadOnly | platform::AttrHidden);
    EXPECT_EQ(withoutArchive("plain.mp3"), platform::AttrReadOnly | platform::AttrSystem);
}

// One name part with a tag field and tag writing on read the tag twice per file, and each
// read takes a title number.
TEST_F(TagRun, TitleNumbersAdvanceOncePerRead) {
    addFiles({{"a.mp3", kAudio + tag("x", "y", 1)}, {"b.mp3", kAudio + tag("x", "y", 1)}});
    list_("a.mp3");
    list_("b.mp3");
    options.chkUse[0] = 1;
    options.optText[0] = false;
    options.optID3[0] = true;  // the title
    changeTags();
    options.chkID3ChangeTitle = 1;
    options.optID3Text = false;
    options.optID3Num = true;
    options.txtID3NumStart = "1";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"1.mp3", kAudio + tag("2", "y", 1)}, {"3.mp3", kAudio + tag("4", "y", 1)}}));
}

TEST_F(TagRun, WritingATagLeavesTheFileWithNormalAttributes) {
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "change to read-only" : "keep");
        testsupport::TempDir dir;
        options.dirDest = dir.path().string();
        dir.write("a.mp3", kAudio);
        ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), platform::AttrReadOnly | platform::AttrArchive));
        list.add("a.mp3", dir.stored());
        useText(0, "b");
        changeTags();
        options.optAtribKeep = !change;
        options.optAtribChange = change;
        options.chkAtribReadOnly = 1;
        go();
        std::uint16_t a = 0xffff;
        ASSERT_FALSE(platform::getAttributes(dir.file("b.mp3"), a));
        EXPECT_EQ(a, testsupport::kArchivedByWrite);
        EXPECT_EQ(std::filesystem::file_size(dir.file("b.mp3")), kAudio.size() + 128);
    }
}

// A checked box changes what name parts see even while tags are kept.
TEST_F(TagRun, KeptTagsStillFeedChangedValuesIntoNames) {
    const std::string content = kAudio + tag("t", "Real", 2);
    tmp.write("a.mp3", content);
    list_("a.mp3");
    useArtist(0);
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "Typed";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Typed.mp3", content}}));
}

}  // namespace
}  // namespace enginetest
