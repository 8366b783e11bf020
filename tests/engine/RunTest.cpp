// A whole GO: messages, the list, the trap's cases, taken targets, attributes, the log.
#include "EngineFixture.h"
#include "support/Attributes.h"

#include "engine/UndoJournal.h"
#include "engine/UndoRecord.h"
#include "platform/RecordFile.h"

#include <filesystem>
#include <set>

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using platform::Operation;

TEST_F(EngineTest, NoPartInUseStopsBeforeAnything) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    logDir.write("undo.dat", "previous log");
    go();
    go();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"You have to define a new filename.",
                                                    "You have to define a new filename."}));
    EXPECT_EQ(logDir.read("undo.dat"), "previous log");
    EXPECT_EQ(list.size(), 1);
    EXPECT_FALSE(ui.undoEnabled);
    EXPECT_FALSE(ui.busy);
}

TEST_F(EngineTest, EmptyNamesAreSaidOnceInTheRunsReportWithTheirReason) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}});
    list_("a.mp3");
    list_("b.mp3");
    list_("c.mp3");
    useText(0, "");
    go();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"No filename created. Please select a part to include.\n\n" +
                                                    tmp.file("a.mp3") + ": the parts in use give it no text\n" +
                                                    tmp.file("b.mp3") + ": the parts in use give it no text\n" +
                                                    tmp.file("c.mp3") + ": the parts in use give it no text"}));
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}}));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(ui.undoEnabled);

    // A tag field that is empty, and a replacement that takes all, are told apart; other
    // problems of the run follow in their own section of the same message.
    tmp.write("tagged.mp3", kMpegAudio + tagBytes("t", "xx", 17));
    list_("c.mp3");
    list_("tagged.mp3");
    list_("gone.mp3");
    useArtist(0);
    options.chkReplace = 1;
    options.txtReplaceSource = "x";
    ui.messages.clear();
    go();
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string said = "No filename created. Please select a part to include.\n\n" + tmp.file("c.mp3") +
                             ": its ID3 artist is empty\n" + tmp.file("tagged.mp3") +
                             ": the find-and-replace left nothing of its name\n\n"
                             "Some files were not handled as asked:\n\n" +
                             tmp.file("gone.mp3") + ": not renamed: File not found";
    EXPECT_EQ(ui.messages[0].substr(0, said.size()), said);
}

TEST_F(EngineTest, VanishedFileIsSkippedAndTheOthersRenamed) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}});
    list_("a.mp3");
    list_("b.mp3");
    list_("c.mp3");
    fs::remove(tmp.file("b.mp3"));
    useText(0, "n");
    useNumbers(1, "1");
    go();
    // The vanished file took its number before the attribute step found it missing.
    EXPECT_EQ(tmp.snapshot(), (Files{{"n 1.mp3", "A"}, {"n 3.mp3", "C"}}));
    EXPECT_EQ(logSize(), 3u * 1288u);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("b.mp3: not renamed: File not found"), std::string::npos) << ui.messages[0];
}

TEST_F(EngineTest, MovesIntoTheDestinationDirectory) {
    tmp.mkdir("src");
    tmp.mkdir("dst");
    tmp.write("src/a.mp3", "A");
    list_("a.mp3", "src");
    options.dirDest = (tmp.path() / "dst").string();
    useText(0, "moved");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"dst/moved.mp3", "A"}}));
}

// The destination holds Song.mp3 already; the run renames x.mp3 to Song.mp3.
struct ConflictCase {
    const char* name;
    void (*choose)(engine::RenameOptions&);
    std::string cboExt;
    Files expected;
};

const ConflictCase kConflicts[] = {
    {"Leave", [](engine::RenameOptions&) {}, ".old",
     {{"x.mp3", "mine"}, {"Song.mp3", "theirs"}}},
    {"Kill", [](engine::RenameOptions& o) { o.optExistingLeave = false; o.optExistingKill = true; }, ".old",
     {{"Song.mp3", "mine"}}},
    {"RenameAside", [](engine::RenameOptions& o) { o.optExistingLeave = false; o.optExistingRename = true; },
     ".old", {{"Song.mp3", "mine"}, {"Song.old", "theirs"}}},
    {"RenameAsideTypedWithoutDot",
     [](engine::RenameOptions& o) { o.optExistingLeave = false; o.optExistingRename = true; }, "bak",
     {{"Song.mp3", "mine"}, {"Songbak", "theirs"}}},
    // The ending could otherwise carry the existing file out of the directory.
    {"RenameAsideUnsafeEndingRefused",
     [](engine::RenameOptions& o) { o.optExistingLeave = false; o.optExistingRename = true; }, "/../x",
     {{"x.mp3", "mine"}, {"Song.mp3", "theirs"}}},
};

