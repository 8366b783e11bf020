// A run or an Undo killed at any step (SIGKILL in a child process, through the fault hook),
// then Undo in a fresh engine: every file is back byte for byte, with its name and
// attributes, and nothing of the run is left beside it.
#ifndef _WIN32

#include "KillSupport.h"

namespace enginetest {
namespace {

const KillPoint kRunKills[] = {
    {"BeforeTheFirstJournalEntry", Operation::Write, "undo.dat.journal", 2, false, true},
    {"BeforeAnAttributeChange", Operation::SetAttributes, "src/b.mp3", 1, false},
    {"BeforeTheTagStepClearsAttributes", Operation::SetAttributes, "src/b.mp3", 2, false},
    {"BeforeATagIsWrittenInPlace", Operation::Write, "src/a.mp3", 1, false},
    {"BeforeTheOldID3v2RegionIsKept", Operation::Append, "undo.dat.id3v2", 2, false},
    {"BeforeTheID3v2TagIsWritten", Operation::Write, "src/a.mp3", 2, false},
    {"BeforeATagIsAppended", Operation::Append, "src/b.mp3", 1, false},
    {"BeforeARename", Operation::Rename, "src/b.mp3", 1, false},
    {"BeforeARecord", Operation::Write, "undo.dat", 2, false},
    {"BeforeTheLastRecord", Operation::Write, "undo.dat", 3, false},
    {"BeforeTheCopyIsOpened", Operation::Open, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheCopyIsWritten", Operation::Write, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheCopyTakesItsName", Operation::Rename, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheOriginalIsRemoved", Operation::Remove, "src/b.mp3", 1, true},
};

class KilledRun : public KillTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, UndoInANewProcessGivesEveryFileBack) {
    const KillCase& c = GetParam();
    if (c.otherVolume && !otherVolumeAvailable())
        GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(c.otherVolume);
    const State before = stateOf(tmp.path() / "src");
    ASSERT_TRUE(killedAt(c.point, [&] { go(); })) << "the run never reached " << c.point.name;
    if (!c.point.beforeAnyChange) {
        EXPECT_NE(stateOf(tmp.path() / "src"), before);  // the kill came mid-run
    }

    const std::vector<std::string> messages = undo();
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    EXPECT_TRUE(stateOf(destination).empty());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledRun, ::testing::ValuesIn(killCasesOf(kRunKills)), killCaseName);

// A run long enough to go in batches (64 files: four a batch), its names from a counter
// alone, so that a batch's journal entries go in one write before its first rename; or with
// the attributes changed, each file's entry before its change. Both write a batch's records
// after its last file.
struct BatchKill {
    const char* name;
    Operation op;
    const char* path;
    int occurrence;
};
const BatchKill kBatchKills[] = {
    {"BeforeTheSecondBatchsEntries", Operation::Write, "undo.dat.journal", 3},
    {"BetweenTheSecondBatchsEntriesAndItsFirstRename", Operation::Rename, "*/src/t", 5},
    {"InTheMiddleOfTheSecondBatch", Operation::Rename, "*/src/t", 7},
    {"BetweenTheSecondBatchsLastRenameAndItsRecords", Operation::Write, "undo.dat", 2},
    {"BeforeTheLastBatchsRecords", Operation::Write, "undo.dat", 16},
};
struct BatchKillCase {
    BatchKill kill;
    bool attributesChanged;
};
std::vector<BatchKillCase> batchKillCases() {
    std::vector<BatchKillCase> cases;
    for (bool changed : {false, true})
        for (const BatchKill& k : kBatchKills) cases.push_back({k, changed});
    return cases;
}

inline void PrintTo(const BatchKillCase& c, std::ostream* out) { *out << c.kill.name; }

class KilledBatch : public KillTest, public ::testing::WithParamInterface<BatchKillCase> {
protected:
    static constexpr int kFiles = 64;
    engine::ConversionList list;

