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
    killThenUndo(c.point, {"a.mp3", "b.mp3", "c.mp3"});
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledRun, ::testing::ValuesIn(killCasesOf(kRunKills)), killCaseName);

// A file whose ID3v2 tag does not fit is made anew beside itself, and that file takes its
// place: killed at any step of that, Undo gives it back byte for byte, with nothing left beside it.
const KillPoint kRewriteKills[] = {
    {"BeforeTheOldRegionIsKept", Operation::Append, "undo.dat.id3v2", 2, false},
    {"BeforeTheNewFileIsMade", Operation::Open, "*/.d.mp3.bmx-tmp-", 1, false},
    {"BeforeTheNewFileIsKnown", Operation::Identity, "*/.d.mp3.bmx-tmp-", 1, false},
    {"WhileTheNewFileIsWritten", Operation::Write, "*/.d.mp3.bmx-tmp-", 2, false},
    {"BeforeTheNewFileTakesItsPlace", Operation::Rename, "*/.d.mp3.bmx-tmp-", 1, false},
    {"BeforeTheChosenAttributesGoOnTheNewFile", Operation::SetAttributes, "src/d.mp3", 3, false},
    {"BeforeTheRewrittenFileIsRenamed", Operation::Rename, "src/d.mp3", 1, false},
    {"BeforeTheRewrittenFileIsCopied", Operation::Write, "*.n 1.mp3.bmx-tmp-", 1, true},
    {"BeforeItsRecord", Operation::Write, "undo.dat", 1, false},
};

class RewriteKillTest : public KillTest {
protected:
    void prepareRewrite(bool otherVolume) {
        prepare(otherVolume);
        tmp.write("src/d.mp3", v2TagWithoutRoom() + audio('d') + tag("Delta", 5));
        ASSERT_FALSE(platform::setAttributes(tmp.file("src/d.mp3"), platform::AttrReadOnly | platform::AttrHidden));
    }
};

class KilledRewrite : public RewriteKillTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRewrite, UndoInANewProcessGivesTheFileBack) {
    const KillCase& c = GetParam();
    if (c.otherVolume && !otherVolumeAvailable())
        GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepareRewrite(c.otherVolume);
    killThenUndo(c.point, {"d.mp3"});
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledRewrite, ::testing::ValuesIn(killCasesOf(kRewriteKills)), killCaseName);

// Undo puts the old tag back through a file made anew as well: killed at any step of that, the
// next Undo ends exact, and one more changes nothing.
const KillPoint kRewriteUndoKills[] = {
    {"BeforeTheOldFileIsMade", Operation::Open, "*/.d.mp3.bmx-tmp-", 1, false},
    // Undo looks twice at the name first, for what the run may have left there.
    {"BeforeTheOldFileIsKnown", Operation::Identity, "*/.d.mp3.bmx-tmp-", 3, false},
    {"WhileTheOldFileIsWritten", Operation::Write, "*/.d.mp3.bmx-tmp-", 2, false},
    {"BeforeTheOldFileTakesItsPlace", Operation::Rename, "*/.d.mp3.bmx-tmp-", 1, false},
    {"BeforeTheID3v1TagGoesBack", Operation::Write, "src/d.mp3", 1, false},
};

class KilledRewriteUndo : public KilledRewrite {};

TEST_P(KilledRewriteUndo, TheNextUndoEndsExact) {
    const KillCase& c = GetParam();
    if (c.otherVolume && !otherVolumeAvailable())
        GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepareRewrite(c.otherVolume);
    const State before = stateOf(tmp.path() / "src");
    go({"d.mp3"});
    ASSERT_EQ(stateOf(destination).size(), 1u);
    ASSERT_TRUE(killedAt(c.point, [&] { undo(); })) << "Undo never reached " << c.point.name;
    EXPECT_NE(stateOf(tmp.path() / "src"), before);

    const std::vector<std::string> messages = undo();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    EXPECT_TRUE(stateOf(destination).empty());
    EXPECT_TRUE(undo().empty());
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledRewriteUndo, ::testing::ValuesIn(killCasesOf(kRewriteUndoKills)),
                         killCaseName);