class Conflict : public EngineTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(Conflict, TakenTargetFollowsTheChoice) {
    const ConflictCase& c = GetParam();
    addFiles({{"x.mp3", "mine"}, {"Song.mp3", "theirs"}});
    list_("x.mp3");
    useText(0, "Song");
    c.choose(options);
    options.cboExt = c.cboExt;
    go();
    EXPECT_EQ(tmp.snapshot(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(IfFileExists, Conflict, ::testing::ValuesIn(kConflicts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, RenameAsideWhoseNameIsTakenLeavesAllThree) {
    addFiles({{"x.mp3", "mine"}, {"Song.mp3", "theirs"}, {"Song.xxx", "older"}});
    list_("x.mp3");
    useText(0, "Song");
    options.optExistingLeave = false;
    options.optExistingRename = true;
    options.cboExt = ".xxx";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"x.mp3", "mine"}, {"Song.mp3", "theirs"}, {"Song.xxx", "older"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("x.mp3: not renamed"), std::string::npos);
}

// Two songs of the run that compose to the same name: deleting the first one's new file
// would lose a song.
TEST_F(EngineTest, KillNeverDeletesAFileOfTheRun) {
    for (bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "kill" : "rename aside");
        testsupport::TempDir dir;
        options.dirDest = dir.path().string();
        dir.write("a.mp3", "A");
        dir.write("b.mp3", "B");
        list.add("a.mp3", dir.stored());
        list.add("b.mp3", dir.stored());
        useText(0, "same");
        options.optExistingLeave = false;
        options.optExistingKill = kill;
        options.optExistingRename = !kill;
        go();
        EXPECT_EQ(dir.snapshot(), (Files{{"same.mp3", "A"}, {"b.mp3", "B"}}));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_NE(ui.messages.back().find("b.mp3: not renamed: same.mp3 is another file of this run"),
                  std::string::npos)
            << ui.messages.back();
    }
}

TEST_F(EngineTest, KillNeverDeletesAFileStillToBeRenamed) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "b");  // a.mp3 -> b.mp3, which is the next file of the run
    options.optExistingLeave = false;
    options.optExistingKill = true;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
}

TEST_F(EngineTest, TargetThatIsTheFileItselfIsNeverDeleted) {
    tmp.write("Song.mp3", "only copy");
    list_("Song.mp3");
    useOld(0);
    options.optExistingLeave = false;
    options.optExistingKill = true;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Song.mp3", "only copy"}}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(EngineTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
    tmp.mkdir("dst");
    for (const std::string bad : {"../escaped", "a/b", "a\\b", "what?", "tab\tname", "a:b"}) {
        SCOPED_TRACE(bad);
        tmp.write("dst/x.mp3", "X");
        list.add("x.mp3", (tmp.path() / "dst" / "").string());
        options.dirDest = (tmp.path() / "dst").string();
        options.chkUse[0] = 1;
        options.txtText[0] = bad;
        go();
        EXPECT_EQ(tmp.snapshot(), (Files{{"dst/x.mp3", "X"}}));
    }
    options.optExtOld = false;
    options.optExtNew = true;
    options.txtText[0] = ".";
    options.txtNewExt = "";
    list.add("x.mp3", (tmp.path() / "dst" / "").string());
    go();  // would be ".."
    EXPECT_EQ(tmp.snapshot(), (Files{{"dst/x.mp3", "X"}}));
}

TEST_F(EngineTest, KeepAttributesLeavesThemAsTheyWere) {
    tmp.write("a.mp3", "A");
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), platform::AttrReadOnly | platform::AttrArchive));
    list_("a.mp3");
    useText(0, "b");
    go();
    EXPECT_EQ(attributes("b.mp3"), platform::AttrReadOnly | platform::AttrArchive);
}

