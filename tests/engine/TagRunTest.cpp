// Runs that read tags into names and write tags, and their undo, byte for byte.
#include "EngineFixture.h"
#include "support/Attributes.h"

#include <filesystem>

namespace enginetest {
namespace {


class TagRun : public EngineTest {
protected:
    void changeTags() {
        options.optID3Keep = false;
        options.optID3Change = true;
    }
};

TEST_F(TagRun, ArtistAndSeparatorGoIntoTheName) {
    addFiles({{"a.mp3", kMpegAudio + tagBytes("Song", "Artist", 17)}, {"b.mp3", kMpegAudio}});
    list_("a.mp3");
    list_("b.mp3");
    useArtist(0);
    options.txtID3Separator = " - ";
    useOld(1);
    go();
    // The untagged file gives an empty artist; the separator still follows.
    EXPECT_EQ(tmp.snapshot(), (Files{{"Artist - a.mp3", kMpegAudio + tagBytes("Song", "Artist", 17)}, {" - b.mp3", kMpegAudio}}));
}

TEST_F(TagRun, TagFieldsEndAtTheirFirstNulAndAreDecoded) {
    addFiles({{"a.mp3", kMpegAudio + tagBytes("x", "Mot\xf6rhead", 5, '\0')}, {"b.mp3", kMpegAudio + tagBytes("x", "AC/DC", 5)}});
    list_("a.mp3");
    list_("b.mp3");
    useArtist(0);
    options.chkID3SafeNames = 0;
    go();
    // Taken as it is, "AC/DC" cannot be one file name: that file keeps its own.
    EXPECT_EQ(tmp.snapshot(), (Files{{"Mot\xc3\xb6rhead.mp3", kMpegAudio + tagBytes("x", "Mot\xf6rhead", 5, '\0')},
                                     {"b.mp3", kMpegAudio + tagBytes("x", "AC/DC", 5)}}));
}

// An untagged file after a tagged one shows no genre (255), not the one read before.
TEST_F(TagRun, GenrePartIsTheDecimalByte) {
    addFiles({{"a.mp3", kMpegAudio + tagBytes("t", "a", 17)}, {"b.mp3", kMpegAudio}, {"c.mp3", kMpegAudio + tagBytes("t", "a", 200)}});
    list_("a.mp3");
    list_("b.mp3");
    list_("c.mp3");
    options.chkUse[0] = 1;
    options.optText[0] = false;
    options.optID3[0] = true;
    options.optID3Title[0] = false;
    options.optID3Genre[0] = true;
    options.txtID3Separator = "_";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"17_.mp3", kMpegAudio + tagBytes("t", "a", 17)},
                                     {"255_.mp3", kMpegAudio},
                                     {"200_.mp3", kMpegAudio + tagBytes("t", "a", 200)}}));
}

// Upper-case ".MP3" is an MP3 file: its tag feeds the name and is rewritten where it is.
TEST_F(TagRun, UpperCaseExtensionIsReadAndWrittenInPlace) {
    addFiles({{"Song.MP3", kMpegAudio + tagBytes("Song title", "Old artist", 17)}});
    list_("Song.MP3");
    options.chkUse[0] = 1;
    options.optText[0] = false;
    options.optID3[0] = true;  // the title
    changeTags();
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "New artist";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Song title.MP3", kMpegAudio + tagBytes("Song title", "New artist", 17)}}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TagRun, ChangedTagInPlaceAndAppendedAreUndoneByteForByte) {
    const Files before{{"tagged.mp3", kMpegAudio + tagBytes("Old title", "Old artist", 17)}, {"plain.mp3", kMpegAudio}};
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
    EXPECT_EQ(tagged.size(), kMpegAudio.size() + 128);
    EXPECT_EQ(tagged, kMpegAudio + tagBytes("Old title", "New artist", 17));
    // The untagged file gets its tag appended, with no genre: nothing of the file before.
    EXPECT_EQ(plain, kMpegAudio + "TAG" + tagField("", 30) + tagField("New artist", 30) + tagField("", 30) + tagField("", 4) +
                         tagField("", 30) + "\xFF");

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
}

// Writing the tags cleared the attributes; undo writes the old tags back into the files it
// made writable and then gives each file its own attributes again. (Archive is left out:
// some file systems set it on every write.)
TEST_F(TagRun, UndoOfWrittenTagsBringsBackReadOnlyAndHiddenFiles) {
    const Files before{{"tagged.mp3", kMpegAudio + tagBytes("Old title", "Old artist", 17)}, {"plain.mp3", kMpegAudio + "x"}};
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
    EXPECT_EQ(after.at("n 1Old artist.mp3"), kMpegAudio + tagBytes("New title", "Old artist", 17));
    EXPECT_EQ(after.at("n 2.mp3").size(), kMpegAudio.size() + 1 + 128);
    const auto withoutArchive = [&](const std::string& name) { return attributes(name) & ~platform::AttrArchive; };
    EXPECT_EQ(withoutArchive("n 1Old artist.mp3"), platform::AttrNormal);
    EXPECT_EQ(withoutArchive("n 2.mp3"), platform::AttrNormal);

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_EQ(withoutArchive("tagged.mp3"), platform::AttrReadOnly | platform::AttrHidden);
    EXPECT_EQ(withoutArchive("plain.mp3"), platform::AttrReadOnly | platform::AttrSystem);
}

