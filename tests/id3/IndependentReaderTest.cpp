// Tags written here, read back by a reader nobody here wrote (mutagen).
#include "Mutagen.h"
#include "TagFixture.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

namespace {

using namespace id3test;
using testsupport::TempDir;

// A few silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz): 417 bytes each.
std::string mpegFrames(int count) {
    std::string frame = std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
    std::string out;
    for (int i = 0; i < count; ++i) out += frame;
    return out;
}

const char* const kScript = R"(import sys
from mutagen.mp3 import MP3
f = MP3(sys.argv[1])
t = f.tags
out = []
for k in ("TIT2", "TPE1", "TALB", "TDRC", "TRCK"):
    out.append(k + "=" + (str(t[k].text[0]) if t is not None and k in t else "-"))
c = t.getall("COMM") if t is not None else []
out.append("COMM=" + (c[0].text[0] if c else "-"))
out.append("TCON=" + (t["TCON"].genres[0] if t is not None and "TCON" in t else "-"))
out.append("audio=%d/%d" % (f.info.sample_rate, f.info.bitrate))
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
)";

struct ReaderCase {
    const char* name;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
    std::string fileName;
    std::string before;  // after the audio frames
    id3::TagChangeOptions options;
    std::string seen;
};

id3::TagChangeOptions allFields() {
    id3::TagChangeOptions o;
    o.chkID3ChangeTitle = 1;
    o.txtID3NewTitle = "Mot\xC3\xB6rhead Live";
    o.chkID3ChangeArtist = 1;
    o.txtID3NewArtist = "Lemmy & Co";
    o.chkID3ChangeAlbum = 1;
    o.txtID3NewAlbum = "No Sleep";
    o.chkID3ChangeYear = 1;
    o.txtID3NewYear = "1981";
    o.chkID3ChangeComment = 1;
    o.txtID3NewComment = "Ripped";
    o.chkID3ChangeGenre = 1;
    o.cboID3NewGenre = 17;
    return o;
}

const std::string kOverkill = tagBytes("Old", "Motorhead", "Overkill", "1979", "Vinyl", 9, '\0');
// ID3v1.1: track 7 behind the comment's NUL.
const std::string kTrack7 =
    tagBytes("Stay Clean", "Motorhead", "Overkill", "1979", pad("Vinyl", 28, '\0') + std::string("\0\x07", 2), 9, '\0');

class IndependentReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(IndependentReaderTest, MutagenReadsWhatWasWritten) {
    const ReaderCase& c = GetParam();
    TempDir dir;
    const std::string python = pythonWithMutagen(dir);
    if (python.empty()) GTEST_SKIP() << "python3 with mutagen is not here (the POSIX build runs it)";

    dir.write(c.fileName, mpegFrames(6) + c.before);
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;
    ASSERT_EQ(id3::WriteTag(state, c.options, c.fileName, dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);
    ASSERT_EQ(dir.read(c.fileName).size(), 6u * 417u + 128u);  // one tag, never a second one

    ASSERT_TRUE(runPython(python, dir, kScript, {dir.file(c.fileName), dir.file("seen.txt")}))
        << dir.read("errors.txt");
    EXPECT_EQ(dir.read("seen.txt"), c.seen);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, IndependentReaderTest,
    testing::Values(
        ReaderCase{"Appended", "song.mp3", "", allFields(),
                   "TIT2=Mot\xC3\xB6rhead Live\nTPE1=Lemmy & Co\nTALB=No Sleep\nTDRC=1981\nTRCK=-\n"
                   "COMM=Ripped\nTCON=Rock\naudio=44100/128000\n"},
        ReaderCase{"InPlace", "song.mp3", kOverkill, newTitle(" Ace of Spades "),
                   "TIT2=Ace of Spades\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=-\n"
                   "COMM=Vinyl\nTCON=Metal\naudio=44100/128000\n"},
        ReaderCase{"UpperCaseExtensionInPlace", "Song.MP3", kOverkill, newTitle(" Ace of Spades "),
                   "TIT2=Ace of Spades\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=-\n"
                   "COMM=Vinyl\nTCON=Metal\naudio=44100/128000\n"},
        ReaderCase{"UntaggedHasNoGenre", "song.mp3", "", newTitle(" Ace of Spades "),
                   "TIT2=Ace of Spades\nTPE1=-\nTALB=-\nTDRC=-\nTRCK=-\nCOMM=-\nTCON=-\naudio=44100/128000\n"},
        ReaderCase{"LastBeforeTheGap", "song.mp3", kOverkill, newGenre(83),
                   "TIT2=Old\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=-\n"
                   "COMM=Vinyl\nTCON=Swing\naudio=44100/128000\n"},
        ReaderCase{"FirstAfterTheGap", "song.mp3", kOverkill, newGenre(84),
                   "TIT2=Old\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=-\n"
                   "COMM=Vinyl\nTCON=Bebop\naudio=44100/128000\n"},
        ReaderCase{"LastGenre", "song.mp3", "", newGenre(114),
                   "TIT2=-\nTPE1=-\nTALB=-\nTDRC=-\nTRCK=-\nCOMM=-\nTCON=Folklore\naudio=44100/128000\n"},
        ReaderCase{"TrackKeptUnderOtherChanges", "song.mp3", kTrack7, newGenre(17),
                   "TIT2=Stay Clean\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=7\n"
                   "COMM=Vinyl\nTCON=Rock\naudio=44100/128000\n"},
        ReaderCase{"TrackKeptUnderANewComment", "song.mp3", kTrack7, newComment("Remastered 2005"),
                   "TIT2=Stay Clean\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=7\n"
                   "COMM=Remastered 2005\nTCON=Metal\naudio=44100/128000\n"},
        ReaderCase{"LongCommentTakesTheTrack", "song.mp3", kTrack7, newComment("Remastered from tapes in 2005"),
                   "TIT2=Stay Clean\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\nTRCK=-\n"
                   "COMM=Remastered from tapes in 2005\nTCON=Metal\naudio=44100/128000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