// Under "Keep As Is" with no tag written nothing changes the attributes: they are not read,
// and the record holds the value of a file left alone. A retry that must clear them reads
// them first, so that Undo gives them back.
TEST_F(EngineTest, KeptAttributesAreReadOnlyWhereARetryClearsThem) {
    struct Case {
        const char* name;
        bool renameRefusedOnce;
        std::uint16_t afterRun;
        std::int16_t recorded;
    };
    const std::uint16_t kept = platform::AttrReadOnly | platform::AttrArchive;
    for (const Case& c : {Case{"renamed", false, kept, engine::kAttributesUnknown},
                          Case{"rename refused once for access", true, platform::AttrNormal,
                               static_cast<std::int16_t>(testsupport::readBack(kept))}}) {
        SCOPED_TRACE(c.name);
        list.clear();
        tmp.write("a.mp3", "A");
        ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), kept));
        list_("a.mp3");
        useText(0, "b");
        int renames = 0, reads = 0;
        platform::setFaultHook([&](Operation op, const std::string& path) {
            if (op == Operation::GetAttributes && path.find("a.mp3") != std::string::npos) ++reads;
            if (op == Operation::Rename && c.renameRefusedOnce && renames++ == 0)
                return platform::makeError(platform::ErrPathFileAccess);
            return platform::Error{};
        });
        go();
        platform::setFaultHook({});
        EXPECT_EQ(tmp.snapshot(), (Files{{"b.mp3", "A"}}));
        EXPECT_EQ(attributes("b.mp3"), testsupport::readBack(c.afterRun));
        if (!c.renameRefusedOnce) {
            EXPECT_EQ(reads, 0);
        }
        platform::RecordFile log;
        ASSERT_FALSE(log.open(logDir.file("undo.dat"), engine::kUndoRecordSize, false));
        engine::UndoRecord::Bytes bytes{};
        ASSERT_FALSE(log.read(1, bytes.data()));
        EXPECT_EQ(engine::UndoRecord::parse(bytes).oldAttributes, c.recorded);
        log.close();

        engine.UndoLast();
        EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
        EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(kept));
        platform::setAttributes(tmp.file("a.mp3"), platform::AttrNormal);
        fs::remove(tmp.file("a.mp3"));
    }
}

// A file that keeps its name, attributes and tag is not touched: its attributes are not
// even read (a read that would fail says nothing), its record tells Undo to pass it over,
// and Undo has nothing to report. The first taken name is tried by a rename; after it the
// others are known taken before the file is touched.
TEST_F(EngineTest, FilesTheRunLeavesAreNotTouchedAndUndoPassesThemOver) {
    struct Case {
        const char* name;
        bool taken;
        std::uint32_t firstPassedOver;
    };
    for (const Case& c : {Case{"new name = old name", false, 1}, Case{"taken, don't rename", true, 2}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        options = {};
        options.dirDest = dir.path().string();
        list.clear();
        Files before{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}};
        for (const auto& [name, content] : before) {
            dir.write(name, content);
            ASSERT_FALSE(platform::setAttributes(dir.file(name), platform::AttrReadOnly | platform::AttrArchive));
            ASSERT_EQ(list.add(name, dir.stored()), engine::ConversionList::AddResult::Added);
        }
        if (c.taken) {
            for (const char* name : {" 1.mp3", " 2.mp3", " 3.mp3"}) {
                dir.write(name, "theirs");
                before[name] = "theirs";
            }
            useNumbers(0, "1");
        } else {
            useOld(0);
        }
        platform::setFaultHook([&](Operation op, const std::string& path) {
            if (op == Operation::GetAttributes && path.find("a.mp3") == std::string::npos)
                return platform::makeError(platform::ErrFileAlreadyOpen, path);
            return platform::Error{};
        });
        ui.messages.clear();
        go();
        platform::setFaultHook({});
        const std::string report = ui.messages.empty() ? std::string() : ui.messages.back();
        if (c.taken) {
            for (const char* name : {" 1.mp3", " 2.mp3", " 3.mp3"})
                EXPECT_NE(report.find(std::string("not renamed: ") + name + " already exists"), std::string::npos)
                    << report;
        } else {
            EXPECT_TRUE(ui.messages.empty()) << report;
        }
        platform::RecordFile log;
        ASSERT_FALSE(log.open(logDir.file("undo.dat"), engine::kUndoRecordSize, false));
        for (std::uint32_t n = c.firstPassedOver; n <= 3; ++n) {
            engine::UndoRecord::Bytes bytes{};
            ASSERT_FALSE(log.read(n, bytes.data()));
            EXPECT_TRUE(engine::UndoRecord::parse(bytes).oldName.find_first_not_of(' ') == std::string::npos) << n;
        }
        log.close();

        ui.messages.clear();
        engine.UndoLast();
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_EQ(dir.snapshot(), before);
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
            std::uint16_t a = 0;
            EXPECT_FALSE(platform::getAttributes(dir.file(name), a));
            EXPECT_EQ(a, platform::AttrReadOnly | platform::AttrArchive) << name;
        }
    }
}

