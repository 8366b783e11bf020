// Undo where something went wrong: a damaged journal or log, a failure that goes away, a
// file set aside for a taken name, a foreign file on another volume, a run cut short before
// the next GO. Each ends compared file by file with what was there before GO.
#ifndef _WIN32

#include "KillSupport.h"
#include "engine/UndoJournal.h"
#include "support/Mounts.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace enginetest {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

const std::string kCutShort = "The last run was cut short and has not been undone. Undo it now?";

class UndoFault : public KillTest {
protected:
    std::string logPath() { return logDir.file("undo.dat"); }
    std::string journalPath() { return engine::UndoJournal::pathFor(logPath()); }
    std::string journalBytes() { return testsupport::TempDir::readFile(journalPath()); }
    void writeJournal(const std::string& bytes) { writeFile(journalPath(), bytes); }
    State all() { return stateOf(tmp.path()); }
    // Undo in a fresh engine, as after a restart: what it said, and whether it stays due.
    std::vector<std::string> undoFresh(bool* due = nullptr) {
        Recorder ui;
        engine::RenameEngine fresh(ui, logPath());
        fresh.UndoLast();
        if (due) *due = ui.undoEnabled;
        return ui.messages;
    }
};

// A journal that is there but cannot be read: Undo moves nothing, says so, and keeps both
// files; with the journal whole again, the next Undo puts back what it can prove.
struct Damage {
    const char* name;
    void (*apply)(std::string& journal);
    bool readError;  // the journal's bytes stay; one read of it fails
};

const Damage kDamages[] = {
    {"Emptied", [](std::string& j) { j.clear(); }, false},
    {"CutTo100Bytes", [](std::string& j) { j.resize(100); }, false},
    {"FlippedMagicByte", [](std::string& j) { j[3] ^= 0x20; }, false},
    {"FlippedStateByte", [](std::string& j) { j[9] ^= 0x01; }, false},
    {"FlippedDestinationByte", [](std::string& j) { j[20] ^= 0x01; }, false},
    {"FlippedFileCountByte", [](std::string& j) { j[272] ^= 0x04; }, false},
    {"OneReadError", [](std::string&) {}, true},
};

class DamagedJournal : public UndoFault, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedJournal, MovesNothingSaysSoAndKeepsBothFiles) {
    prepare(false);
    const State before = all();
    go();
    // Someone else's file now has the first file's new name.
    fs::remove(destination / "n 1.mp3");
    tmp.write("dst/n 1.mp3", "someone else's song");
    const State damagedAt = all();
    const std::string whole = journalBytes(), log = logDir.read("undo.dat");
    std::string damaged = whole;
    GetParam().apply(damaged);
    writeJournal(damaged);
    if (GetParam().readError) {
        const std::string journal = journalPath();
        platform::setFaultHook([journal](Operation op, const std::string& path) {
            if (op == Operation::Read && path == journal) return platform::makeError(platform::ErrDeviceIO);
            return platform::Error{};
        });
    }
    bool due = false;
    const std::vector<std::string> said = undoFresh(&due);
    platform::setFaultHook({});
    EXPECT_EQ(all(), damagedAt);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("The undo journal " + journalPath() + " is damaged"), std::string::npos) << said[0];
    EXPECT_TRUE(due);
    EXPECT_TRUE(engine::UndoPending(logPath()));
    EXPECT_EQ(journalBytes(), damaged);
    EXPECT_EQ(logDir.read("undo.dat"), log);

    writeJournal(whole);
    const std::vector<std::string> second = undoFresh(&due);
    State expected = before;
    expected.erase("src/a.mp3");
    expected["dst/n 1.mp3"] = damagedAt.at("dst/n 1.mp3");
    EXPECT_EQ(all(), expected);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find(tmp.file("src/a.mp3") + ": not put back: " + (destination / "n 1.mp3").string() +
                             " is not the file the run gave that name"),
              std::string::npos)
        << second[0];
}

