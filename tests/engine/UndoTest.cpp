// Undo last: files go back under their old names and directories, never onto another file.
#include "EngineFixture.h"
#include "support/Attributes.h"

#include <filesystem>

namespace enginetest {
namespace {

namespace fs = std::filesystem;

TEST_F(EngineTest, UndoBringsBackAThreeFileRunWithAttributes) {
    tmp.mkdir("src");
    tmp.mkdir("dst");
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}}, "src");
    ASSERT_FALSE(platform::setAttributes(tmp.file("src/b.mp3"), platform::AttrHidden | platform::AttrReadOnly));
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) list_(n, "src");
    const Files before = tmp.snapshot();
    options.dirDest = (tmp.path() / "dst").string();
    useText(0, "n");
    useNumbers(1, "1");
    options.optAtribKeep = false;
    options.optAtribChange = true;
    options.chkAtribArchive = 1;
    go();
    ASSERT_EQ(tmp.snapshot(), (Files{{"dst/n 1.mp3", "A"}, {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "C"}}));
    EXPECT_TRUE(ui.undoEnabled);

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_EQ(attributes("src/b.mp3"), testsupport::readBack(platform::AttrHidden | platform::AttrReadOnly));
    EXPECT_EQ(attributes("src/a.mp3"), testsupport::kArchivedByWrite);  // as it was made
    EXPECT_FALSE(ui.undoEnabled);
    EXPECT_EQ(ui.refreshes, 2);
}

// What a new start of the program finds: a run that is not undone yet, until Undo went through it.
TEST_F(EngineTest, ARunNotUndoneIsOfferedAfterARestart) {
    const auto restarted = [&] { return engine::RenameEngine(ui, logDir.file("undo.dat")).undoEnabled(); };
    EXPECT_FALSE(restarted());  // no log yet
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    const Files before = tmp.snapshot();
    useText(0, "n");
    useNumbers(1, "1");
    go();
    EXPECT_TRUE(restarted());

    // A run cut short after its first record.
    const std::string log = logDir.read("undo.dat");
    ASSERT_EQ(log.size(), 2u * engine::kUndoRecordSize);
    logDir.write("undo.dat", log.substr(0, engine::kUndoRecordSize));
    EXPECT_TRUE(restarted());
    logDir.write("undo.dat", log);

    engine::RenameEngine later(ui, logDir.file("undo.dat"));
    later.UndoLast();
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_FALSE(restarted());
    EXPECT_EQ(logDir.read("undo.dat"), log);  // the log itself stays
    later.UndoLast();  // nothing is left to do
    EXPECT_EQ(tmp.snapshot(), before);
    EXPECT_FALSE(restarted());

    // The next run is one to undo again.
    list_("a.mp3");
    go();
    EXPECT_TRUE(restarted());
}

// b's attributes cannot be read during the run: undo must not give b those of a, the file
// before it.
TEST_F(EngineTest, UndoLeavesAttributesAloneThatTheRunCouldNotRead) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), platform::AttrReadOnly));
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    platform::setFaultHook([&](platform::Operation op, const std::string& path) {
        if (op == platform::Operation::GetAttributes && path.find("b.mp3") != std::string::npos)
            return platform::makeError(platform::ErrDeviceIO);
        return platform::Error{};
    });
    go();
    platform::setFaultHook(nullptr);
    ASSERT_EQ(tmp.snapshot(), (Files{{"n 1.mp3", "A"}, {"n 2.mp3", "B"}}));

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(platform::AttrReadOnly));
    EXPECT_EQ(attributes("b.mp3"), testsupport::kArchivedByWrite);
}

// "t 1" -> "t 0" first, then "t 2" -> "t 1": the later file must give the name back first.
TEST_F(EngineTest, UndoOfAChainGoesFromTheLastRecord) {
    addFiles({{"t 1.mp3", "one"}, {"t 2.mp3", "two"}});
    list_("t 1.mp3");
    list_("t 2.mp3");
    useText(0, "t");
    useNumbers(1, "0");
    go();
    ASSERT_EQ(tmp.snapshot(), (Files{{"t 0.mp3", "one"}, {"t 1.mp3", "two"}}));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "one"}, {"t 2.mp3", "two"}}));
}

TEST_F(EngineTest, UndoPassesOverADeletedFileAndCreatesNothing) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "x");
    useNumbers(1, "1");
    options.optID3Change = true;  // tag records open the file: that must never create it
    options.optID3Keep = false;
    go();
    fs::remove(tmp.file("x 1.mp3"));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"b.mp3", "B"}}));
}

TEST_F(EngineTest, UndoNeverReplacesAFileThatTookTheOldName) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useText(0, "b");
    go();
    tmp.write("a.mp3", "a new song");
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "a new song"}, {"b.mp3", "A"}}));
}

// A file that was not renamed must not be renamed or opened by Undo under another's name.
TEST_F(EngineTest, UndoLeavesFilesTheRunDidNotRename) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"taken 2.mp3", "T"}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "taken");
    useNumbers(1, "1");
    go();  // a -> "taken 1", b stays (its target is taken)
    ASSERT_EQ(tmp.snapshot(), (Files{{"taken 1.mp3", "A"}, {"b.mp3", "B"}, {"taken 2.mp3", "T"}}));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"taken 2.mp3", "T"}}));
}

TEST_F(EngineTest, UndoOfNamesStartingWithABlank) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useNumbers(0, "3");
    go();
    ASSERT_EQ(tmp.snapshot(), (Files{{" 3.mp3", "A"}}));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
}

TEST_F(EngineTest, UndoWithoutALogDoesNothing) {
    tmp.write("a.mp3", "A");
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
    EXPECT_FALSE(ui.undoEnabled);
}

}  // namespace
}  // namespace enginetest
