// Undo checks every file before it touches it: a file put in place of the run's, a tag changed
// since, a name taken again keep every byte, and one message after Undo lists them.
#include "EngineFixture.h"

#include "engine/UndoJournal.h"

#include <filesystem>

namespace enginetest {
namespace {

namespace fs = std::filesystem;

std::string field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}
std::string tag(const std::string& title) {
    return "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "1999" + field("Comment", 30) + "\x11";
}
const std::string kAudioA = std::string("\xff\xfb\x90\x64", 4) + std::string(300, 'a');
const std::string kAudioB = std::string("\xff\xfb\x90\x64", 4) + std::string(300, 'b');
const std::string kA = kAudioA + tag("Alpha");  // its tag is rewritten in place
const std::string kB = kAudioB;                  // a tag is appended

// The file's content with one byte of its tag's title changed, as another tagger would.
std::string retitled(std::string content) {
    content[content.size() - 125] = 'Z';
    return content;
}

class VerifyingUndo : public EngineTest {
protected:
    Files afterRun;
    void run() {
        addFiles({{"a.mp3", kA}, {"b.mp3", kB}});
        list_("a.mp3");
        list_("b.mp3");
        useText(0, "n");
        useNumbers(1, "1");
        options.optID3Keep = false;
        options.optID3Change = true;
        options.chkID3ChangeArtist = 1;
        options.txtID3NewArtist = "Other";
        go();
        afterRun = tmp.snapshot();
        ASSERT_EQ(afterRun.size(), 2u);
        ASSERT_TRUE(ui.messages.empty());
    }
};

struct ChangedSinceCase {
    const char* name;
    void (*change)(testsupport::TempDir&, const Files& afterRun);
    Files (*expected)(const Files& afterRun);
    std::vector<std::string> said;  // the lines of the one message, by what they hold
};

const ChangedSinceCase kChanges[] = {
    {"ReplacedSince",
     [](testsupport::TempDir& t, const Files&) {
         fs::remove(t.file("n 1.mp3"));
         t.write("n 1.mp3", "another song");
     },
     [](const Files&) { return Files{{"n 1.mp3", "another song"}, {"b.mp3", kB}}; },
     {"a.mp3: not put back", "replaced or changed since"}},
    {"Missing", [](testsupport::TempDir& t, const Files&) { fs::remove(t.file("n 1.mp3")); },
     [](const Files&) { return Files{{"b.mp3", kB}}; }, {"a.mp3: not put back: it is missing"}},
    {"TagEditedSince",
     [](testsupport::TempDir& t, const Files& r) { t.write("n 1.mp3", retitled(r.at("n 1.mp3"))); },
     [](const Files& r) { return Files{{"a.mp3", retitled(r.at("n 1.mp3"))}, {"b.mp3", kB}}; },
     {"a.mp3: its tag was changed since the run and was left as it is"}},
    {"AppendedTagEditedSince",
     [](testsupport::TempDir& t, const Files& r) { t.write("n 2.mp3", retitled(r.at("n 2.mp3"))); },
     [](const Files& r) { return Files{{"a.mp3", kA}, {"b.mp3", retitled(r.at("n 2.mp3"))}}; },
     {"b.mp3: its tag was changed since"}},
    {"OldNameTakenAgain", [](testsupport::TempDir& t, const Files&) { t.write("a.mp3", "a new a"); },
     // The file left where it is keeps the tag the run gave it.
     [](const Files& r) { return Files{{"a.mp3", "a new a"}, {"n 1.mp3", r.at("n 1.mp3")}, {"b.mp3", kB}}; },
     {"a.mp3: not put back: the name is taken; it stays as"}},
    {"TwoProblemsOneMessage",
     [](testsupport::TempDir& t, const Files&) {
         fs::remove(t.file("n 1.mp3"));
         t.write("b.mp3", "a new b");
     },
     [](const Files& r) { return Files{{"b.mp3", "a new b"}, {"n 2.mp3", r.at("n 2.mp3")}}; },
     {"b.mp3: not put back: the name is taken", "a.mp3: not put back: it is missing"}},
};

class ChangedSince : public VerifyingUndo, public ::testing::WithParamInterface<ChangedSinceCase> {};

TEST_P(ChangedSince, KeepsEveryByteAndIsReportedOnce) {
    const ChangedSinceCase& c = GetParam();
    run();
    c.change(tmp, afterRun);
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), c.expected(afterRun));
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& m = ui.messages[0];
    EXPECT_EQ(m.rfind("Some files could not be put back:", 0), 0u) << m;
    for (const auto& line : c.said) EXPECT_NE(m.find(line), std::string::npos) << line << "\nin: " << m;
}

