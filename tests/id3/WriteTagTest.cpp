#include "TagFixture.h"
#include "support/Attributes.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

namespace {

using namespace id3test;
using testsupport::TempDir;

const std::string kOldTag = tagBytes("Old title", "Old artist", "Old album", "1990", "Old comment", 9);
const std::string kNulTag = tagBytes("Nul title", "Nul artist", "Nul album", "2001", "Nul comment", 8, '\0');
const std::string kBlankFields = std::string(124, ' ');
const std::string kUntagged = "audio of b " + std::string(150, 'b');

struct WriteCase {
    const char* name;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
    std::string fileName;
    std::string before;
    id3::TagChangeOptions options;
    std::string after;
    std::string newTag;  // byte 127 is not the writer's: it keeps the 0xEE put there
};

class WriteTagTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteTagTest, FileAfterwards) {
    const WriteCase& c = GetParam();
    TempDir dir;
    dir.write(c.fileName, c.before);
    dir.write("neighbour.mp3", audio("neighbour") + kOldTag);

    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    newTag[127] = 0xEE;
    ScriptedTrap trap;
    EXPECT_EQ(id3::WriteTag(state, c.options, c.fileName, dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);

    EXPECT_TRUE(trap.numbers.empty());
    const std::map<std::string, std::string> expected{{c.fileName, c.after},
                                                      {"neighbour.mp3", audio("neighbour") + kOldTag}};
    EXPECT_EQ(dir.snapshot(), expected);
    EXPECT_EQ(imageText(newTag), c.newTag);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteTagTest,
    testing::Values(
        WriteCase{"InPlaceKeepsLengthAndHeader", "a.mp3", audio("a") + kOldTag, newTitle("New title"),
                  audio("a") + tagBytes("New title", "Old artist", "Old album", "1990", "Old comment", 9),
                  tagBytes("New title", "Old artist", "Old album", "1990", "Old comment", 0xEE)},
        WriteCase{"UntaggedGrowsBy128", "b.mp3", kUntagged, newArtist("Band"),
                  kUntagged + tagBytes("", "Band", "", "", "", 255), "bbb" + pad("", 30) + pad("Band", 94) + "\xEE"},
        WriteCase{"UpperCaseExtensionInPlace", "Song.MP3", audio("s") + kOldTag, newArtist("Band"),
                  audio("s") + tagBytes("Old title", "Band", "Old album", "1990", "Old comment", 9),
                  tagBytes("Old title", "Band", "Old album", "1990", "Old comment", 0xEE)},
        WriteCase{"OtherFileGetsTag", "notes.txt", "plain text", {}, "plain text" + tagBytes("", "", "", "", "", 255),
                  "   " + kBlankFields + "\xEE"},
        WriteCase{"OneByteShortOfATag", "t.mp3", kOldTag.substr(0, 127), {},
                  kOldTag.substr(0, 127) + tagBytes("", "", "", "", "", 255), "   " + kBlankFields + "\xEE"},
        WriteCase{"TagIsTheWholeFile", "w.mp3", kOldTag, newArtist("Other"),
                  tagBytes("Old title", "Other", "Old album", "1990", "Old comment", 9),
                  tagBytes("Old title", "Other", "Old album", "1990", "Old comment", 0xEE)},
        WriteCase{"TypedValueTrimmed", "h.mp3", audio("h") + kOldTag, newTitle(" Hello "),
                  audio("h") + "TAG" + "Hello" + std::string(25, ' ') + kOldTag.substr(33),
                  "TAGHello" + std::string(25, ' ') + kOldTag.substr(33, 94) + "\xEE"},
        WriteCase{"LongValueCut", "l.mp3", audio("l") + kOldTag, newArtist("An artist name far longer than thirty"),
                  audio("l") + tagBytes("Old title", "An artist name far longer than", "Old album", "1990",
                                        "Old comment", 9),
                  tagBytes("Old title", "An artist name far longer than", "Old album", "1990", "Old comment", 0xEE)},
        WriteCase{"NulPaddingSurvives", "n.mp3", audio("n") + kNulTag, {}, audio("n") + kNulTag,
                  kNulTag.substr(0, 127) + "\xEE"},
        // The byte written is the standard number of the genre picked: Bebob 85, Folklore 115.
        WriteCase{"GenreAfterTheGap", "p.mp3", audio("p") + kOldTag, newGenre(84),
                  audio("p") + tagBytes("Old title", "Old artist", "Old album", "1990", "Old comment", 85),
                  tagBytes("Old title", "Old artist", "Old album", "1990", "Old comment", 0xEE)},
        WriteCase{"LastGenre", "q.mp3", kUntagged, newGenre(114), kUntagged + tagBytes("", "", "", "", "", 115),
                  "bbb" + kBlankFields + "\xEE"},
        WriteCase{"HighGenreKept", "g.mp3", audio("g") + tagBytes("T", "A", "B", "2002", "C", 255), {},
                  audio("g") + tagBytes("T", "A", "B", "2002", "C", 255), tagBytes("T", "A", "B", "2002", "C", 0xEE)},
        WriteCase{"StoredSpacesTrimmed", "s.mp3", audio("s") + tagBytes("  Intro", "A", "B", "2002", " C", 3), {},
                  audio("s") + tagBytes("Intro", "A", "B", "2002", "C", 3), tagBytes("Intro", "A", "B", "2002", "C", 0xEE)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTag, ReadOnlyFileIsWrittenAndLeftNormal) {
    TempDir dir;
    dir.write("ro.mp3", audio("ro") + kOldTag);
    ASSERT_FALSE(platform::setAttributes(dir.file("ro.mp3"), platform::AttrReadOnly));
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;
    EXPECT_EQ(id3::WriteTag(state, newTitle("Fresh"), "ro.mp3", dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);
    EXPECT_TRUE(trap.numbers.empty());
    EXPECT_EQ(dir.read("ro.mp3"),
              audio("ro") + tagBytes("Fresh", "Old artist", "Old album", "1990", "Old comment", 9));
    std::uint16_t attributes = 99;
    ASSERT_FALSE(platform::getAttributes(dir.file("ro.mp3"), attributes));
    EXPECT_EQ(attributes, testsupport::kArchivedByWrite);
}

// The genre of the tagged file read just before never reaches the appended tag.
TEST(WriteTag, UntaggedFileGetsNoGenreUnlessOneIsChosen) {
    for (const auto& [options, genre] : {std::pair{id3::TagChangeOptions{}, 255}, std::pair{newGenre(114), 115}}) {
        TempDir dir;
        dir.write("rock.mp3", audio("rock") + tagBytes("R", "", "", "", "", 17));
        dir.write("plain.mp3", kUntagged);
        id3::TagState state;
        id3::TagImage oldTag{}, newTag{};
        ScriptedTrap trap;
        id3::ReadTag(state, {}, "rock.mp3", dir.stored(), oldTag);
        EXPECT_EQ(id3::WriteTag(state, options, "plain.mp3", dir.stored(), oldTag, newTag, trap.callback()),
                  id3::WriteOutcome::Done);
        EXPECT_EQ(dir.read("plain.mp3"), kUntagged + tagBytes("", "", "", "", "", static_cast<std::uint8_t>(genre)));
    }
}

// An ID3v1.1 tag: the comment's byte 28 is NUL and byte 29 the track.
std::string trackTag(const std::string& comment28, char track, const std::string& title = "Old title") {
    return tagBytes(title, "Old artist", "Old album", "1990", pad(comment28, 28, '\0') + '\0' + track, 9);
}

struct TrackCase {
    const char* name;
    friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
    std::string before;  // the old tag, or nothing
    id3::TagChangeOptions options;
    std::string after;   // the tag written
};

class TrackTest : public testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, TrackBytesAfterTheWrite) {
    TempDir dir;
    dir.write("t.mp3", kUntagged + GetParam().before);
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;
    EXPECT_EQ(id3::WriteTag(state, GetParam().options, "t.mp3", dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);
    EXPECT_EQ(dir.read("t.mp3"), kUntagged + GetParam().after);
    EXPECT_EQ(imageText(newTag).substr(3, 124), GetParam().after.substr(3, 124));
}

const std::string k28 = "abcdefghijklmnopqrstuvwxyz01";

INSTANTIATE_TEST_SUITE_P(
    Tags, TrackTest,
    testing::Values(
        TrackCase{"OtherFieldChanged", trackTag("Old comment", 7), newTitle("New"), trackTag("Old comment", 7, "New")},
        TrackCase{"ShortComment", trackTag("Old comment", 7), newComment("New"),
                  tagBytes("Old title", "Old artist", "Old album", "1990", pad("New", 28) + std::string("\0\x07", 2), 9)},
        TrackCase{"CommentOf28", trackTag("Old comment", 7), newComment(k28),
                  tagBytes("Old title", "Old artist", "Old album", "1990", k28 + std::string("\0\x07", 2), 9)},
        TrackCase{"CommentOf29TakesIt", trackTag("Old comment", 7), newComment(k28 + "2"),
                  tagBytes("Old title", "Old artist", "Old album", "1990", k28 + "2 ", 9)},
        TrackCase{"CommentOf30TakesIt", trackTag("Old comment", 7), newComment(k28 + "23"),
                  tagBytes("Old title", "Old artist", "Old album", "1990", k28 + "23", 9)},
        TrackCase{"EmptyComment", trackTag("Old comment", 7), newComment(""),
                  tagBytes("Old title", "Old artist", "Old album", "1990", pad("", 28) + std::string("\0\x07", 2), 9)},
        TrackCase{"TrackOfASpace", trackTag("Old", ' '), newComment(" New "),
                  tagBytes("Old title", "Old artist", "Old album", "1990", pad("New", 28) + std::string("\0 ", 2), 9)},
        TrackCase{"StoredCommentTrimmedTrackStays", trackTag("  Spaced", 3), {},
                  tagBytes("Old title", "Old artist", "Old album", "1990",
                           pad("Spaced", 26, '\0') + "  " + std::string("\0\x03", 2), 9)},
        // No track in the old tag: none is made up.
        TrackCase{"NulPaddedWithoutTrack", tagBytes("T", "A", "B", "2000", "Old", 9, '\0'), newComment("New"),
                  tagBytes("T", "A", "B", "2000", "Old", 9, '\0').substr(0, 97) + pad("New", 30) + "\x09"},
        TrackCase{"FullOldComment", tagBytes("T", "A", "B", "2000", k28 + "23", 9), newComment("New"),
                  tagBytes("T", "A", "B", "2000", "New", 9).substr(0, 97) + pad("New", 30) + "\x09"},
        TrackCase{"Untagged", "", newComment("New"), tagBytes("", "", "", "", "New", 255)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTag, MissingFileIsReportedAndNotCreated) {
    TempDir dir;
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;  // goes on after each failure
    platform::Error readError;
    EXPECT_EQ(id3::WriteTag(state, newTitle("x"), "gone.mp3", dir.stored(), oldTag, newTag, trap.callback(), {},
                            &readError),
              id3::WriteOutcome::NotRead);
    EXPECT_EQ(readError.number, 53);
    EXPECT_TRUE(trap.numbers.empty());  // reading failed first: nothing else was tried
    EXPECT_TRUE(dir.snapshot().empty());
}

struct RunCase {
    const char* name;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
    bool ascending;
    std::string step;
    std::vector<std::string> titles;
};

class NumberedTitlesTest : public testing::TestWithParam<RunCase> {};

TEST_P(NumberedTitlesTest, FilesInListOrder) {
    TempDir dir;
    const std::vector<std::string> names{"one.mp3", "two.mp3", "three.mp3"};
    for (const auto& n : names) dir.write(n, audio(n) + kOldTag);
    id3::TagChangeOptions options;
    options.chkID3ChangeTitle = 1;
    options.optID3Text = false;
    options.optID3Num = true;
    options.optID3NumAsc = GetParam().ascending;
    options.optID3NumDesc = !GetParam().ascending;
    options.ldlID3NumStep = GetParam().step;
    id3::TagState state;
    state.titleNumber = 1;
    ScriptedTrap trap;
    for (const auto& n : names) {
        id3::TagImage oldTag{}, newTag{};
        id3::WriteTag(state, options, n, dir.stored(), oldTag, newTag, trap.callback());
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(dir.read(names[i]),
                  audio(names[i]) + tagBytes(GetParam().titles[i], "Old artist", "Old album", "1990", "Old comment", 9))
            << names[i];
}

INSTANTIATE_TEST_SUITE_P(Runs, NumberedTitlesTest,
                         testing::Values(RunCase{"UpByTwo", true, "2", {"1", "3", "5"}},
                                         RunCase{"DownByOne", false, "1", {"1", "0", "-1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults injected into one platform operation on the tagged or untagged file.
struct FaultCase {
    const char* name;
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
    platform::Operation operation;
    int firstFailing;  // which call of that operation on the file fails first (1 = the first)
    int failures;      // how many calls in a row fail
    bool tagged;
    std::vector<id3::TrapAction> answers;
    id3::WriteOutcome outcome;
    bool written;  // else the file must be exactly as before
    std::vector<int> numbers;
};

int faultNumber(platform::Operation op) {
    switch (op) {
    case platform::Operation::Append: return platform::ErrDiskFull;
    case platform::Operation::Write:
    case platform::Operation::Read:
    case platform::Operation::Length: return platform::ErrDeviceIO;
    default: return platform::ErrPathFileAccess;
    }
}

class WriteTagFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(WriteTagFaultTest, TrapDecides) {
    const FaultCase& c = GetParam();
    TempDir dir;
    const std::string before = c.tagged ? audio("f") + kOldTag : kUntagged;
    const std::string after = c.tagged ? audio("f") + tagBytes("Changed", "Old artist", "Old album", "1990",
                                                                 "Old comment", 9)
                                       : kUntagged + tagBytes("Changed", "", "", "", "", 255);
    dir.write("f.mp3", before);
    dir.write("other.mp3", "other");
    const std::string path = dir.file("f.mp3");

    int calls = 0;
    FaultHookGuard guard([&](platform::Operation op, const std::string& p) -> platform::Error {
        if (op != c.operation || p != path) return {};
        ++calls;
        if (calls < c.firstFailing || calls >= c.firstFailing + c.failures) return {};
        if (op == platform::Operation::Append) {
            // Part of the tag reaches the disk before the failure.
            std::ofstream(p, std::ios::binary | std::ios::app) << "TAGChanged" << std::string(30, ' ');
        }
        return platform::makeError(faultNumber(op));
    });
    ScriptedTrap trap;
    trap.answers = c.answers;
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    EXPECT_EQ(id3::WriteTag(state, newTitle("Changed"), "f.mp3", dir.stored(), oldTag, newTag, trap.callback()),
              c.outcome);
    EXPECT_EQ(trap.numbers, c.numbers);
    const std::map<std::string, std::string> expected{{"f.mp3", c.written ? after : before}, {"other.mp3", "other"}};
    EXPECT_EQ(dir.snapshot(), expected);
}

using platform::Operation;
using id3::TrapAction;
using id3::WriteOutcome;

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteTagFaultTest,
    testing::Values(
        FaultCase{"HalfAppendCutBackGoOn", Operation::Append, 1, 1, false, {TrapAction::GoOn}, WriteOutcome::NotWritten,
                  false, {61}},
        FaultCase{"HalfAppendCutBackSkip", Operation::Append, 1, 1, false, {TrapAction::SkipFile},
                  WriteOutcome::SkipFile, false, {61}},
        FaultCase{"HalfAppendRetried", Operation::Append, 1, 1, false, {TrapAction::Retry}, WriteOutcome::Done, true,
                  {61}},
        FaultCase{"AppendRetriedUntilTrapGivesUp", Operation::Append, 1, 3, false,
                  {TrapAction::Retry, TrapAction::Retry, TrapAction::GoOn}, WriteOutcome::NotWritten, false, {61, 61, 61}},
        FaultCase{"InPlaceWriteRetriedReopens", Operation::Write, 1, 1, true, {TrapAction::Retry}, WriteOutcome::Done,
                  true, {57}},
        FaultCase{"InPlaceWriteGoOn", Operation::Write, 1, 1, true, {TrapAction::GoOn}, WriteOutcome::NotWritten, false,
                  {57}},
        FaultCase{"AttributesFailGoOnStillWrites", Operation::SetAttributes, 1, 1, true, {TrapAction::GoOn},
                  WriteOutcome::Done, true, {75}},
        FaultCase{"AttributesFailSkip", Operation::SetAttributes, 1, 1, false, {TrapAction::SkipFile},
                  WriteOutcome::SkipFile, false, {75}},
        // The first open is the reading one; the second opens for writing.
        FaultCase{"OpenRetried", Operation::Open, 2, 1, false, {TrapAction::Retry}, WriteOutcome::Done, true, {75}},
        FaultCase{"OpenFailsGoOnWritesNothingMore", Operation::Open, 2, 1, true, {TrapAction::GoOn},
                  WriteOutcome::NotWritten, false, {75}},
        // A tag that could not be read may be there: nothing is written, not even a second tag.
        FaultCase{"ReadingTheTagFails", Operation::Read, 1, 1, true, {TrapAction::Retry}, WriteOutcome::NotRead,
                  false, {}},
        FaultCase{"ReadingTheLengthFails", Operation::Length, 1, 1, true, {TrapAction::Retry},
                  WriteOutcome::NotRead, false, {}},
        FaultCase{"OpeningToReadFails", Operation::Open, 1, 1, true, {TrapAction::Retry}, WriteOutcome::NotRead,
                  false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
