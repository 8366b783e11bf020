// Progress and Cancel: a job announces every file before it takes it, and a cancelled job stops
// after the file in hand, with what it did still undoable.
#include "EngineFixture.h"

namespace enginetest {
namespace {

class CancelTest : public EngineTest {
protected:
    void SetUp() override {
        addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}});
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) list_(n);
        useText(0, "t");
        useNumbers(1, "1");
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto& e : list.entries()) names.push_back(e.name);
        return names;
    }
};

TEST_F(CancelTest, ARunAnnouncesEveryFileAndNeverAsksInVain) {
    go();
    EXPECT_EQ(ui.progressSeen, (std::vector<std::string>{"0/4 a.mp3", "1/4 b.mp3", "2/4 c.mp3", "3/4 d.mp3"}));
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "A"}, {"t 2.mp3", "B"}, {"t 3.mp3", "C"}, {"t 4.mp3", "D"}}));
    EXPECT_TRUE(ui.messages.empty());

    ui.progressSeen.clear();
    engine.UndoLast();
    EXPECT_EQ(ui.progressSeen, (std::vector<std::string>{"0/4 t 4.mp3", "1/4 t 3.mp3", "2/4 t 2.mp3", "3/4 t 1.mp3"}));
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}}));
}

TEST_F(CancelTest, ACancelledRunKeepsTheRestListedAndUndoesWhatItDid) {
    ui.cancelAfter = 2;  // pressed while the second file is in hand
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "A"}, {"t 2.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"c.mp3", "d.mp3"}));
    EXPECT_EQ(logSize(), 2u * engine::kUndoRecordSize);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Cancelled after 2 of 4 files: those can be undone with "
                                                     "\"Undo last\"; the other 2 stay in the list."}));
    EXPECT_TRUE(ui.undoEnabled);
    EXPECT_EQ(ui.refreshes, 1);

    ui.cancelAfter = -1;
    ui.messages.clear();
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CancelTest, ACancelledRunReportsItsProblemsBelowWhereItStopped) {
    tmp.write("t 1.mp3", "taken");
    ui.cancelAfter = 1;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "taken"}, {"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"},
                                     {"d.mp3", "D"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("Cancelled after 1 of 4 files: those can be undone with \"Undo last\"; the "
                                   "other 3 stay in the list.\n\nSome files were not handled as asked:\n\n" +
                                       tmp.file("a.mp3") + ": not renamed: t 1.mp3 already exists",
                                   0),
              0u)
        << ui.messages[0];
}

TEST_F(CancelTest, ACancelledUndoLeavesTheRestForTheNextUndo) {
    go();
    ASSERT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "A"}, {"t 2.mp3", "B"}, {"t 3.mp3", "C"}, {"t 4.mp3", "D"}}));
    ui.progressSeen.clear();
    ui.cancelAfter = 3;  // undo goes from the last file: d, c and b are back
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"t 1.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}}));
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Undo cancelled after 3 of 4 files. \"Undo last\" puts "
                                                     "back the other 1."}));
    EXPECT_TRUE(ui.undoEnabled);
    EXPECT_EQ(logSize(), 1u * engine::kUndoRecordSize);

    ui.cancelAfter = -1;
    ui.messages.clear();
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}, {"d.mp3", "D"}}));
    EXPECT_FALSE(ui.undoEnabled);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace enginetest
