// Names from tag fields over files with an ID3v2 tag, an ID3v1 tag, both or none, under each
// "Read tags" choice; and tag text made fit for file names.
#include "EngineFixture.h"
#include "id3/ID3v2Bytes.h"

#include <array>
#include <functional>

namespace enginetest {
namespace {

using namespace id3test;

std::string v1Field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}

// comment30 is the comment's 30 bytes as they stand (an ID3v1.1 track in the last two).
std::string v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                  const std::string& year, const std::string& comment30, unsigned char genre) {
    return "TAG" + v1Field(title, 30) + v1Field(artist, 30) + v1Field(album, 30) + year + comment30 +
           std::string(1, static_cast<char>(genre));
}

const std::string kAudio = std::string("\xff\xfb\x90\x64", 4) + std::string(400, '\x22');
const std::string kNul(1, '\0');

std::string commFrame(const std::string& text) { return latin1("eng" + kNul + text); }

const Files kFiles = {
    {"v1.mp3", kAudio + v1Tag("One Title", "One Artist", "One Album", "1999",
                              v1Field("One Comment", 28) + kNul + "\x07", 17)},
    {"v2.mp3", tag(4, 0, frame24("TIT2", text(3, "Two Title \xC3\xA9")) + frame24("TPE1", latin1("Two Artist")) +
                             frame24("TALB", latin1("Two Album")) + frame24("COMM", commFrame("Two Comment")) +
                             frame24("TCON", latin1("31")) + frame24("TRCK", latin1("3/12")) +
                             frame24("TDRC", latin1("2004-05-06")) + std::string(200, '\0')) +
                   kAudio},
    // The ID3v2 tag has a title and a genre only; the rest comes from the ID3v1 tag.
    {"both.mp3", tag(3, 0, frame23("TIT2", latin1("Both Title ")) + frame23("TCON", latin1("Free Style"))) + kAudio +
                     v1Tag("Old Title", "Old Artist", "Old Album", "1987", v1Field("Old Comment", 30), 8)},
    {"none.mp3", kAudio},
};

enum class Field { Title, Artist, Album, Comment, Genre, Track, Year };

struct NameRow {
    const char* name;
    bool readV2;
    Field field;
    // New names of both, none, v1 and v2 (the list's order), each "old name=field.mp3".
    std::array<const char*, 4> names;
    std::function<void(engine::RenameOptions&)> extra = [](engine::RenameOptions&) {};
    friend void PrintTo(const NameRow& r, std::ostream* os) { *os << r.name; }
};

class TagNameTest : public EngineTest, public testing::WithParamInterface<NameRow> {};