// Under "Don't rename file", after a taken name the next file's name is tried before the
// file is asked anything; a free name still has the file asked, so a directory is not renamed.
TEST_F(EngineTest, AfterATakenNameTheNameIsTriedFirst) {
    Files before{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}};
    for (const auto& [name, content] : before) tmp.write(name, content);
    std::filesystem::create_directory(tmp.path() / "sub");
    for (const char* name : {"a.mp3", "b.mp3", "sub", "c.mp3", "d.mp3"})
        ASSERT_EQ(list.add(name, tmp.stored()), engine::ConversionList::AddResult::Added);
    for (const char* name : {" 1.mp3", " 2.mp3", " 4.mp3"}) {
        tmp.write(name, "theirs");
        before[name] = "theirs";
    }
    useNumbers(0, "1");
    // Asking b.mp3 what it is fails: the run must not ask.
    platform::setFaultHook([&](Operation op, const std::string& path) {
        if (op == Operation::Identity && path.find("b.mp3") != std::string::npos)
            return platform::makeError(platform::ErrFileAlreadyOpen, path);
        return platform::Error{};
    });
    go();
    platform::setFaultHook({});
    ASSERT_FALSE(ui.messages.empty());
    const std::string& report = ui.messages.back();
    for (const char* name : {" 1.mp3", " 2.mp3", " 4.mp3"})
        EXPECT_NE(report.find(std::string("not renamed: ") + name + " already exists"), std::string::npos) << report;
    EXPECT_NE(report.find("it is a directory"), std::string::npos) << report;
    Files after = before;
    after.erase("d.mp3");
    after[" 5.mp3"] = "D";
    EXPECT_EQ(tmp.snapshot(), after);
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "sub"));

    ui.messages.clear();
    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(tmp.snapshot(), before);
}

TEST_F(EngineTest, ChangeAttributesSetsExactlyTheCheckedOnes) {
    tmp.write("a.mp3", "A");
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), platform::AttrReadOnly | platform::AttrHidden));
    list_("a.mp3");
    useText(0, "b");
    options.optAtribKeep = false;
    options.optAtribChange = true;
    options.chkAtribArchive = 1;
    go();
    EXPECT_EQ(attributes("b.mp3"), platform::AttrArchive);
    platform::RecordFile log;
    ASSERT_FALSE(log.open(logDir.file("undo.dat"), engine::kUndoRecordSize, false));
    engine::UndoRecord::Bytes bytes{};
    ASSERT_FALSE(log.read(1, bytes.data()));
    const auto record = engine::UndoRecord::parse(bytes);
    EXPECT_EQ(record.oldAttributes, testsupport::readBack(3));
    EXPECT_EQ(record.newAttributeValue, 32);
}

