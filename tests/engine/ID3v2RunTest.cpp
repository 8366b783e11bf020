// Change ID3 over files that carry an ID3v2 tag: what other taggers see after the run, what is
// kept, what is reported, and Undo giving every file back byte for byte.
#include "EngineFixture.h"
#include "id3/ID3v2Bytes.h"
#include "id3/Mutagen.h"

#include <cstdlib>

namespace enginetest {
namespace {

using namespace id3test;

// Frames the run does not change, with bytes of their own.
std::string picture() {
    std::string image(2000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 3);
    return std::string("\0image/jpeg\0\x03\0", 14) + image;
}
const std::string kUserText = std::string("\0Mood\0calm", 10);
const std::string kPrivate = std::string("org.example\0\x01\x02\x03", 15);

struct Case {
    const char* name;
    std::string tag;             // the file's ID3v2 tag region
    bool v2Option;               // "ID3v1, and the ID3v2 tag the file has"
    bool v2Written;              // TagLib then sees the new title and artist
    bool rewritten;              // the tag grows: the file is made anew, the audio behind the new tag
    std::vector<std::string> kept;  // bytes the new tag still has, each whole
    std::string reported;        // the start of the run's report line for the file; empty: none
    std::string plannedTags;     // what the dry run says
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

std::vector<Case> cases() {
    const std::string title23 = frame23("TIT2", latin1("Old Title")), artist23 = frame23("TPE1", latin1("Old Artist"));
    const std::string pic23 = frame23("APIC", picture()), user23 = frame23("TXXX", kUserText),
                      priv23 = frame23("PRIV", kPrivate);
    const std::string body23 = title23 + artist23 + pic23 + user23 + priv23;
    const std::string pic24 = frame24("APIC", picture()), user24 = frame24("TXXX", kUserText);
    const std::string body24 = frame24("TIT2", latin1("Old Title")) + pic24 + frame24("TPE1", latin1("Old Artist")) + user24;
    const std::string pic22 = frame22("PIC", std::string("\0JPG\x03\0", 6) + picture()), user22 = frame22("TXX", kUserText);
    const std::string body22 = frame22("TT2", latin1("Old Title")) + pic22 + frame22("TP1", latin1("Old Artist")) + user22;
    const std::string left = "its ID3v2 tag was left as it is: ";
    return {
        {"V23WithPaddingAndPicture", tag(3, 0, body23 + std::string(1024, '\0')), true, true, false,
         {pic23, user23, priv23}, "", "ID3v1 and ID3v2"},
        {"V24WithPaddingAndPicture", tag(4, 0, body24 + std::string(512, '\0')), true, true, false, {pic24, user24}, "",
         "ID3v1 and ID3v2"},
        {"V22WithPaddingAndPicture", tag(2, 0, body22 + std::string(512, '\0')), true, true, false, {pic22, user22}, "",
         "ID3v1 and ID3v2"},
        {"V23WithoutRoom", tag(3, 0, body23), true, true, true, {pic23, user23, priv23}, "", "ID3v1 and ID3v2"},
        {"V24WithoutRoom", tag(4, 0, body24), true, true, true, {pic24, user24}, "", "ID3v1 and ID3v2"},
        {"V23Unsynchronised", tag(3, 0x80, unsynchronised(body23) + std::string(256, '\0')), true, false, false, {},
         left, "ID3v1"},
        {"ID3v1Only", tag(3, 0, body23 + std::string(1024, '\0')), false, false, false, {}, "", "ID3v1"},
        {"NoID3v2Tag", "", true, false, false, {}, "", "ID3v1"},
    };
}

// Longer than ID3v1 holds: ID3v2 takes it whole.
const std::string kNewTitle = "A Title Longer Than Thirty Characters Caf\xC3\xA9";
const std::string kAudioFrames = std::string("\xff\xfb\x90\x64", 4) + std::string(3000, '\x5a');

std::string tagLibSees(const testsupport::TempDir& dir, const std::string& file) {
    const std::string out = dir.file("taglib.txt");
    if (std::system((quoted(REFERENCE_READER) + " " + quoted(file) + " > " + quoted(out)).c_str()) != 0) return "failed";
    return testsupport::TempDir::readFile(out);
}

const char* const kMutagen = R"(import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
open(sys.argv[2], "w", encoding="utf-8").write("%s|%s\n" % (t["TIT2"].text[0], t["TPE1"].text[0]))
)";

class ID3v2Run : public EngineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ID3v2Run, OthersSeeTheNewValuesAndUndoGivesTheFileBack) {
    const Case& c = GetParam();
    const std::string before = c.tag + kAudioFrames;
    tmp.write("song.mp3", before);
    list_("song.mp3");
    useText(0, "renamed");
    options.optID3Keep = false;
    options.optID3Change = true;
    options.optID3WriteV1 = !c.v2Option;
    options.optID3WriteV2 = c.v2Option;
    options.chkID3ChangeTitle = 1;
    options.txtID3NewTitle = kNewTitle;
    options.chkID3ChangeArtist = 1;
    options.txtID3NewArtist = "Mot\xC3\xB6rhead";

