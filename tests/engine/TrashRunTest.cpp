// "Delete Existing File" takes the file at a taken name to the trash of its volume, and Undo
// brings it back once the run's file has left that name: also after a run killed at any
// step, with every file, the trash's included, as it was before GO.
#ifndef _WIN32

#include "KillSupport.h"
#include "platform/Trash.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Two files of the run, each taking the name of a file of the destination.
class TrashRun : public EngineTest {
protected:
    void prepare(bool otherVolume) {
        if (otherVolume) {
            shm = std::make_unique<posixtest::DirUnder>("/dev/shm");
            destination = shm->path();
            trashDir = "/dev/shm/.Trash-" + std::to_string(::geteuid());
            trashExisted = fs::exists(trashDir);
        } else {
            destination = tmp.mkdir("dst");
            trashDir = homeTrash();
        }
        tmp.write("src/a.mp3", audio('a') + tag("Alpha", 17));
        tmp.write("src/b.mp3", audio('b'));
        std::ofstream(destination / "n 1.mp3") << "taken 1";
        std::ofstream(destination / "n 2.mp3") << "taken 2";
        ASSERT_EQ(::chmod((destination / "n 1.mp3").c_str(), 0640), 0);
        ASSERT_FALSE(platform::setAttributes((destination / "n 2.mp3").string(), platform::AttrHidden));
        setText(options, 0, "n");
        setNumbers(options, 1, "1", "1", true);
        options.dirDest = destination.string();
        options.optExistingLeave = false;
        options.optExistingKill = true;
    }
    void TearDown() override {
        platform::setFaultHook({});
        if (shm && !trashExisted) fs::remove_all(trashDir);
    }
    std::vector<std::string> goFresh() {
        Recorder recorder;
        engine::RenameEngine fresh(recorder, logDir.file("undo.dat"));
        engine::ConversionList files;
        for (const char* n : {"a.mp3", "b.mp3"}) files.add(n, (tmp.path() / "src" / "").string());
        fresh.Go(options, files);
        return recorder.messages;
    }
    std::vector<std::string> undoFresh() {
        Recorder recorder;
        engine::RenameEngine fresh(recorder, logDir.file("undo.dat"));
        fresh.UndoLast();
        return recorder.messages;
    }
    // Every file of the run's source and destination and of the trash, by where it is.
    State everything() const {
        State all;
        for (const auto& [prefix, dir] : {std::pair<std::string, fs::path>{"src/", tmp.path() / "src"},
                                          {"dst/", destination}, {"trash/", trashDir}})
            if (fs::exists(dir))
                for (auto& [name, file] : stateOf(dir)) all[prefix + name] = file;
        return all;
    }
    bool otherVolumeAvailable() {
        posixtest::DirUnder probe("/dev/shm");
        return probe.ok() && posixtest::deviceOf(probe.path()) != posixtest::deviceOf(tmp.path()) &&
               posixtest::userXattrs(probe.path()) && posixtest::userXattrs(tmp.path());
    }

    std::unique_ptr<posixtest::DirUnder> shm;
    fs::path destination, trashDir;
    bool trashExisted = false;
};

class TrashVolume : public TrashRun, public ::testing::WithParamInterface<bool> {};