// Access errors clear the attributes and retry once; a second failure goes on.
TEST_F(EngineTest, AccessErrorOnRenameRetriesOnceAfterClearingAttributes) {
    tmp.write("a.mp3", "A");
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), platform::AttrReadOnly));
    list_("a.mp3");
    useText(0, "b");
    int renames = 0;
    platform::setFaultHook([&](Operation op, const std::string&) {
        if (op == Operation::Rename && renames++ == 0) return platform::makeError(platform::ErrPathFileAccess);
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(tmp.snapshot(), (Files{{"b.mp3", "A"}}));
    EXPECT_EQ(attributes("b.mp3"), testsupport::readBack(platform::AttrNormal));
    EXPECT_EQ(renames, 2);
}

// The retry after an access error still meets a taken target with the chosen handling.
TEST_F(EngineTest, AccessErrorThenTakenTargetStillFollowsTheChoice) {
    addFiles({{"x.mp3", "mine"}, {"Song.mp3", "theirs"}});
    list_("x.mp3");
    useText(0, "Song");
    options.optExistingLeave = false;
    options.optExistingKill = true;
    int renames = 0;
    platform::setFaultHook([&](Operation op, const std::string&) {
        if (op == Operation::Rename && renames++ == 0) return platform::makeError(platform::ErrPathFileAccess);
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(tmp.snapshot(), (Files{{"Song.mp3", "mine"}}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(EngineTest, AccessErrorThatPersistsIsReportedNotLooped) {
    addFiles({{"a.mp3", "A"}, {"c.mp3", "C"}});
    list_("a.mp3");
    list_("c.mp3");
    useOld(0);
    useText(1, "2");
    int renames = 0;
    platform::setFaultHook([&](Operation op, const std::string& path) {
        if (op == Operation::Rename && path.find("a.mp3") != std::string::npos) {
            ++renames;
            return platform::makeError(platform::ErrPathFileAccess);
        }
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"c2.mp3", "C"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: not renamed: Path/File access error"), std::string::npos)
        << ui.messages[0];
}

// The record keeps the attributes from before any step, and a file that stays where it was
// gets back the attributes cleared for a retry.
TEST_F(EngineTest, AttributesClearedForARetryComeBackWhenTheFileStays) {
    addFiles({{"a.mp3", "A"}, {"c.mp3", "C"}});
    const std::uint16_t hiddenReadOnly = platform::AttrHidden | platform::AttrReadOnly;
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), hiddenReadOnly));
    ASSERT_FALSE(platform::setAttributes(tmp.file("c.mp3"), hiddenReadOnly));
    list_("a.mp3");
    list_("c.mp3");
    useOld(0);
    useText(1, "2");
    options.optAtribKeep = false;
    options.optAtribChange = true;
    options.chkAtribSystem = 1;
    int attributeSets = 0;
    platform::setFaultHook([&](Operation op, const std::string& path) {
        // c: the attribute change fails once, then works after the clearing.
        if (op == Operation::SetAttributes && path.find("c.mp3") != std::string::npos && attributeSets++ == 0)
            return platform::makeError(platform::ErrPathFileAccess);
        // a: every rename fails.
        if (op == Operation::Rename && path.find("a.mp3") != std::string::npos)
            return platform::makeError(platform::ErrPathFileAccess);
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"c2.mp3", "C"}}));
    EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(platform::AttrSystem));
    EXPECT_EQ(attributes("c2.mp3"), testsupport::readBack(platform::AttrSystem));
    platform::RecordFile log;
    ASSERT_FALSE(log.open(logDir.file("undo.dat"), engine::kUndoRecordSize, false));
    for (std::uint32_t n : {1u, 2u}) {
        engine::UndoRecord::Bytes bytes{};
        ASSERT_FALSE(log.read(n, bytes.data()));
        EXPECT_EQ(engine::UndoRecord::parse(bytes).oldAttributes, testsupport::readBack(hiddenReadOnly)) << n;
    }
    log.close();

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"c.mp3", "C"}}));
    EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(hiddenReadOnly));
    EXPECT_EQ(attributes("c.mp3"), testsupport::readBack(hiddenReadOnly));
}

TEST_F(EngineTest, StartValueAbove32767StopsBeforeAnything) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useNumbers(1, "40000");
    go();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Second Part"), std::string::npos);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
    EXPECT_EQ(list.size(), 1);
    EXPECT_FALSE(fs::exists(logDir.file("undo.dat")));

    ui.messages.clear();
    useText(0, "x");
    options.optNumbers[1] = false;
    options.optText[1] = true;  // an unused start value does not matter
    options.chkID3ChangeTitle = 1;
    options.optID3Num = true;
    options.optID3Text = false;
    options.txtID3NumStart = "99999";
    go();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("ID3 title"), std::string::npos);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
}