    const engine::DryRunResult plan = engine.DryRun(options, list);
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].tags, c.plannedTags);
    go();

    ASSERT_TRUE(std::filesystem::exists(tmp.file("renamed.mp3")));
    const std::string after = testsupport::TempDir::readFile(tmp.file("renamed.mp3"));
    // The audio frames stay, right behind the tag region, which keeps its length unless the
    // new tag does not fit; then it has room for the next change.
    std::size_t region = c.tag.size();
    if (c.rewritten) {
        ASSERT_GE(after.size(), 10u);
        region = 10;
        for (int i = 6; i < 10; ++i) region += static_cast<std::size_t>(after[i] & 0x7f) << (7 * (9 - i));
        ASSERT_GT(region, c.tag.size() + 1024);
        EXPECT_EQ(after.substr(region - 1024, 1024), std::string(1024, '\0')) << "no padding";
    }
    ASSERT_GE(after.size(), region + kAudioFrames.size());
    EXPECT_EQ(after.substr(region, kAudioFrames.size()), kAudioFrames);
    EXPECT_EQ(after.size(), region + kAudioFrames.size() + 128);  // the ID3v1 tag appended
    if (c.v2Written) {
        for (const std::string& frame : c.kept) EXPECT_NE(after.find(frame), std::string::npos) << "a kept frame changed";
    } else {
        EXPECT_EQ(after.substr(0, c.tag.size()), c.tag);
    }
    if (c.reported.empty()) {
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    } else {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(tmp.file("song.mp3") + ": " + c.reported), std::string::npos) << ui.messages[0];
    }

    if (std::string(REFERENCE_READER) != "" && !c.tag.empty()) {
        testsupport::TempDir work;
        const std::string seen = tagLibSees(work, tmp.file("renamed.mp3"));
        const std::string title = c.v2Written ? "title=" + kNewTitle + "\n" : "title=Old Title\n";
        const std::string artist = c.v2Written ? "artist=Mot\xC3\xB6rhead\n" : "artist=Old Artist\n";
        EXPECT_NE(seen.find(title), std::string::npos) << seen;
        EXPECT_NE(seen.find(artist), std::string::npos) << seen;
        if (const std::string python = pythonWithMutagen(work); !python.empty() && c.v2Written) {
            ASSERT_TRUE(runPython(python, work, kMutagen, {tmp.file("renamed.mp3"), work.file("seen.txt")}))
                << work.read("errors.txt");
            EXPECT_EQ(work.read("seen.txt"), kNewTitle + "|Mot\xC3\xB6rhead\n");
        }
    }

    ui.messages.clear();
    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(tmp.snapshot(), (Files{{"song.mp3", before}}));
}

INSTANTIATE_TEST_SUITE_P(Tags, ID3v2Run, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A tag changed after the run keeps what it has: Undo writes the old region back only over
// the tag the run wrote, and says so.
TEST_F(EngineTest, UndoLeavesAnID3v2TagChangedSinceTheRun) {
    const std::string old = tag(3, 0, frame23("TIT2", latin1("Old Title")) + std::string(512, '\0'));
    tmp.write("song.mp3", old + kAudioFrames);
    list_("song.mp3");
    useText(0, "renamed");
    options.optID3Keep = false;
    options.optID3Change = true;
    options.chkID3ChangeTitle = 1;
    options.txtID3NewTitle = "New";
    go();
    ASSERT_TRUE(ui.messages.empty());
    std::string now = testsupport::TempDir::readFile(tmp.file("renamed.mp3"));
    const std::string changedByHand = tag(3, 0, frame23("TIT2", latin1("By Hand")) + std::string(514, '\0'));
    ASSERT_EQ(changedByHand.size(), old.size());
    now.replace(0, changedByHand.size(), changedByHand);
    tmp.write("renamed.mp3", now);
    engine.UndoLast();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("its old ID3v2 tag could not be written back"), std::string::npos) << ui.messages[0];
    ASSERT_TRUE(std::filesystem::exists(tmp.file("song.mp3")));
    EXPECT_EQ(testsupport::TempDir::readFile(tmp.file("song.mp3")).substr(0, changedByHand.size()), changedByHand);
}

}  // namespace
}  // namespace enginetest