// Two title parts and the tag write read each file's tag three times; the file takes one
// number, the next file the next one.
TEST_F(TagRun, TitleNumbersAdvanceOncePerFile) {
    addFiles({{"a.mp3", kMpegAudio + tagBytes("x", "y", 1)}, {"b.mp3", kMpegAudio + tagBytes("x", "y", 1)}, {"c.mp3", kMpegAudio}});
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) list_(name);
    for (const int part : {0, 2}) {
        options.chkUse[part] = 1;
        options.optText[part] = false;
        options.optID3[part] = true;  // the title
    }
    useText(1, "_");
    changeTags();
    options.chkID3ChangeTitle = 1;
    options.optID3Text = false;
    options.optID3Num = true;
    options.txtID3NumStart = "5";
    options.ldlID3NumStep = "2";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"5_5.mp3", kMpegAudio + tagBytes("5", "y", 1)},
                                     {"7_7.mp3", kMpegAudio + tagBytes("7", "y", 1)},
                                     {"9_9.mp3", kMpegAudio + "TAG" + tagField("9", 30) + tagField("", 94) + "\xFF"}}));
}

// Writing cleared the attributes: "Change To" sets the chosen ones again, "Keep" leaves
// the file normal.
TEST_F(TagRun, AttributesAfterTheTagIsWritten) {
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "change to read-only and hidden" : "keep");
        testsupport::TempDir dir;
        options.dirDest = dir.path().string();
        dir.write("a.mp3", kMpegAudio);
        ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), platform::AttrReadOnly | platform::AttrArchive));
        list.add("a.mp3", dir.stored());
        useText(0, "b");
        changeTags();
        options.optAtribKeep = !change;
        options.optAtribChange = change;
        options.chkAtribReadOnly = 1;
        options.chkAtribHidden = 1;
        go();
        std::uint16_t a = 0xffff;
        ASSERT_FALSE(platform::getAttributes(dir.file("b.mp3"), a));
        EXPECT_EQ(a, change ? testsupport::readBack(platform::AttrReadOnly | platform::AttrHidden)
                            : testsupport::kArchivedByWrite);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(std::filesystem::file_size(dir.file("b.mp3")), kMpegAudio.size() + 128);
    }
}

// A read error on the old tag (or on the file's length) is not taken for "no tag": no tag is
// written, so none is appended after the one that may be there; the file is renamed and
// reported.
struct ReadFault {
    const char* name;
    platform::Operation operation;
};
void PrintTo(const ReadFault& c, std::ostream* os) { *os << c.name; }

class TagReadFault : public TagRun, public ::testing::WithParamInterface<ReadFault> {
protected:
    void TearDown() override { platform::setFaultHook({}); }
};

TEST_P(TagReadFault, WritesNoTag) {
    const std::string song = kMpegAudio + tagBytes("Old", "Artist", 17);
    addFiles({{"a.mp3", song}});
    list_("a.mp3");
    useText(0, "b");
    changeTags();
    options.chkID3ChangeTitle = 1;
    options.txtID3NewTitle = "New";
    const std::string path = tmp.file("a.mp3");
    platform::setFaultHook([&](platform::Operation op, const std::string& p) {
        return op == GetParam().operation && p == path ? platform::makeError(platform::ErrDeviceIO)
                                                       : platform::Error{};
    });
    go();
    platform::setFaultHook({});
    EXPECT_EQ(tmp.snapshot(), (Files{{"b.mp3", song}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(path + ": its tag could not be read, so no tag was written: Device I/O error"),
              std::string::npos)
        << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", song}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, TagReadFault,
                         ::testing::Values(ReadFault{"LastBytes", platform::Operation::Read},
                                           ReadFault{"Length", platform::Operation::Length}),
                         [](const auto& info) { return std::string(info.param.name); });

// The report names the files that changed although they kept their name, and a typed value
// that lost characters to the code page, once for the run.
TEST_F(TagRun, ReportTellsOfTagsWrittenToFilesNotRenamed) {
    addFiles({{"a.mp3", kMpegAudio}, {"c.mp3", kMpegAudio + tagBytes("t", "x", 3)}, {"n 1.mp3", "taken"}});
    list_("a.mp3");
    list_("c.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    changeTags();
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "Bj\xc3\xb6rk \xe6\x97\xa5";  // the last one is not in Windows-1252
    go();
    const std::string written = "TAG" + tagField("", 30) + tagField("Bj\xf6rk ?", 30) + tagField("", 64) + "\xFF";
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", kMpegAudio + written},
                                     {"n 2.mp3", kMpegAudio + tagBytes("t", "Bj\xf6rk ?", 3)},
                                     {"n 1.mp3", "taken"}}));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{
                               "Some files were not handled as asked:\n\n"
                               "new ID3 artist: characters a tag cannot hold are written as \"?\"\n" +
                               tmp.file("a.mp3") + ": tag written, not renamed: n 1.mp3 already exists"}));
}

TEST_F(TagRun, EmptyNameAfterATagWriteIsReported) {
    addFiles({{"a.mp3", kMpegAudio}});
    list_("a.mp3");
    useText(0, "x");
    options.chkReplace = 1;
    options.txtReplaceSource = "x";
    changeTags();
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", kMpegAudio + "TAG" + tagField("", 124) + "\xFF"}}));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"No filename created. Please select a part to include.\n\n" +
                                                    tmp.file("a.mp3") +
                                                    ": tag written, the find-and-replace left nothing of its name"}));
}

// A checked box changes what name parts see even while tags are kept.
TEST_F(TagRun, KeptTagsStillFeedChangedValuesIntoNames) {
    const std::string content = kMpegAudio + tagBytes("t", "Real", 2);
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