TEST_F(EngineTest, UndoLogThatCannotBeCreatedRenamesNothing) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useText(0, "b");
    platform::setFaultHook([](Operation op, const std::string& path) {
        if (op == Operation::Open && path.find("undo.dat") != std::string::npos)
            return platform::makeError(platform::ErrDiskFull);
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Nothing was renamed"), std::string::npos);
    EXPECT_EQ(list.size(), 1);
}

TEST_F(EngineTest, LogThatCannotBeWrittenStopsTheRun) {
    useText(0, "n");
    useNumbers(1, "1");
    // The second record, or the second file's journal entry (the journal's header comes first).
    for (const auto& [log, failingWrite] : {std::pair{"undo.dat", 2}, std::pair{"undo.dat.journal", 3}}) {
        SCOPED_TRACE(log);
        addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}});
        list.clear();
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) list_(n);
        ui.messages.clear();
        const std::string suffix = log;
        int writes = 0;
        platform::setFaultHook([&](Operation op, const std::string& path) {
            if (op == Operation::Write && path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 && ++writes == failingWrite)
                return platform::makeError(platform::ErrDiskFull);
            return platform::Error{};
        });
        go();
        platform::setFaultHook(nullptr);
        // The record fails after its file is done; the journal fails before the file is touched.
        EXPECT_EQ(tmp.snapshot(), suffix == "undo.dat"
                                      ? (Files{{"n 1.mp3", "A"}, {"n 2.mp3", "B"}, {"c.mp3", "C"}})
                                      : (Files{{"n 1.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}}));
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list.at(0).name, "c.mp3");
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_NE(ui.messages[0].find("undo log could not be written"), std::string::npos);
        // What the run did is undone all the same.
        engine.UndoLast();
        EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}}));
    }
}

TEST_F(EngineTest, DirectoryTooLongForTheLogIsLeftAlone) {
    if (platform::kSeparator == '\\')
        GTEST_SKIP() << "a directory longer than 255 characters is beyond MAX_PATH: the program cannot reach one on Windows";
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(30, 'f');
    tmp.write(deep + "/a.mp3", "A");
    list_("a.mp3", deep);
    options.dirDest = (tmp.path() / deep).string();
    useText(0, "b");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{deep + "/a.mp3", "A"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("too long"), std::string::npos);
}

TEST_F(EngineTest, ProblemReportShowsEveryLine) {
    tmp.write("taken.mp3", "T");
    for (int i = 0; i < 25; ++i) {
        const std::string name = "f" + std::to_string(i) + ".mp3";
        tmp.write(name, name);
        list_(name);
    }
    useText(0, "taken");
    go();
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& m = ui.messages[0];
    EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 26) << m;  // the heading, a blank line, 25 lines
    EXPECT_NE(m.find("f24.mp3"), std::string::npos);
    EXPECT_EQ(m.find("more"), std::string::npos);
}

// A list long enough to go in batches: what a file's planning finds (a directory in its
// place) and what its rename meets (a refusal) are reported in the order of the list, and
// Undo gives back what was renamed.
TEST_F(EngineTest, ReportOfABatchFollowsTheList) {
    Files before;
    for (int i = 0; i < 64; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".mp3";
        if (i == 2 || i == 6) {
            std::filesystem::create_directory(tmp.path() / name);
        } else {
            tmp.write(name, name);
            before[name] = name;
        }
        list_(name);
    }
    useText(0, "n");
    useNumbers(1, "1");
    options.dirDest = tmp.mkdir("dst").string();
    platform::setFaultHook([&](Operation op, const std::string& path) {
        if (op == Operation::Rename && (path.find("f101.mp3") != std::string::npos || path.find("f105.mp3") != std::string::npos))
            return platform::makeError(platform::ErrDeviceIO, path);
        return platform::Error{};
    });
    go();
    platform::setFaultHook({});
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& report = ui.messages[0];
    std::size_t at = 0;
    for (const std::string line : {"f101.mp3: not renamed", "f102.mp3: not renamed: it is a directory",
                                   "f105.mp3: not renamed", "f106.mp3: not renamed: it is a directory"}) {
        const std::size_t found = report.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << report;
        at = found + line.size();
    }
    EXPECT_EQ(tmp.snapshot().count("dst/n 1.mp3"), 1u);
    EXPECT_EQ(tmp.snapshot().count("dst/n 64.mp3"), 1u);

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
}