INSTANTIATE_TEST_SUITE_P(Undo, ChangedSince, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The tag goes back once the file has its old name; a failure there stays due, and the next
// Undo, with the disk freed, finishes it.
TEST_F(VerifyingUndo, AFailedTagWriteIsReportedWithItsReasonAndTriedAgain) {
    run();
    platform::setFaultHook([](platform::Operation op, const std::string& path) {
        const std::string old = platform::kSeparator + std::string("a.mp3");
        if (op == platform::Operation::Write && path.size() >= old.size() &&
            path.compare(path.size() - old.size(), old.size(), old) == 0)
            return platform::makeError(platform::ErrDiskFull);
        return platform::Error{};
    });
    engine.UndoLast();
    platform::setFaultHook(nullptr);
    // Its name comes back; its tag could not, and it says why.
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", afterRun.at("n 1.mp3")}, {"b.mp3", kB}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: its old tag could not be written back: Disk full"), std::string::npos)
        << ui.messages[0];
    EXPECT_TRUE(ui.undoEnabled);
    EXPECT_TRUE(engine::UndoPending(logDir.file("undo.dat")));
    ui.messages.clear();
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", kA}, {"b.mp3", kB}}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.undoEnabled);
}

// Another tool took the tag off. Where the file system keeps a time of birth, identity and
// birth prove it the run's file, which gets its name back and keeps what it holds; elsewhere a
// number may have been given again, and a length the run did not leave is no proof.
TEST_F(VerifyingUndo, AFileWhoseTagWasTakenOffIsPutBackWhereItsBirthProvesIt) {
    run();
    platform::FileStatus st;
    ASSERT_FALSE(platform::fileStatus(tmp.file("n 1.mp3"), st));
    fs::resize_file(tmp.file("n 1.mp3"), kAudioA.size());
    engine.UndoLast();
    ASSERT_EQ(ui.messages.size(), 1u);
    if (st.created != 0) {
        EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", kAudioA}, {"b.mp3", kB}}));
        EXPECT_NE(ui.messages[0].find("a.mp3: its tag was changed since the run and was left as it is"),
                  std::string::npos)
            << ui.messages[0];
    } else {
        EXPECT_EQ(tmp.snapshot(), (Files{{"n 1.mp3", kAudioA}, {"b.mp3", kB}}));
        EXPECT_NE(ui.messages[0].find("a.mp3: not put back"), std::string::npos) << ui.messages[0];
    }
}

// The second Undo once had another file's old tag written into a file: now it changes
// nothing, in this engine or a new one, and the log says there is nothing left to undo.
TEST_F(VerifyingUndo, ASecondUndoChangesNothing) {
    EXPECT_FALSE(engine::UndoPending(logDir.file("undo.dat")));
    run();
    EXPECT_TRUE(engine::UndoPending(logDir.file("undo.dat")));
    engine.UndoLast();
    const Files undone = tmp.snapshot();
    ASSERT_EQ(undone, (Files{{"a.mp3", kA}, {"b.mp3", kB}}));
    EXPECT_FALSE(engine::UndoPending(logDir.file("undo.dat")));
    tmp.write("n 1.mp3", kAudioB + tag("Keep me"));  // a file that now has a name of the run
    const Files before = tmp.snapshot();
    engine.UndoLast();
    Recorder other;
    engine::RenameEngine fresh(other, logDir.file("undo.dat"));
    fresh.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(other.messages.empty());
}

// A log an older build wrote has no journal: Undo still puts the files back, and writes an
// old tag only over the tag the run wrote.
TEST_F(VerifyingUndo, ALogWithoutJournalIsStillUndone) {
    run();
    fs::remove(engine::UndoJournal::pathFor(logDir.file("undo.dat")));
    tmp.write("n 1.mp3", retitled(afterRun.at("n 1.mp3")));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", retitled(afterRun.at("n 1.mp3"))}, {"b.mp3", kB}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: its tag was changed since"), std::string::npos) << ui.messages[0];
    EXPECT_FALSE(engine::UndoPending(logDir.file("undo.dat")));
    const Files before = tmp.snapshot();
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
}

}  // namespace
}  // namespace enginetest
