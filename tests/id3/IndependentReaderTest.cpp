// Tags written here, read back by a reader nobody here wrote (mutagen).
#include "TagFixture.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <fstream>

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
for k in ("TIT2", "TPE1", "TALB", "TDRC"):
    out.append(k + "=" + (str(t[k].text[0]) if t is not None and k in t else "-"))
c = t.getall("COMM") if t is not None else []
out.append("COMM=" + (c[0].text[0] if c else "-"))
out.append("TCON=" + (t["TCON"].genres[0] if t is not None and "TCON" in t else "-"))
out.append("audio=%d/%d" % (f.info.sample_rate, f.info.bitrate))
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
)";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The first interpreter that has mutagen; empty when there is none (as under Wine).
std::string pythonWithMutagen(const TempDir& dir) {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(candidate) + " -c \"import mutagen.mp3\" > " +
                                  quoted(dir.file("probe.txt")) + " 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return {};
}

struct ReaderCase {
    const char* name;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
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

id3::TagChangeOptions titleOnly() {
    id3::TagChangeOptions o;
    o.chkID3ChangeTitle = 1;
    o.txtID3NewTitle = " Ace of Spades ";
    return o;
}

class IndependentReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(IndependentReaderTest, MutagenReadsWhatWasWritten) {
    // Under Wine there is no Python, and every program started costs seconds.
    if (platform::kSeparator == '\\') GTEST_SKIP() << "the independent reader runs in the POSIX build";
    TempDir dir;
    const std::string python = pythonWithMutagen(dir);
    if (python.empty()) GTEST_SKIP() << "python3 with mutagen is not installed";

    dir.write("song.mp3", mpegFrames(6) + GetParam().before);
    dir.write("read.py", kScript);
    id3::TagState state;
    id3::TagImage oldTag{}, newTag{};
    ScriptedTrap trap;
    ASSERT_EQ(id3::WriteTag(state, GetParam().options, "song.mp3", dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);
    ASSERT_EQ(dir.read("song.mp3").size(), 6u * 417u + 128u);

    const std::string command = python + " " + quoted(dir.file("read.py")) + " " + quoted(dir.file("song.mp3")) +
                                " " + quoted(dir.file("seen.txt")) + " > " + quoted(dir.file("errors.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("errors.txt");
    EXPECT_EQ(dir.read("seen.txt"), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, IndependentReaderTest,
    testing::Values(ReaderCase{"Appended", "", allFields(),
                               "TIT2=Mot\xC3\xB6rhead Live\nTPE1=Lemmy & Co\nTALB=No Sleep\nTDRC=1981\n"
                               "COMM=Ripped\nTCON=Rock\naudio=44100/128000\n"},
                    ReaderCase{"InPlace", tagBytes("Old", "Motorhead", "Overkill", "1979", "Vinyl", 9, '\0'),
                               titleOnly(),
                               "TIT2=Ace of Spades\nTPE1=Motorhead\nTALB=Overkill\nTDRC=1979\n"
                               "COMM=Vinyl\nTCON=Metal\naudio=44100/128000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
