// Runs onto volumes of their own: an exFAT image through FUSE, which ignores letter case but
// gives every spelling of a name its own inode, and a small tmpfs that fills up.
#ifndef _WIN32

#include "EngineFixture.h"
#include "support/FileState.h"
#include "support/Mounts.h"

#include <filesystem>
#include <sys/stat.h>

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using platform::Operation;

mode_t processUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

class ExfatRun : public EngineTest {
protected:
    void SetUp() override {
        if (!volume.ok()) GTEST_SKIP() << "no exFAT volume through FUSE: " << volume.why();
        options.dirDest = volume.path().string();
        options.optExistingLeave = false;
    }
    void TearDown() override { platform::setFaultHook({}); }
    void listOnVolume(const std::string& name) {
        ASSERT_EQ(list.add(name, volume.stored()), engine::ConversionList::AddResult::Added);
    }

    testsupport::ExfatMount volume;
};

// Renaming a.mp3 to "b.mp3" meets B.mp3, a file of the run, under another spelling; B.mp3's
// own rename to b.mp3 changes only its letter case.
struct CaseChoice {
    const char* name;
    bool kill;
};

class ExfatCase : public ExfatRun, public ::testing::WithParamInterface<CaseChoice> {};

TEST_P(ExfatCase, RunFilesAreKnownUnderEverySpellingAndCaseOnlyRenamesWorkBothWays) {
    options.optExistingKill = GetParam().kill;
    options.optExistingRename = !GetParam().kill;
    options.cboExt = ".old";
    volume.write("a.mp3", "A");
    volume.write("B.mp3", "B");
    listOnVolume("a.mp3");
    listOnVolume("B.mp3");
    useText(0, "b");
    // The dry run sees the volume as GO does.
    const engine::DryRunResult plan = engine.DryRun(options, list);
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_FALSE(plan.files[0].renamed);
    EXPECT_EQ(plan.files[0].note, "not renamed: b.mp3 is another file of this run");
    EXPECT_TRUE(plan.files[1].renamed);
    EXPECT_EQ(plan.files[1].note, "");
    go();
    EXPECT_EQ(volume.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: not renamed: b.mp3 is another file of this run"), std::string::npos)
        << ui.messages[0];

    engine.UndoLast();
    EXPECT_EQ(volume.snapshot(), (Files{{"a.mp3", "A"}, {"B.mp3", "B"}}));
}

INSTANTIATE_TEST_SUITE_P(IfFileExists, ExfatCase,
                         ::testing::Values(CaseChoice{"Kill", true}, CaseChoice{"RenameAside", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExfatRun, TargetThatIsTheFileUnderAnotherSpellingIsNeverDeleted) {
    options.optExistingKill = true;
    volume.write("song.mp3", "only copy");
    listOnVolume("song.mp3");
    useText(0, "SONG");
    const engine::DryRunResult plan = engine.DryRun(options, list);
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_TRUE(plan.files[0].renamed);
    EXPECT_EQ(plan.files[0].note, "");
    go();
    EXPECT_EQ(volume.snapshot(), (Files{{"SONG.mp3", "only copy"}}));
    EXPECT_TRUE(ui.messages.empty());
}

// The temporary name of a letter-case rename can neither become the new name nor go back:
// the record and the report say where the file is, and Undo gives it its name back.
TEST_F(ExfatRun, FileLeftUnderTheTemporaryNameIsReportedAndUndone) {
    volume.write("song.mp3", "only copy");
    listOnVolume("song.mp3");
    useText(0, "Song");
    platform::setFaultHook([](Operation op, const std::string& path) {
        if (op == Operation::Rename && path.find(".bmx-case-") != std::string::npos)
            return platform::makeError(platform::ErrDeviceIO);
        return platform::Error{};
    });
    go();
    platform::setFaultHook({});
    const Files after = volume.snapshot();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first.rfind(".bmx-case-", 0), 0u) << after.begin()->first;
    EXPECT_EQ(after.begin()->second, "only copy");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("the file is left as " + volume.file(after.begin()->first)), std::string::npos)
        << ui.messages[0];

    engine.UndoLast();
    EXPECT_EQ(volume.snapshot(), (Files{{"song.mp3", "only copy"}}));
}

// exFAT and FAT through FUSE keep no permission bits and no DOS attributes (exfat-fuse takes
// a chmod and keeps its own mode, fusefat has none: ENOSYS): the file is renamed all the
// same, and what could not be kept is reported.
void renameWithAttributesThere(const testsupport::Mount& volume) {
    testsupport::TempDir logDir;
    Recorder ui;
    engine::RenameEngine engine{ui, logDir.file("undo.dat")};
    engine::RenameOptions options;
    engine::ConversionList list;
    volume.write("a.mp3", "A");
    list.add("a.mp3", volume.stored());
    setText(options, 0, "b");
    options.dirDest = volume.path().string();
    options.optAtribKeep = false;
    options.optAtribChange = true;
    options.chkAtribReadOnly = 1;
    options.chkAtribHidden = 1;
    engine.Go(options, list);
    EXPECT_EQ(volume.snapshot(), (Files{{"b.mp3", "A"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: changing the attributes failed"), std::string::npos) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("the volume cannot keep"), std::string::npos) << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(volume.snapshot(), (Files{{"a.mp3", "A"}}));
}

TEST_F(ExfatRun, AttributesTheVolumeCannotKeepAreReportedAndTheFileRenamed) { renameWithAttributesThere(volume); }

TEST(FatRun, AttributesTheVolumeCannotKeepAreReportedAndTheFileRenamed) {
    testsupport::FatMount volume;
    if (!volume.ok()) GTEST_SKIP() << "no FAT volume through FUSE: " << volume.why();
    renameWithAttributesThere(volume);
}

// A move onto a volume that keeps no permission bits (fusefat has no chmod at all: ENOSYS)
// and back: it happens, and the file comes back with the mode it had, not the volume's.
void moveThereAndBack(const testsupport::Mount& volume) {
    testsupport::TempDir logDir, source;
    Recorder ui;
    engine::RenameEngine engine{ui, logDir.file("undo.dat")};
    engine::RenameOptions options;
    engine::ConversionList list;
    source.write("a.mp3", "A song");
    ASSERT_EQ(::chmod(source.file("a.mp3").c_str(), 0666 & ~processUmask()), 0);
    list.add("a.mp3", source.stored());
    setText(options, 0, "moved");
    options.dirDest = volume.path().string();
    engine.Go(options, list);
    EXPECT_EQ(volume.snapshot(), (Files{{"moved.mp3", "A song"}}));
    EXPECT_EQ(source.snapshot(), Files{});
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(volume.snapshot(), Files{});
    EXPECT_EQ(source.snapshot(), (Files{{"a.mp3", "A song"}}));
    struct stat st {};
    ASSERT_EQ(::stat(source.file("a.mp3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~processUmask());
}

TEST_F(ExfatRun, MoveOntoTheVolumeAndBackKeepsTheMode) { moveThereAndBack(volume); }

TEST(FatRun, MoveOntoAVolumeWithoutChmodAndBackKeepsTheMode) {
    testsupport::FatMount volume;
    if (!volume.ok()) GTEST_SKIP() << "no FAT volume through FUSE: " << volume.why();
    moveThereAndBack(volume);
}

TEST_F(ExfatRun, UndoThatLeavesAFileUnderTheTemporaryNameSaysSoAndTriesAgain) {
    volume.write("song.mp3", "only copy");
    listOnVolume("song.mp3");
    useText(0, "Song");
    go();
    ASSERT_EQ(volume.snapshot(), (Files{{"Song.mp3", "only copy"}}));
    platform::setFaultHook([](Operation op, const std::string& path) {
        if (op == Operation::Rename && path.find(".bmx-case-") != std::string::npos)
            return platform::makeError(platform::ErrDeviceIO);
        return platform::Error{};
    });
    engine.UndoLast();
    platform::setFaultHook({});
    const Files after = volume.snapshot();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first.rfind(".bmx-case-", 0), 0u) << after.begin()->first;
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(volume.file(after.begin()->first)), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(ui.undoEnabled);

    engine.UndoLast();
    EXPECT_EQ(volume.snapshot(), (Files{{"song.mp3", "only copy"}}));
}

// A file of another user moved by root to another volume and back by Undo stays that user's,
// as mv(1) keeps it: owner, group, mode, bytes and name are as before the run.
TEST(TmpfsRun, MoveToAnotherVolumeAndBackKeepsOwnerAndGroup) {
    testsupport::TmpfsMount volume(1024 * 1024);
    if (!volume.ok()) GTEST_SKIP() << "no tmpfs of its own: " << volume.why();
    testsupport::TempDir logDir, source;
    Recorder ui;
    engine::RenameEngine engine{ui, logDir.file("undo.dat")};
    engine::RenameOptions options;
    engine::ConversionList list;
    source.write("a.mp3", kMpegAudio + tagBytes("Song", "Someone", 3));
    ASSERT_EQ(::chown(source.file("a.mp3").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(source.file("a.mp3").c_str(), 0640), 0);
    const testsupport::FileState before = testsupport::fileState(source.path());
    list.add("a.mp3", source.stored());
    setText(options, 0, "moved");
    options.dirDest = volume.path().string();
    engine.Go(options, list);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
    const testsupport::FileState there = testsupport::fileState(volume.path());
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there.begin()->first, "moved.mp3");
    EXPECT_EQ(there.begin()->second, before.at("a.mp3"));
    engine.UndoLast();
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.back();
    EXPECT_EQ(testsupport::fileState(source.path()), before);
    EXPECT_TRUE(volume.snapshot().empty());
}

// Kill and rename-aside make room at the target only for a move that then succeeds: a copy
// that does not fit the volume leaves the existing file where and as it was.
struct FullCase {
    const char* name;
    bool kill;
};

class FullVolume : public EngineTest, public ::testing::WithParamInterface<FullCase> {
protected:
    void SetUp() override {
        if (!volume.ok()) GTEST_SKIP() << "no tmpfs of its own: " << volume.why();
    }
    testsupport::TmpfsMount volume{256 * 1024};
};

TEST_P(FullVolume, ExistingFileStaysWhenTheMoveFails) {
    options.dirDest = volume.path().string();
    options.optExistingLeave = false;
    options.optExistingKill = GetParam().kill;
    options.optExistingRename = !GetParam().kill;
    options.cboExt = ".old";
    const std::string big(1024 * 1024, 'x');
    tmp.write("x.mp3", big);
    list_("x.mp3");
    volume.write("Song.mp3", "theirs");
    useText(0, "Song");
    go();
    EXPECT_EQ(volume.snapshot(), (Files{{"Song.mp3", "theirs"}}));
    EXPECT_EQ(tmp.snapshot(), (Files{{"x.mp3", big}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("x.mp3: not renamed"), std::string::npos) << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("Disk full"), std::string::npos) << ui.messages[0];
}

INSTANTIATE_TEST_SUITE_P(IfFileExists, FullVolume,
                         ::testing::Values(FullCase{"Kill", true}, FullCase{"RenameAside", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest

#endif