TEST_P(TrashVolume, ExistingFilesGoToTheTrashAndUndoBringsThemBack) {
    if (GetParam() && !otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system";
    prepare(GetParam());
    const State before = everything();
    EXPECT_TRUE(goFresh().empty());

    const State after = everything();
    EXPECT_EQ(after.at("dst/n 1.mp3").content, before.at("src/a.mp3").content);
    EXPECT_EQ(after.at("dst/n 2.mp3").content, before.at("src/b.mp3").content);
    EXPECT_EQ(after.at("trash/files/n 1.mp3"), before.at("dst/n 1.mp3"));
    EXPECT_EQ(after.at("trash/files/n 2.mp3"), before.at("dst/n 2.mp3"));
    EXPECT_TRUE(platform::Trash::describes(trashDir.string() + "/files/n 1.mp3", (destination / "n 1.mp3").string()));
    EXPECT_EQ(after.size(), 6u) << "the two files of the run, the two taken ones and their descriptions";

    const std::vector<std::string> messages = undoFresh();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Trash, TrashVolume, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OtherVolume" : "SameVolume"; });

// What keeps a.mp3 from its new name leaves the taken file at its name, not in the trash.
struct Refusal {
    const char* name;
    void (*arrange)(const fs::path& destination);
    const char* report;
};

class TrashRefusal : public TrashRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TrashRefusal, TakenFileStaysWhereTheRunFileCannotGo) {
    prepare(false);
    GetParam().arrange(destination);
    const State before = everything();
    const std::vector<std::string> messages = goFresh();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(GetParam().report), std::string::npos) << messages[0];
    const State after = everything();
    EXPECT_EQ(after.at("src/a.mp3"), before.at("src/a.mp3"));
    EXPECT_EQ(after.at("dst/n 1.mp3"), before.at("dst/n 1.mp3"));
    EXPECT_EQ(after.count("trash/files/n 1.mp3") + after.count("trash/info/n 1.mp3.trashinfo"), 0u);
    platform::setFaultHook({});
    undoFresh();
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Trash, TrashRefusal,
    ::testing::Values(
        Refusal{"ReadOnlyTakenFile",
                [](const fs::path& d) { ASSERT_EQ(::chmod((d / "n 1.mp3").c_str(), 0444), 0); },
                "a.mp3: not renamed: the existing n 1.mp3 could not be replaced"},
        Refusal{"RenameFailsOnceTheTakenFileIsInTheTrash",
                [](const fs::path&) {
                    auto renames = std::make_shared<int>(0);
                    platform::setFaultHook([renames](Operation op, const std::string& path) {
                        if (op == Operation::Rename && matches(path, "src/a.mp3") && ++*renames == 2)
                            return platform::makeError(platform::ErrDeviceIO);
                        return platform::Error{};
                    });
                },
                "a.mp3: not renamed: Device I/O error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrashRun, WithoutATrashTheTakenFileIsDeletedAsBefore) {
    prepare(false);
    const State before = everything();
    platform::setFaultHook([](Operation op, const std::string& path) {
        if (op == Operation::Write && matches(path, ".trashinfo")) return platform::makeError(platform::ErrDiskFull);
        return platform::Error{};
    });
    EXPECT_TRUE(goFresh().empty());
    State after = everything();
    EXPECT_EQ(after.at("dst/n 1.mp3").content, before.at("src/a.mp3").content);
    EXPECT_EQ(after.size(), 2u) << "the taken files are gone, nothing is in the trash";

    const std::vector<std::string> messages = undoFresh();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("n 1.mp3: not put back: it is not in the trash"), std::string::npos) << messages[0];
    EXPECT_EQ(everything().count("src/a.mp3"), 1u);
    EXPECT_EQ(everything().size(), 2u);
}

// A file put at the new name since the run is not the run's: it stays, and so does the trashed
// file it would otherwise have given its name back to.
TEST_F(TrashRun, TrashedFileStaysWhileAnotherFileHasItsName) {
    prepare(false);
    goFresh();
    fs::remove(destination / "n 1.mp3");
    std::ofstream(destination / "n 1.mp3") << "someone else's";
    const std::vector<std::string> messages = undoFresh();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the file moved to the trash as " + trashDir.string() +
                               "/files/n 1.mp3 stays there: the file of the run still has it"),
              std::string::npos)
        << messages[0];
    const State after = everything();
    EXPECT_EQ(after.at("dst/n 1.mp3").content, "someone else's");
    EXPECT_EQ(after.at("trash/files/n 1.mp3").content, "taken 1");
    EXPECT_EQ(after.at("dst/n 2.mp3").content, "taken 2") << "the other file is back";
}

const KillPoint kTrashKills[] = {
    {"BeforeTheDescriptionIsWritten", Operation::Write, "*n 1.mp3.trashinfo", 1, false},
    {"BeforeTheMoveToTheTrash", Operation::Rename, "n 1.mp3", 1, false},
    {"BeforeTheFileTakesTheName", Operation::Rename, "src/a.mp3", 2, false},
    {"BeforeTheSecondIsTrashed", Operation::Rename, "n 2.mp3", 1, false},
    {"BeforeTheLastRecord", Operation::Write, "undo.dat", 2, false},
    {"BeforeTheCopyTakesTheName", Operation::Rename, "*.n 1.mp3.bmx-tmp-", 1, true},
};

class KilledTrashRun : public TrashRun, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledTrashRun, UndoInANewProcessGivesEveryFileBackAndEmptiesTheTrash) {
    const KillCase& c = GetParam();
    if (c.otherVolume && !otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system";
    prepare(c.otherVolume);
    const State before = everything();
    ASSERT_TRUE(killedAt(c.point, [&] { goFresh(); })) << "the run never reached " << c.point.name;
    EXPECT_NE(everything(), before);  // the kill came mid-run

    const std::vector<std::string> messages = undoFresh();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(everything(), before);
}

// The user drops the undo of a run killed between noting the trash place and the move: the
// next GO leaves no description of a file that never went to the trash.
TEST_F(TrashRun, NextGoWithoutUndoLeavesNoStrayDescription) {
    prepare(false);
    ASSERT_TRUE(killedAt({"BeforeTheMoveToTheTrash", Operation::Rename, "n 1.mp3", 1, false}, [&] { goFresh(); }));
    ASSERT_TRUE(fs::exists(trashDir / "info/n 1.mp3.trashinfo"));
    tmp.write("other.mp3", "other");
    Recorder recorder;  // answers No: the killed run's undo is dropped
    engine::RenameEngine fresh(recorder, logDir.file("undo.dat"));
    engine::ConversionList files;
    files.add("other.mp3", tmp.stored());
    engine::RenameOptions plain;
    setText(plain, 0, "renamed");
    plain.dirDest = tmp.path().string();
    fresh.Go(plain, files);
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_FALSE(fs::exists(trashDir / "info/n 1.mp3.trashinfo"));
    EXPECT_EQ(testsupport::TempDir::readFile(destination / "n 1.mp3"), "taken 1");
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledTrashRun, ::testing::ValuesIn(killCasesOf(kTrashKills)), killCaseName);

}  // namespace
}  // namespace enginetest

#endif
