// A GO or Undo that is refused touches nothing: no file, and not the last run's log.
#include "EngineFixture.h"

#include "platform/FileLock.h"
#include "support/Mounts.h"

#include <filesystem>

namespace enginetest {
namespace {

using platform::Operation;

struct RefusalCase {
    const char* name;
    void (*arrange)(engine::RenameOptions&, engine::ConversionList&);
    platform::Operation failing;  // Lock: nothing fails
    const char* failingPath;
    const char* message;          // empty: the run says nothing
};

void noChange(engine::RenameOptions&, engine::ConversionList&) {}

const RefusalCase kRefusals[] = {
    {"NoPartInUse", [](engine::RenameOptions& o, engine::ConversionList&) { o.chkUse = {}; }, Operation::Lock, "",
     "You have to define a new filename."},
    {"StartValueOutOfRange",
     [](engine::RenameOptions& o, engine::ConversionList&) { setNumbers(o, 1, "-40000", "1", true); },
     Operation::Lock, "", "does not fit a running number"},
    {"DestinationTooLongForTheLog",
     [](engine::RenameOptions& o, engine::ConversionList&) { o.dirDest += std::string(300, 'd'); }, Operation::Lock,
     "", "cannot be recorded for undo"},
    {"EmptyList", [](engine::RenameOptions&, engine::ConversionList& l) { l.clear(); }, Operation::Lock, "",
     "There are no files to convert."},
    {"LogCannotBeOpened", noChange, Operation::Open, "undo.dat", "cannot be written"},
    {"LogCannotBeEmptied", noChange, Operation::Truncate, "undo.dat", "cannot be written"},
    {"LogCannotBeLocked", noChange, Operation::Lock, "undo.dat", "cannot be locked"},
};

class RefusedRun : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedRun, KeepsTheLastRunsLogAndEveryFile) {
    const RefusalCase& c = GetParam();
    const std::string previousLog(2 * engine::kUndoRecordSize, 'x');
    logDir.write("undo.dat", previousLog);
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "new");
    useNumbers(1, "1");
    c.arrange(options, list);
    const int listed = list.size();
    if (*c.failingPath) {
        platform::setFaultHook([&](Operation op, const std::string& path) {
            if (op == c.failing && path.find(c.failingPath) != std::string::npos)
                return platform::makeError(platform::ErrPathFileAccess);
            return platform::Error{};
        });
    }
    go();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(logDir.read("undo.dat"), previousLog);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    EXPECT_EQ(list.size(), listed);
    EXPECT_FALSE(ui.undoEnabled);
    if (*c.message) {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(c.message), std::string::npos) << ui.messages[0];
    } else {
        EXPECT_TRUE(ui.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRun, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Another instance holds the log: its GO and its Undo are refused, and both work once it is
// released.
TEST_F(EngineTest, AHeldLogRefusesGoAndUndo) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    useText(0, "x");
    go();
    ASSERT_EQ(tmp.snapshot(), (Files{{"x.mp3", "A"}, {"b.mp3", "B"}}));
    const std::string log = logDir.read("undo.dat");

    {
        platform::FileLock other;
        ASSERT_FALSE(other.acquire(logDir.file("undo.dat")));

        list_("b.mp3");
        useText(0, "y");
        go();
        engine.UndoLast();
        EXPECT_EQ(tmp.snapshot(), (Files{{"x.mp3", "A"}, {"b.mp3", "B"}}));
        EXPECT_EQ(logDir.read("undo.dat"), log);
        ASSERT_EQ(ui.messages.size(), 2u);
        for (const auto& m : ui.messages) EXPECT_NE(m.find("Another Brindlemoxel window"), std::string::npos) << m;
        EXPECT_NE(ui.messages[0].find("Nothing was renamed."), std::string::npos);
        EXPECT_NE(ui.messages[1].find("Nothing was undone."), std::string::npos);
        EXPECT_TRUE(ui.undoEnabled);
        EXPECT_EQ(list.size(), 1);
    }

    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
}

#ifndef _WIN32
// A destination nothing can be renamed into refuses the run once, in GO's words and the dry
// run's, before any file or the last run's log is touched.
TEST_F(EngineTest, UnwritableDestinationIsSaidOnceAndNothingMoves) {
    testsupport::UnwritableDirectory destination;
    if (!destination.ok()) GTEST_SKIP() << "no directory could be made unwritable";
    const std::string previousLog(engine::kUndoRecordSize, 'x');
    logDir.write("undo.dat", previousLog);
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}});
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) list_(name);
    useText(0, "new");
    useNumbers(1, "1");
    options.dirDest = destination.path().string();
    const std::string said = "The destination " + options.dirDest + " cannot be written (" + destination.why() +
                             "): nothing was moved.";
    EXPECT_EQ(engine.DryRun(options, list).refusal, said);
    go();
    EXPECT_EQ(ui.messages, std::vector<std::string>{said});
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}}));
    EXPECT_EQ(logDir.read("undo.dat"), previousLog);
    EXPECT_EQ(list.size(), 3);
    EXPECT_FALSE(ui.undoEnabled);
}
#endif

}  // namespace
}  // namespace enginetest