TEST_P(TagNameTest, FieldComesFromTheChosenTag) {
    const NameRow& row = GetParam();
    addFiles(kFiles);
    for (const auto& [name, content] : kFiles) list_(name);
    useOld(0);
    useText(1, "=");
    options.chkUse[2] = 1;
    options.optText[2] = false;
    options.optID3[2] = true;
    options.optID3Title[2] = row.field == Field::Title;
    options.optID3Artist[2] = row.field == Field::Artist;
    options.optID3Album[2] = row.field == Field::Album;
    options.optID3Comment[2] = row.field == Field::Comment;
    options.optID3Genre[2] = row.field == Field::Genre;
    options.optID3Track[2] = row.field == Field::Track;
    options.optID3Year[2] = row.field == Field::Year;
    options.optID3ReadV1 = !row.readV2;
    options.optID3ReadV2 = row.readV2;
    row.extra(options);
    go();
    Files expected;
    const char* const olds[] = {"both.mp3", "none.mp3", "v1.mp3", "v2.mp3"};
    for (int i = 0; i < 4; ++i) expected[row.names[i]] = kFiles.at(olds[i]);
    EXPECT_EQ(tmp.snapshot(), expected);
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, TagNameTest,
    testing::Values(
        NameRow{"V1Title", false, Field::Title, {"both=Old Title.mp3", "none=.mp3", "v1=One Title.mp3", "v2=.mp3"}},
        NameRow{"V1Artist", false, Field::Artist, {"both=Old Artist.mp3", "none=.mp3", "v1=One Artist.mp3", "v2=.mp3"}},
        NameRow{"V1Album", false, Field::Album, {"both=Old Album.mp3", "none=.mp3", "v1=One Album.mp3", "v2=.mp3"}},
        NameRow{"V1Comment", false, Field::Comment,
                {"both=Old Comment.mp3", "none=.mp3", "v1=One Comment.mp3", "v2=.mp3"}},
        NameRow{"V1GenreIsTheNumber", false, Field::Genre, {"both=8.mp3", "none=255.mp3", "v1=17.mp3", "v2=255.mp3"}},
        NameRow{"V1TrackFromTheLastCommentByte", false, Field::Track,
                {"both=.mp3", "none=.mp3", "v1=07.mp3", "v2=.mp3"}},
        NameRow{"V1Year", false, Field::Year, {"both=1987.mp3", "none=.mp3", "v1=1999.mp3", "v2=.mp3"}},
        NameRow{"V2Title", true, Field::Title,
                {"both=Both Title.mp3", "none=.mp3", "v1=One Title.mp3", "v2=Two Title \xC3\xA9.mp3"}},
        NameRow{"V2ArtistFallsBackToV1", true, Field::Artist,
                {"both=Old Artist.mp3", "none=.mp3", "v1=One Artist.mp3", "v2=Two Artist.mp3"}},
        NameRow{"V2Album", true, Field::Album,
                {"both=Old Album.mp3", "none=.mp3", "v1=One Album.mp3", "v2=Two Album.mp3"}},
        NameRow{"V2Comment", true, Field::Comment,
                {"both=Old Comment.mp3", "none=.mp3", "v1=One Comment.mp3", "v2=Two Comment.mp3"}},
        NameRow{"V2GenreIsTheName", true, Field::Genre,
                {"both=Free Style.mp3", "none=.mp3", "v1=Rock.mp3", "v2=Trance.mp3"}},
        NameRow{"V2Track", true, Field::Track, {"both=.mp3", "none=.mp3", "v1=07.mp3", "v2=03.mp3"}},
        NameRow{"V2Year", true, Field::Year, {"both=1987.mp3", "none=.mp3", "v1=1999.mp3", "v2=2004.mp3"}},
        // A field being changed goes into the name as it is changed, whichever tag is read.
        NameRow{"V2ChangedArtistWins", true, Field::Artist,
                {"both=Typed.mp3", "none=Typed.mp3", "v1=Typed.mp3", "v2=Typed.mp3"},
                [](engine::RenameOptions& o) {
                    o.chkID3ChangeArtist = 1;
                    o.txtID3NewArtist = "Typed";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SafeRow {
    const char* name;
    std::string title;  // of an ID3v2 tag; "v1:" + text for an ID3v1 tag
    int chkID3SafeNames;
    const char* newName;  // nullptr: refused, the file keeps its name
    friend void PrintTo(const SafeRow& r, std::ostream* os) { *os << r.name; }
};

class SafeNameTest : public EngineTest, public testing::WithParamInterface<SafeRow> {};

TEST_P(SafeNameTest, TagTextMadeFitForFileNames) {
    const SafeRow& row = GetParam();
    const bool v1 = row.title.rfind("v1:", 0) == 0;
    const std::string content = v1 ? kAudio + v1Tag(row.title.substr(3), "", "", "2000", v1Field("", 30), 0)
                                   : tag(4, 0, frame24("TIT2", text(3, row.title))) + kAudio;
    addFiles({{"song.mp3", content}});
    list_("song.mp3");
    options.chkUse[0] = 1;
    options.optText[0] = false;
    options.optID3[0] = true;  // the title
    options.optID3ReadV1 = false;
    options.optID3ReadV2 = true;
    options.chkID3SafeNames = row.chkID3SafeNames;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{row.newName ? row.newName : "song.mp3", content}}));
    EXPECT_EQ(ui.messages.empty(), row.newName != nullptr);  // a refused file is reported
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeNameTest,
    testing::Values(SafeRow{"SlashesBecomeDashes", "AC/DC \\ Live", 1, "AC-DC - Live.mp3"},
                    SafeRow{"ColonBeforeABlank", "Artist: Title", 1, "Artist - Title.mp3"},
                    SafeRow{"ColonElsewhere", "12:30", 1, "12-30.mp3"},
                    SafeRow{"ForbiddenCharactersGo", "Why? *Now* \"<Me>\" |x|", 1, "Why Now Me x.mp3"},
                    SafeRow{"ControlCharactersGo", "Tab\there\x01\x7F", 1, "Tabhere.mp3"},
                    SafeRow{"UnicodeStays", "Caf\xC3\xA9 \xC3\x96l", 1, "Caf\xC3\xA9 \xC3\x96l.mp3"},
                    SafeRow{"ID3v1TextToo", "v1:AC/DC", 1, "AC-DC.mp3"},
                    SafeRow{"TrimmedAfterTheMapping", "?Caf\xC3\xA9 D\xC3\xA9j\xC3\xA0 Vu ? ??", 1,
                            "Caf\xC3\xA9 D\xC3\xA9j\xC3\xA0 Vu.mp3"},
                    SafeRow{"NothingLeftRefusesTheName", "?? ?", 1, nullptr},
                    SafeRow{"OffRefusesTheName", "AC/DC", 0, nullptr},
                    SafeRow{"OffRefusesAColon", "Artist: Title", 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