// Each file of a batch is planned into a slot that an earlier batch's file used: a file that
// is gone by its turn is recorded where it was, never under the name a file before it in
// its slot was given, and Undo passes it over without a word.
TEST_F(EngineTest, FileGoneInALaterBatchIsRecordedWhereItWas) {
    Files before;
    const std::set<int> gone = {5, 9, 30, 61};  // a batch is four files: slot 1 of later batches, and others
    for (int i = 0; i < 64; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".mp3";
        tmp.write(name, name);
        list_(name);
        if (gone.count(i) == 0) before[name] = name;
    }
    for (const int i : gone) std::filesystem::remove(tmp.path() / ("f" + std::to_string(100 + i) + ".mp3"));
    useText(0, "n");
    useNumbers(1, "1");
    options.dirDest = tmp.mkdir("dst").string();
    go();
    platform::RecordFile log;
    ASSERT_FALSE(log.open(logDir.file("undo.dat"), engine::kUndoRecordSize, false));
    for (std::uint32_t n = 1; n <= 64; ++n) {
        engine::UndoRecord::Bytes bytes{};
        ASSERT_FALSE(log.read(n, bytes.data()));
        engine::UndoRecord r;
        engine::UndoRecord::parseInto(bytes, r, true);
        if (gone.count(static_cast<int>(n) - 1) != 0) {
            EXPECT_EQ(r.newFileName, r.oldName) << n;
            EXPECT_EQ(r.newDir, r.sourceDir) << n;
        } else {
            EXPECT_EQ(r.newFileName, "n " + std::to_string(n) + ".mp3") << n;
        }
    }
    log.close();

    ui.messages.clear();
    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_EQ(tmp.snapshot(), before);
}

TEST(UndoRecordLayout, FieldsSitAtTheirOffsets) {
    engine::UndoRecord r;
    r.tagChanged = -1;
    r.oldName = "old.mp3";
    r.oldExt = "mp3";
    r.sourceDir = "/m/";
    r.oldAttributes = 33;
    r.oldTag.fill('o');
    r.newFileName = "new.wav";
    r.newExtension = "wav";
    r.newDir = "/n/";
    r.newAttributeValue = 0x1234;
    r.newTag.fill('t');
    const auto b = r.serialize();
    auto text = [&](std::size_t at, std::size_t n) { return std::string(b.begin() + at, b.begin() + at + n); };
    EXPECT_EQ(b[0], 0xff);
    EXPECT_EQ(b[1], 0xff);
    EXPECT_EQ(text(2, 8), "old.mp3 ");
    EXPECT_EQ(text(256, 1), " ");
    EXPECT_EQ(text(257, 3), "mp3");
    EXPECT_EQ(text(260, 4), "/m/ ");
    EXPECT_EQ(b[515], 33);
    EXPECT_EQ(b[516], 0);
    EXPECT_EQ(text(517, 1), "o");
    EXPECT_EQ(text(644, 1), "o");
    EXPECT_EQ(text(645, 8), "new.wav ");
    EXPECT_EQ(text(900, 3), "wav");
    EXPECT_EQ(text(903, 4), "/n/ ");
    EXPECT_EQ(b[1158], 0x34);
    EXPECT_EQ(b[1159], 0x12);
    EXPECT_EQ(text(1160, 1), "t");
    EXPECT_EQ(text(1287, 1), "t");
    const auto back = engine::UndoRecord::parse(b);
    EXPECT_EQ(back.serialize(), b);
    EXPECT_EQ(back.newAttributeValue, 0x1234);
}

// Each slot of a batch reuses its entry from batch to batch, and entries change hands whole:
// nothing of one file may stay with the next.
TEST(JournalEntryReuse, ClearAndSwapTakeEveryMember) {
    auto filled = [](char c) {
        engine::JournalEntry e;
        e.flags = static_cast<std::uint8_t>(c);
        e.putBack = true;
        e.oldAttributes = c;
        e.source = {{1u + c, 2u + c}, 3u + c, 4 + c, 5 + c, 6 + c};
        e.produced = {7u + c, 8u + c};
        e.fingerprint = 9u + c;
        e.oldTag.fill(static_cast<std::uint8_t>(c));
        e.writtenTag.fill(static_cast<std::uint8_t>(c + 1));
        e.oldName = std::string(40, c);  // longer than a string holds without a buffer of its own
        e.sourceDir = std::string(41, c);
        e.newFileName = std::string(42, c);
        e.exactNewFileName = std::string(43, c);
        return e;
    };
    engine::JournalEntry a = filled('a'), b = filled('b');
    a.swap(b);
    EXPECT_TRUE(a == filled('b'));
    EXPECT_TRUE(b == filled('a'));
    a.clear();
    EXPECT_TRUE(a == engine::JournalEntry{});
}

}  // namespace
}  // namespace enginetest