    void prepareBatch(bool attributesChanged) {
        tmp.mkdir("src");
        destination = tmp.mkdir("dst");
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "t" + std::to_string(100 + i) + ".mp3";
            tmp.write("src/" + name, audio(static_cast<char>('a' + i % 26)) + name);
            std::uint16_t attributes = platform::AttrArchive;
            if (i % 5 == 0) attributes |= platform::AttrReadOnly;
            if (i % 7 == 0) attributes |= platform::AttrHidden;
            ASSERT_FALSE(platform::setAttributes(tmp.file("src/" + name), attributes));
            list.add(name, (tmp.path() / "src" / "").string());
        }
        options = {};
        setText(options, 0, "n");
        setNumbers(options, 1, "1", "1", true);
        options.dirDest = destination.string();
        if (attributesChanged) {
            options.optAtribKeep = false;
            options.optAtribChange = true;
            options.chkAtribSystem = 1;
        }
    }
};

TEST_P(KilledBatch, UndoInANewProcessGivesEveryFileBack) {
    const BatchKillCase& c = GetParam();
    prepareBatch(c.attributesChanged);
    const State before = stateOf(tmp.path() / "src");
    const KillPoint point{c.kill.name, c.kill.op, c.kill.path, c.kill.occurrence, false};
    ASSERT_TRUE(killedAt(point, [&] {
        Recorder ui;
        engine::RenameEngine engine(ui, logDir.file("undo.dat"));
        engine.Go(options, list);
    })) << "the run never reached " << c.kill.name;
    EXPECT_NE(stateOf(tmp.path() / "src"), before);  // the first batch at least was renamed

    const std::vector<std::string> messages = undo();
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    EXPECT_TRUE(stateOf(destination).empty());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(BatchKillPoints, KilledBatch, ::testing::ValuesIn(batchKillCases()),
                         [](const ::testing::TestParamInfo<BatchKillCase>& info) {
                             return std::string(info.param.attributesChanged ? "AttributesChanged_" : "NamesOnly_") +
                                    info.param.kill.name;
                         });

// The next GO removes the copy a killed move left, as Undo would: it alone knows of it.
TEST_F(KillTest, TheNextGoRemovesTheCopyAKilledMoveLeft) {
    if (!otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(true);
    ASSERT_TRUE(killedAt({"BeforeTheCopyTakesItsName", Operation::Rename, "*.n 2.mp3.bmx-tmp-", 1, true}, [&] { go(); }));
    const State left = stateOf(destination);
    ASSERT_EQ(left.size(), 2u);  // "n 1.mp3" and the copy of b
    tmp.write("other.mp3", "other");
    Recorder ui;
    goRenaming(ui, "other.mp3", tmp.stored());
    State now = stateOf(destination);
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.count("n 1.mp3"), 1u);
    EXPECT_TRUE(std::filesystem::exists(tmp.file("src/b.mp3")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("renamed.mp3")));
}

// An Undo killed midway and run again ends exact; one more Undo after that changes nothing.
TEST_F(KillTest, KilledUndoRunAgainEndsExactAndASecondUndoChangesNothing) {
    onEachVolume([&](bool other) {
        const State before = stateOf(tmp.path() / "src");
        go();
        const State renamed = stateOf(destination);
        ASSERT_EQ(renamed.size(), 3u);
        // Undo goes from the last file: c first, then b, then a.
        for (const KillPoint& k : {KillPoint{"WhileACopyComesBack", Operation::Write, "*/.c.mp3.bmx-tmp-", 1, true},
                                   KillPoint{"BeforeTheSecondRenameBack", Operation::Rename, "*n 2.mp3", 1, false},
                                   KillPoint{"BeforeATagGoesBack", Operation::Write, "src/a.mp3", 1, false}}) {
            if (k.otherVolumeOnly && !other) continue;
            SCOPED_TRACE(k.name);
            ASSERT_TRUE(killedAt(k, [&] { undo(); })) << "Undo never reached " << k.name;
            EXPECT_NE(stateOf(tmp.path() / "src"), before);
        }
        const std::vector<std::string> messages = undo();
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
        EXPECT_TRUE(stateOf(destination).empty());
        EXPECT_TRUE(undo().empty());
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    });
}

}  // namespace
}  // namespace enginetest

#endif  // _WIN32