// The next GO removes the new file a killed rewrite left half made, as Undo would.
TEST_F(RewriteKillTest, TheNextGoRemovesTheNewFileAKilledRewriteLeft) {
    prepareRewrite(false);
    ASSERT_TRUE(killedAt({"WhileTheNewFileIsWritten", Operation::Write, "*/.d.mp3.bmx-tmp-", 2, false},
                         [&] { go({"d.mp3"}); }));
    ASSERT_EQ(stateOf(tmp.path() / "src").size(), 5u);  // a, b, c, d and the new file in the making
    tmp.write("other.mp3", "other");
    Recorder ui;
    goRenaming(ui, "other.mp3", tmp.stored());
    const State now = stateOf(tmp.path() / "src");
    EXPECT_EQ(now.size(), 4u);
    ASSERT_EQ(now.count("d.mp3"), 1u);
    EXPECT_EQ(now.at("d.mp3").content.substr(0, v2TagWithoutRoom().size()), v2TagWithoutRoom());
    EXPECT_TRUE(std::filesystem::exists(tmp.file("renamed.mp3")));
}

// The store of old ID3v2 regions with its last entry cut short: by a kill while it was
// appended, before the file was touched, Undo passes over what is missing without a word; cut
// after the run, it says which file keeps the tag the run wrote. Every other file comes back
// exact, and that one keeps its audio and gets its name, ID3v1 tag and attributes back.
struct CutStore {
    const char* name;
    bool killed;  // else the run went through
};
void PrintTo(const CutStore& c, std::ostream* os) { *os << c.name; }

class CutStoreEntry : public RewriteKillTest, public ::testing::WithParamInterface<CutStore> {};

TEST_P(CutStoreEntry, UndoPutsBackEveryOtherFileAndLosesNothing) {
    const CutStore& c = GetParam();
    prepareRewrite(false);
    const State before = stateOf(tmp.path() / "src");
    const std::string store = logDir.file("undo.dat.id3v2");
    if (c.killed) {
        ASSERT_TRUE(killedAt({"BeforeTheSecondEntry", Operation::Append, "undo.dat.id3v2", 3, false},
                             [&] { go({"a.mp3", "d.mp3"}); }));
        // A kill cuts a long append where it stands: here, after the start of an entry.
        const std::string stored = testsupport::TempDir::readFile(store);
        std::ofstream(store, std::ios::binary | std::ios::app) << stored.substr(8, 100);
    } else {
        go({"a.mp3", "d.mp3"});
        std::filesystem::resize_file(store, std::filesystem::file_size(store) - 100);
    }

    const std::vector<std::string> messages = undo();
    const State after = stateOf(tmp.path() / "src");
    EXPECT_TRUE(stateOf(destination).empty());
    EXPECT_EQ(after.at("a.mp3"), before.at("a.mp3"));
    if (c.killed) {
        EXPECT_EQ(after, before);
        EXPECT_TRUE(messages.empty()) << messages.front();
        return;
    }
    ASSERT_EQ(after.size(), before.size());
    const FileState& d = after.at("d.mp3");
    const std::string oldEnd = audio('d') + tag("Delta", 5);
    EXPECT_EQ(d.content.substr(d.content.size() - oldEnd.size()), oldEnd);
    EXPECT_NE(d.content, before.at("d.mp3").content);  // the tag the run wrote
    EXPECT_EQ(d.attributes, before.at("d.mp3").attributes);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(tmp.file("src/d.mp3") + ": its old ID3v2 tag is missing from"), std::string::npos)
        << messages[0];
    EXPECT_EQ(messages[0].find("a.mp3"), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutStoreEntry,
                         ::testing::Values(CutStore{"ByAKillWhileItWasAppended", true},
                                           CutStore{"AfterTheRun", false}),
                         [](const auto& info) { return std::string(info.param.name); });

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
