#include "TagFixture.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

namespace {

using namespace id3test;
using testsupport::TempDir;

const std::string kRockTag = tagBytes("Title", "Artist", "Album", "1999", "Comment", 17);
const std::string kNulTag = tagBytes("Nul title", "Nul artist", "Nul album", "2001", "Nul comment", 8, '\0');

struct ReadCase {
    const char* name;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
    std::string fileName;
    std::string content;  // empty: no file at all
    std::string header;
    std::string title;
    std::string comment;
    std::uint8_t genre;
    std::string oldTag;  // the image kept for undo, all 128 bytes
};

// Nothing of the file read before (genre 42) is left: no tag means no genre (255).
const std::string kBlankImage = std::string(127, ' ') + "\xFF";

class ReadTagTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTagTest, FieldsAndOldImage) {
    const ReadCase& c = GetParam();
    TempDir dir;
    if (!c.content.empty()) dir.write(c.fileName, c.content);
    const auto before = dir.snapshot();

    id3::TagState state;
    state.tag = {"old", "old title", "old artist", "old album", "1900", "old comment", 42};
    id3::TagImage oldTag{};
    id3::ReadTag(state, id3::TagChangeOptions{}, c.fileName, dir.stored(), oldTag);

    EXPECT_EQ(state.tag.Header, c.header);
    EXPECT_EQ(state.tag.Title, c.title);
    EXPECT_EQ(state.tag.Comment, c.comment);
    EXPECT_EQ(state.tag.Genre, c.genre);
    EXPECT_EQ(imageText(oldTag), c.oldTag);
    EXPECT_EQ(dir.snapshot(), before);  // reading changes nothing, creates nothing
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTagTest,
    testing::Values(
        ReadCase{"TaggedMp3", "a.mp3", audio("a") + kRockTag, "TAG", "Title" + std::string(25, ' '),
                 "Comment" + std::string(23, ' '), 17, kRockTag},
        ReadCase{"TagIsTheWholeFile", "b.mp3", kRockTag, "TAG", "Title" + std::string(25, ' '),
                 "Comment" + std::string(23, ' '), 17, kRockTag},
        ReadCase{"OneByteTooShort", "c.mp3", kRockTag.substr(0, 127), "", "", "", 255, kBlankImage},
        // What stands where a header would be is kept in the image.
        ReadCase{"NoTag", "d.mp3", audio("d", 200) + "ID3" + std::string(125, 'x'), "ID3", "", "", 255,
                 "ID3" + std::string(124, ' ') + "\xFF"},
        ReadCase{"UpperCaseExtension", "Song.MP3", audio("s") + kRockTag, "TAG", "Title" + std::string(25, ' '),
                 "Comment" + std::string(23, ' '), 17, kRockTag},
        ReadCase{"MixedCaseExtension", "Song.mP3", audio("s") + kRockTag, "TAG", "Title" + std::string(25, ' '),
                 "Comment" + std::string(23, ' '), 17, kRockTag},
        ReadCase{"OtherExtension", "e.mp4", audio("e") + kRockTag, "", "", "", 255, kBlankImage},
        ReadCase{"LongExtensionEndingInMp3", "e.xmp3", audio("e") + kRockTag, "", "", "", 255, kBlankImage},
        ReadCase{"NoDot", "mp3", audio("f") + kRockTag, "", "", "", 255, kBlankImage},
        ReadCase{"MissingFile", "gone.mp3", "", "", "", "", 255, kBlankImage},
        ReadCase{"NulPadding", "n.mp3", audio("n") + kNulTag, "TAG", std::string("Nul title") + std::string(21, '\0'),
                 std::string("Nul comment") + std::string(19, '\0'), 8, kNulTag},
        ReadCase{"HighGenre", "h.mp3", audio("h") + tagBytes("T", "A", "B", "2002", "C", 255), "TAG",
                 "T" + std::string(29, ' '), "C" + std::string(29, ' '), 255,
                 tagBytes("T", "A", "B", "2002", "C", 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTag, OldImageIsTakenBeforeTheChanges) {
    TempDir dir;
    dir.write("a.mp3", audio("a") + kRockTag);
    id3::TagChangeOptions options;
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "Someone Else";
    options.chkID3ChangeGenre = 1;
    options.cboID3NewGenre = 84;
    id3::TagState state;
    id3::TagImage oldTag{};
    id3::ReadTag(state, options, "a.mp3", dir.stored(), oldTag);

    EXPECT_EQ(imageText(oldTag), kRockTag);
    EXPECT_EQ(state.tag.Artist, "Someone Else");
    EXPECT_EQ(state.tag.Album, "Album" + std::string(25, ' '));
    EXPECT_EQ(state.tag.Genre, 85);  // Bebob
}

// Untagged files read after a tagged one, each way of having no tag.
TEST(ReadTag, NothingOfThePreviousFileReachesAnUntaggedOne) {
    TempDir dir;
    dir.write("rock.mp3", audio("r") + kRockTag);
    dir.write("plain.mp3", audio("p"));
    dir.write("other.wav", audio("o") + kRockTag);
    for (const char* untagged : {"plain.mp3", "other.wav", "gone.mp3"}) {
        SCOPED_TRACE(untagged);
        id3::TagState state;
        id3::TagImage oldTag{};
        id3::ReadTag(state, {}, "rock.mp3", dir.stored(), oldTag);
        ASSERT_EQ(state.tag.Genre, 17);
        id3::ReadTag(state, {}, untagged, dir.stored(), oldTag);
        EXPECT_EQ(state.tag.Genre, 255);
        EXPECT_EQ(state.tag.Title, "");
        EXPECT_EQ(state.tag.Artist, "");
        EXPECT_EQ(imageText(oldTag).substr(3), std::string(124, ' ') + "\xFF");
    }
}

}  // namespace