INSTANTIATE_TEST_SUITE_P(Undo, DamagedJournal, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Files Undo cannot match are named, with the reason, and stay where the run put them.
struct Unmatched {
    const char* name;
    void (*apply)(std::string& journal, std::string& log);
    std::vector<std::string> named;  // the old names reported, with what the line says
};

const Unmatched kUnmatched[] = {
    {"JournalCutToItsHeader", [](std::string& j, std::string&) { j.resize(512); },
     {"a.mp3: not put back: its entry in the undo journal is damaged",
      "b.mp3: not put back: its entry in the undo journal is damaged",
      "c.mp3: not put back: its entry in the undo journal is damaged"}},
    // The key of the second entry.
    {"EntryFlipped", [](std::string& j, std::string&) { j[512 + 1096 + 9] ^= 0x01; },
     {"b.mp3: not put back: its entry in the undo journal is damaged"}},
    {"EntryEmptied", [](std::string& j, std::string&) { std::fill(j.begin() + 512 + 1096, j.begin() + 512 + 2 * 1096, '\0'); },
     {"b.mp3: not put back: its entry in the undo journal is missing"}},
    // The old name of the third record.
    {"RecordDisagrees", [](std::string&, std::string& log) { log[2 * 1288 + 2] = 'x'; },
     {"c.mp3: not put back: its record in the undo log and its entry in the undo journal disagree"}},
};

class UnmatchedFiles : public UndoFault, public ::testing::WithParamInterface<Unmatched> {};

TEST_P(UnmatchedFiles, AreNamedWithTheReasonAndLeftAsTheRunLeftThem) {
    prepare(false);
    const State before = all();
    go();
    const State afterRun = all();
    std::string journal = journalBytes(), log = logDir.read("undo.dat");
    GetParam().apply(journal, log);
    writeJournal(journal);
    logDir.write("undo.dat", log);
    bool due = false;
    const std::vector<std::string> said = undoFresh(&due);
    ASSERT_EQ(said.size(), 1u);
    const std::map<std::string, std::string> newNames = {{"a.mp3", "n 1.mp3"}, {"b.mp3", "n 2.mp3"}, {"c.mp3", "n 3.mp3"}};
    State expected = before;
    for (const std::string& line : GetParam().named) {
        EXPECT_NE(said[0].find(tmp.file("src/" + line)), std::string::npos) << line << "\nin: " << said[0];
        const std::string old = line.substr(0, 5), moved = "dst/" + newNames.at(old);
        expected.erase("src/" + old);
        expected[moved] = afterRun.at(moved);
    }
    EXPECT_EQ(all(), expected);
    EXPECT_TRUE(due);
}

INSTANTIATE_TEST_SUITE_P(Undo, UnmatchedFiles, ::testing::ValuesIn(kUnmatched),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure that goes away: the file it hit keeps every byte and attribute the run gave it,
// keeps its record, and the next Undo puts it back.
TEST_F(UndoFault, AFileNotPutBackStaysDueUntilItIsBack) {
    onEachVolume([&](bool) {
        const State before = stateOf(tmp.path() / "src");
        go();
        const State afterRun = stateOf(destination);
        platform::setFaultHook([](Operation op, const std::string& path) {
            // The move back of b: its rename, or the copy that brings it from the other volume.
            const bool move = op == Operation::Rename && path.size() > 7 && path.compare(path.size() - 7, 7, "n 2.mp3") == 0;
            const bool copy = op == Operation::Write && path.find("/.b.mp3.bmx-tmp-") != std::string::npos;
            return move || copy ? platform::makeError(platform::ErrDiskFull) : platform::Error{};
        });
        bool due = false;
        const std::vector<std::string> said = undoFresh(&due);
        platform::setFaultHook({});
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(tmp.file("src/b.mp3") + ": not put back (Disk full"), std::string::npos) << said[0];
        EXPECT_TRUE(due);
        State left = stateOf(destination);
        EXPECT_EQ(left, (State{{"n 2.mp3", afterRun.at("n 2.mp3")}}));
        State back = stateOf(tmp.path() / "src");
        EXPECT_EQ(back.size(), 2u);
        EXPECT_EQ(back.count("b.mp3"), 0u);

        EXPECT_TRUE(undoFresh(&due).empty());
        EXPECT_FALSE(due);
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
        EXPECT_TRUE(stateOf(destination).empty());
        EXPECT_TRUE(undoFresh().empty());
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    });
}

// "Rename Existing file following extension": the file set aside gets its name back once the
// run's file has left it, also after a run killed at any step.
class SetAside : public UndoFault {
protected:
    void prepareAside() {
        tmp.mkdir("src");
        destination = tmp.mkdir("dst");
        tmp.write("src/a.mp3", audio('a'));
        tmp.write("dst/new.mp3", audio('x'));
        ASSERT_FALSE(platform::setAttributes(tmp.file("dst/new.mp3"), platform::AttrHidden));
        options = engine::RenameOptions{};
        setText(options, 0, "new");
        options.dirDest = destination.string();
        options.optExistingLeave = false;
        options.optExistingRename = true;
        options.cboExt = ".old";
    }
    void goAside() {
        Recorder ui;
        engine::RenameEngine engine(ui, logPath());
        engine::ConversionList list;
        list.add("a.mp3", (tmp.path() / "src" / "").string());
        engine.Go(options, list);
    }
};

TEST_F(SetAside, UndoGivesTheSetAsideFileItsNameBack) {
    prepareAside();
    const State before = all();
    goAside();
    ASSERT_EQ(stateOf(destination).size(), 2u);
    ASSERT_EQ(stateOf(destination).count("new.old"), 1u);
    EXPECT_TRUE(undoFresh().empty());
    EXPECT_EQ(all(), before);
}

const KillPoint kAsideKills[] = {
    {"BeforeTheTakenNameIsSetAside", Operation::Rename, "dst/new.mp3", 1, false},
    {"BeforeTheFileTakesTheName", Operation::Rename, "src/a.mp3", 2, false},
    {"BeforeTheRecord", Operation::Write, "undo.dat", 1, false},
};

class KilledAside : public SetAside, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledAside, UndoInANewProcessPutsBothBack) {
    prepareAside();
    const State before = all();
    ASSERT_TRUE(killedAt(GetParam(), [&] { goAside(); })) << "the run never reached " << GetParam().name;
    const std::vector<std::string> said = undoFresh();
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(all(), before);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledAside, ::testing::ValuesIn(kAsideKills),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of the same length and time that someone put on the other volume under the run's
// name is not the run's file: that volume keeps identities, and the slack for its clock does
// not override them.
TEST_F(UndoFault, AForeignFileOfTheSameLengthAndTimeOnAnotherVolumeIsNotTaken) {
    if (!otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(true);
    options.optID3Keep = true;
    options.optID3Change = false;
    go();
    const fs::path moved = destination / "n 1.mp3";
    const std::string content = testsupport::TempDir::readFile(moved);
    const auto time = fs::last_write_time(moved);
    fs::remove(moved);
    std::string foreign = content;
    foreign[10] ^= 0x01;
    writeFile(moved, foreign);
    fs::last_write_time(moved, time);
    const std::vector<std::string> said = undoFresh();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(tmp.file("src/a.mp3") + ": not put back"), std::string::npos) << said[0];
    EXPECT_EQ(testsupport::TempDir::readFile(moved), foreign);
    EXPECT_FALSE(fs::exists(tmp.file("src/a.mp3")));
}

// A copy brought back from another volume is a new file: killed before Undo noted its
// identity, the next Undo knows it by its content.
TEST_F(UndoFault, ACopyBroughtBackIsKnownByItsContent) {
    if (!otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(true);
    const State before = stateOf(tmp.path() / "src");
    go();
    // The identity of c's copy, taken once it is back under its old name.
    ASSERT_TRUE(killedAt({"BeforeTheCopyIsKnown", Operation::Identity, "src/c.mp3", 2, true}, [&] { undoFresh(); }));
    EXPECT_TRUE(fs::exists(tmp.file("src/c.mp3")));
    const std::vector<std::string> said = undoFresh();
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    EXPECT_TRUE(stateOf(destination).empty());
}

// A GO after a run that was killed asks before that run's undo is dropped.
struct CutShortAnswer {
    const char* name;
    engine::UserInterface::Answer answer;
};

class CutShortRun : public UndoFault, public ::testing::WithParamInterface<CutShortAnswer> {};

TEST_P(CutShortRun, GoAsksFirst) {
    using Answer = engine::UserInterface::Answer;
    prepare(false);
    tmp.write("other.mp3", "other");
    const State before = all();
    ASSERT_TRUE(killedAt({"BeforeTheLastRecord", Operation::Write, "undo.dat", 3, false}, [&] { go(); }));
    const State killed = all();
    EXPECT_TRUE(engine::UndoCutShort(logPath()));

    Recorder ui;
    ui.answer = GetParam().answer;
    const int listed = goRenaming(ui, "other.mp3", tmp.stored());
    EXPECT_EQ(ui.questions, std::vector<std::string>{kCutShort});
    switch (GetParam().answer) {
    case Answer::Cancel:
        EXPECT_EQ(all(), killed);
        EXPECT_TRUE(engine::UndoCutShort(logPath()));
        EXPECT_EQ(listed, 1);
        break;
    case Answer::Yes:
        // Undone; the new run waits for another GO.
        EXPECT_EQ(all(), before);
        EXPECT_FALSE(engine::UndoPending(logPath()));
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Nothing of the list was renamed: press GO! again to rename it."});
        break;
    case Answer::No: {
        State expected = killed;
        expected["renamed.mp3"] = expected.at("other.mp3");
        expected.erase("other.mp3");
        EXPECT_EQ(all(), expected);
        EXPECT_FALSE(engine::UndoCutShort(logPath()));
        EXPECT_EQ(listed, 0);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CutShortRun,
                         ::testing::Values(CutShortAnswer{"Yes", engine::UserInterface::Answer::Yes},
                                           CutShortAnswer{"No", engine::UserInterface::Answer::No},
                                           CutShortAnswer{"Cancel", engine::UserInterface::Answer::Cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that went through is not asked about: the next GO replaces it as always.
TEST_F(UndoFault, AFinishedRunIsReplacedWithoutAQuestion) {
    prepare(false);
    go();
    EXPECT_TRUE(engine::UndoPending(logPath()));
    EXPECT_FALSE(engine::UndoCutShort(logPath()));
}

// exFAT through FUSE: a letter-case rename goes through a name of our own. Killed between its
// two renames, the file is found again by the next Undo, or the next GO.
class KilledCaseRename : public UndoFault, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledCaseRename, TheNextUndoOrGoGivesTheFileItsNameBack) {
    testsupport::ExfatMount volume;
    if (!volume.ok()) GTEST_SKIP() << "no exFAT volume through FUSE: " << volume.why();
    volume.write("song.mp3", "only copy");
    options = engine::RenameOptions{};
    setText(options, 0, "Song");
    options.dirDest = volume.path().string();
    const auto run = [&] {
        Recorder ui;
        engine::RenameEngine engine(ui, logPath());
        engine::ConversionList list;
        list.add("song.mp3", volume.stored());
        engine.Go(options, list);
    };
    ASSERT_TRUE(killedAt({"BetweenTheTwoRenames", Operation::Rename, "*/.bmx-case-", 1, false}, run));
    const Files stranded = volume.snapshot();
    ASSERT_EQ(stranded.size(), 1u);
    EXPECT_EQ(stranded.begin()->first.rfind(".bmx-case-", 0), 0u) << stranded.begin()->first;
    if (GetParam()) {
        EXPECT_TRUE(undoFresh().empty());
        EXPECT_EQ(volume.snapshot(), (Files{{"song.mp3", "only copy"}}));
    } else {
        // The next GO, told to drop the killed run, first gives the file its name back.
        volume.write("other.mp3", "other");
        Recorder ui;
        goRenaming(ui, "other.mp3", volume.stored());
        EXPECT_EQ(ui.questions, std::vector<std::string>{kCutShort});
        EXPECT_EQ(volume.snapshot(), (Files{{"song.mp3", "only copy"}, {"renamed.mp3", "other"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Next, KilledCaseRename, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Undo" : "Go"); });

}  // namespace
}  // namespace enginetest

#endif  // _WIN32
