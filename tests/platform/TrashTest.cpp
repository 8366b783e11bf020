// The trash on real file systems: the home trash for files on its volume, a volume's own
// trash elsewhere (/dev/shm, and tmpfs mounts of our own as root), and the way back.
#include "platform/Trash.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using platform::Trash;
using platform::TrashPlace;
using testsupport::TempDir;

#ifdef _WIN32

TEST(Trash, NoneOnWindows) {
    TempDir t;
    t.write("Song.mp3", "music");
    Trash trash;
    TrashPlace place;
    std::string why;
    EXPECT_FALSE(trash.reserve(t.file("Song.mp3"), place, &why));
    EXPECT_TRUE(place.empty());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(t.read("Song.mp3"), "music");
}

#else

#include "PosixSupport.h"
#include "platform/Files.h"
#include "support/Mounts.h"
#include "support/ScopedEnv.h"

#include <filesystem>
#include <regex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Snapshot = std::map<std::string, std::string>;

namespace {

const std::string kUid = std::to_string(::geteuid());

// XDG_DATA_HOME points into the test's directory, so that the user's own trash is never used.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override { t.mkdir("music"); }
    void TearDown() override { platform::setFaultHook({}); }
    std::string canonical() const { return fs::canonical(t.path()).string(); }
    std::string homeTrash() const { return canonical() + "/data/Trash"; }

    TempDir t;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (canonical() + "/data").c_str()};
    Trash trash;
};

std::string dateLine() { return "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n"; }

TEST_F(TrashTest, HomeTrashTakesTheFileAndGivesItBack) {
    const std::string name = "Song #1 \xC3\xA9.mp3";
    t.write("music/" + name, "the existing file");
    t.write("music/other.mp3", "stays");
    const Snapshot before = t.snapshot();

    TrashPlace place;
    std::string why;
    ASSERT_TRUE(trash.reserve(t.file("music/" + name), place, &why)) << why;
    EXPECT_EQ(place.file, homeTrash() + "/files/" + name);
    EXPECT_EQ(place.info, homeTrash() + "/info/" + name + ".trashinfo");
    const std::string info = TempDir::readFile(place.info);
    EXPECT_TRUE(std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=" + canonical() +
                                                  "/music/Song%20%231%20%C3%A9\\.mp3\n" + dateLine())))
        << info;
    EXPECT_EQ(posixtest::modeOf(place.info), 0600u);
    for (const char* dir : {"", "/files", "/info"}) EXPECT_EQ(posixtest::modeOf(homeTrash() + dir), 0700u) << dir;
    EXPECT_EQ(t.read("music/" + name), "the existing file") << "reserving moves nothing";

    ASSERT_FALSE(trash.moveIn(t.file("music/" + name), place));
    EXPECT_FALSE(fs::exists(t.file("music/" + name)));
    EXPECT_EQ(TempDir::readFile(place.file), "the existing file");

    ASSERT_FALSE(Trash::restore(place.file, t.file("music/" + name)));
    EXPECT_EQ(t.snapshot(), before);
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/files"));
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/info"));
}

TEST_F(TrashTest, LinkIsTrashedAsItself) {
    t.write("target.mp3", "target");
    fs::create_symlink(t.file("target.mp3"), t.file("music/link.mp3"));
    TrashPlace place;
    ASSERT_TRUE(trash.reserve(t.file("music/link.mp3"), place));
    ASSERT_FALSE(trash.moveIn(t.file("music/link.mp3"), place));
    EXPECT_TRUE(fs::is_symlink(place.file));
    EXPECT_EQ(t.read("target.mp3"), "target");
    ASSERT_FALSE(Trash::restore(place.file, t.file("music/link.mp3")));
    EXPECT_TRUE(fs::is_symlink(t.file("music/link.mp3")));
}

// What removeFile does not delete is not taken either: a directory, a read-only file.
TEST_F(TrashTest, DirectoryAndReadOnlyFileAreNotTaken) {
    t.mkdir("music/album");
    t.write("music/locked.mp3", "locked");
    ASSERT_EQ(::chmod(t.file("music/locked.mp3").c_str(), 0444), 0);
    for (const char* name : {"album", "locked.mp3"}) {
        TrashPlace place;
        std::string why;
        EXPECT_FALSE(trash.reserve(t.file(std::string("music/") + name), place, &why)) << name;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(fs::is_directory(t.file("music/album")));
    EXPECT_EQ(t.read("music/locked.mp3"), "locked");
    EXPECT_FALSE(fs::exists(homeTrash() + "/info")) << "not even a trash is made for them";
}

struct NameCase {
    const char* label;
    std::string name;
    std::vector<std::string> taken;  // "files/..." or "info/..." already in the trash
    std::string expected;
};

class TrashNames : public TrashTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TrashNames, ClashGetsAnotherName) {
    const NameCase& c = GetParam();
    t.write("music/" + c.name, "mine");
    for (const std::string& taken : c.taken) t.write("data/Trash/" + taken, "someone else's");
    const Snapshot before = t.snapshot();
    TrashPlace place;
    std::string why;
    ASSERT_TRUE(trash.reserve(t.file("music/" + c.name), place, &why)) << why;
    EXPECT_EQ(place.file, homeTrash() + "/files/" + c.expected);
    ASSERT_FALSE(trash.moveIn(t.file("music/" + c.name), place));
    ASSERT_FALSE(Trash::restore(place.file, t.file("music/" + c.name)));
    EXPECT_EQ(t.snapshot(), before) << "only the trash's own entries of this file come and go";
}

const std::string k241(241, 'a');
const std::string k120e = [] {
    std::string s;
    for (int i = 0; i < 120; ++i) s += "\xC3\xA9";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Trash, TrashNames,
    ::testing::Values(
        NameCase{"Free", "Song.mp3", {}, "Song.mp3"},
        NameCase{"DescriptionTaken", "Song.mp3", {"info/Song.mp3.trashinfo"}, "Song.2.mp3"},
        NameCase{"FileTaken", "Song.mp3", {"files/Song.mp3"}, "Song.2.mp3"},
        NameCase{"SecondTaken", "Song.mp3", {"files/Song.mp3", "info/Song.2.mp3.trashinfo"}, "Song.3.mp3"},
        NameCase{"NoExtension", "README", {"files/README"}, "README.2"},
        NameCase{"DotFile", ".hidden", {"files/.hidden"}, ".hidden.2"},
        NameCase{"LongNameCutBeforeItsExtension", k241 + "aaaaaaaaa.mp3", {}, k241 + ".mp3"},
        NameCase{"CutKeepsWholeCharacters", k120e + "\xC3\xA9.mp3", {}, k120e + ".mp3"}),
    [](const auto& info) { return std::string(info.param.label); });

// A long run reads files/ once: a leftover there before still makes the next name be taken,
// and one put there after the reading makes that file's move fail without harm to either.
TEST_F(TrashTest, LongRunKnowsTheTrashFromOneReading) {
    constexpr int kFiles = 40;
    const auto song = [](int i) { return "Song " + std::to_string(i) + ".mp3"; };
    for (int i = 1; i <= kFiles; ++i) t.write("music/" + song(i), "mine " + std::to_string(i));
    t.write("data/Trash/files/" + song(30), "a leftover");
    for (int i = 1; i <= kFiles; ++i) {
        if (i == 35) t.write("data/Trash/files/" + song(35), "put there since");
        TrashPlace place;
        std::string why;
        ASSERT_TRUE(trash.reserve(t.file("music/" + song(i)), place, &why)) << why;
        const std::string expected = i == 30 ? "Song 30.2.mp3" : song(i);
        EXPECT_EQ(place.file, homeTrash() + "/files/" + expected);
        const platform::Error moved = trash.moveIn(t.file("music/" + song(i)), place);
        if (i == 35) {
            EXPECT_EQ(moved.number, platform::ErrFileExists);
            EXPECT_FALSE(fs::exists(place.info)) << "the place is given up";
            EXPECT_EQ(t.read("music/" + song(i)), "mine 35");
            EXPECT_EQ(TempDir::readFile(place.file), "put there since");
            continue;
        }
        ASSERT_FALSE(moved) << moved.description;
        EXPECT_EQ(TempDir::readFile(place.file), "mine " + std::to_string(i));
        EXPECT_TRUE(Trash::describes(place.file, t.file("music/" + song(i))));
    }
    EXPECT_EQ(t.read("data/Trash/files/" + song(30)), "a leftover");
}

// What restore refuses leaves the trash and the old place as they were.
struct RestoreCase {
    const char* label;
    void (*spoil)(const TempDir& t, const TrashPlace& place);
    int expected;
};

class RestoreRefusal : public TrashTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreRefusal, LeavesEverything) {
    t.write("music/Song.mp3", "trashed");
    TrashPlace place;
    ASSERT_TRUE(trash.reserve(t.file("music/Song.mp3"), place));
    ASSERT_FALSE(trash.moveIn(t.file("music/Song.mp3"), place));
    GetParam().spoil(t, place);
    const Snapshot before = t.snapshot();
    EXPECT_EQ(Trash::restore(place.file, t.file("music/Song.mp3")).number, GetParam().expected);
    EXPECT_EQ(t.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Trash, RestoreRefusal,
    ::testing::Values(
        RestoreCase{"OldNameTakenAgain", [](const TempDir& t, const TrashPlace&) { t.write("music/Song.mp3", "new"); },
                    platform::ErrFileExists},
        RestoreCase{"DescriptionGone", [](const TempDir&, const TrashPlace& p) { fs::remove(p.info); },
                    platform::ErrFileNotFound},
        RestoreCase{"DescriptionOfAnotherPlace",
                    [](const TempDir&, const TrashPlace& p) {
                        std::ofstream(p.info) << "[Trash Info]\nPath=/elsewhere/Song.mp3\nDeletionDate=2020-01-01T00:00:00\n";
                    },
                    platform::ErrFileNotFound},
        RestoreCase{"FileGoneFromTrash", [](const TempDir&, const TrashPlace& p) { fs::remove(p.file); },
                    platform::ErrFileNotFound}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrashTest, FailedMoveGivesUpThePlace) {
    t.write("music/Song.mp3", "stays");
    TrashPlace place;
    ASSERT_TRUE(trash.reserve(t.file("music/Song.mp3"), place));
    platform::setFaultHook([](platform::Operation op, const std::string&) {
        return op == platform::Operation::Rename ? platform::makeError(platform::ErrDeviceIO) : platform::Error{};
    });
    EXPECT_EQ(trash.moveIn(t.file("music/Song.mp3"), place).number, platform::ErrDeviceIO);
    EXPECT_EQ(t.read("music/Song.mp3"), "stays");
    EXPECT_FALSE(fs::exists(place.info));
}

// A run stopped between the reservation and the move leaves a description without a file.
TEST_F(TrashTest, AbandonedPlaceLosesItsDescriptionUnlessAFileIsThere) {
    t.write("music/Song.mp3", "stays");
    TrashPlace place;
    ASSERT_TRUE(trash.reserve(t.file("music/Song.mp3"), place));
    Trash::abandon(place.file, t.file("music/Other.mp3"));
    EXPECT_TRUE(fs::exists(place.info)) << "the description of another file's place stays";
    Trash::abandon(place.file, t.file("music/Song.mp3"));
    EXPECT_FALSE(fs::exists(place.info));

    ASSERT_TRUE(trash.reserve(t.file("music/Song.mp3"), place));
    ASSERT_FALSE(trash.moveIn(t.file("music/Song.mp3"), place));
    Trash::abandon(place.file, t.file("music/Song.mp3"));
    EXPECT_TRUE(fs::exists(place.info));
    EXPECT_EQ(TempDir::readFile(place.file), "stays");
}

// Each name is told before it is claimed: a name someone else claims first is told, then the next.
TEST_F(TrashTest, EveryNameIsAnnouncedBeforeItIsClaimed) {
    t.write("music/Song.mp3", "mine");
    std::vector<std::string> told;
    const auto announce = [&](const TrashPlace& p) {
        told.push_back(fs::path(p.file).filename().string());
        EXPECT_FALSE(fs::exists(p.info)) << "announced before it is made";
        // Another program claims the first name in between.
        if (told.size() == 1) std::ofstream(p.info) << "someone else's";
        return true;
    };
    TrashPlace place;
    ASSERT_TRUE(trash.reserve(t.file("music/Song.mp3"), place, nullptr, announce));
    EXPECT_EQ(told, (std::vector<std::string>{"Song.mp3", "Song.2.mp3"}));
    EXPECT_EQ(place.file, homeTrash() + "/files/Song.2.mp3");
    EXPECT_EQ(TempDir::readFile(homeTrash() + "/info/Song.mp3.trashinfo"), "someone else's");

    TrashPlace refused;
    EXPECT_FALSE(trash.reserve(t.file("music/Song.mp3"), refused, nullptr, [](const TrashPlace&) { return false; }));
    EXPECT_FALSE(fs::exists(homeTrash() + "/info/Song.3.mp3.trashinfo"));
}

TEST_F(TrashTest, DescriptionThatCannotBeWrittenMeansNoTrash) {
    t.write("music/Song.mp3", "stays");
    platform::setFaultHook([](platform::Operation op, const std::string&) {
        return op == platform::Operation::Write ? platform::makeError(platform::ErrDiskFull) : platform::Error{};
    });
    TrashPlace place;
    std::string why;
    EXPECT_FALSE(trash.reserve(t.file("music/Song.mp3"), place, &why));
    EXPECT_NE(why.find("Disk full"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_empty(homeTrash() + "/info"));
}

// /dev/shm is another volume than the test's directory: its own trash, at its top.
TEST_F(TrashTest, OtherVolumeUsesItsTopDirectory) {
    posixtest::DirUnder shm("/dev/shm");
    if (!shm.ok() || posixtest::deviceOf(shm.path()) == posixtest::deviceOf(t.path()))
        GTEST_SKIP() << "needs /dev/shm on another file system than " << t.path();
    const std::string own = "/dev/shm/.Trash-" + kUid;
    const bool hadOwn = fs::exists(own);
    {
        std::ofstream(shm.path() / "Song.mp3") << "on tmpfs";
        TrashPlace place;
        std::string why;
        ASSERT_TRUE(trash.reserve((shm.path() / "Song.mp3").string(), place, &why)) << why;
        EXPECT_EQ(place.file.rfind(own + "/files/", 0), 0u) << place.file;
        if (!hadOwn) {
            EXPECT_EQ(posixtest::modeOf(own), 0700u);
        }
        const std::string relative = shm.path().filename().string() + "/Song\\.mp3";
        EXPECT_TRUE(std::regex_match(TempDir::readFile(place.info),
                                     std::regex("\\[Trash Info\\]\nPath=" + relative + "\n" + dateLine())));
        ASSERT_FALSE(trash.moveIn((shm.path() / "Song.mp3").string(), place));
        ASSERT_FALSE(Trash::restore(place.file, (shm.path() / "Song.mp3").string()));
        EXPECT_EQ(TempDir::readFile(shm.path() / "Song.mp3"), "on tmpfs");
        EXPECT_FALSE(fs::exists(place.info));
        EXPECT_FALSE(fs::exists(t.path() / "data/Trash")) << "the home trash is not for another volume";
    }
    if (!hadOwn) fs::remove_all(own);
}

// Volumes of our own (root only): which trash of the top directory is taken, or none.
struct TopCase {
    const char* label;
    void (*prepare)(const fs::path& top);
    const char* expectedTrash;  // below the top directory, "$uid" for the user's number; null: none
};

class TopDirectoryTrash : public TrashTest, public ::testing::WithParamInterface<TopCase> {};

void makeShared(const fs::path& top, mode_t mode) {
    fs::create_directory(top / ".Trash");
    ::chmod((top / ".Trash").c_str(), mode);
}

TEST_P(TopDirectoryTrash, ChoosesTheTrashThatMayBeUsed) {
    testsupport::TmpfsMount volume(1 << 20);
    if (!volume.ok()) GTEST_SKIP() << volume.why();
    const TopCase& c = GetParam();
    volume.write("Song.mp3", "tmpfs file");
    c.prepare(volume.path());
    TrashPlace place;
    std::string why;
    const bool reserved = trash.reserve(volume.file("Song.mp3"), place, &why);
    if (!c.expectedTrash) {
        EXPECT_FALSE(reserved) << place.file;
        EXPECT_NE(why.find("no trash on the volume at " + volume.path().string()), std::string::npos) << why;
        EXPECT_EQ(TempDir::readFile(volume.file("Song.mp3")), "tmpfs file");
        return;
    }
    ASSERT_TRUE(reserved) << why;
    std::string expected = c.expectedTrash;
    expected.replace(expected.find("$uid"), 4, kUid);
    EXPECT_EQ(place.file, volume.file(expected + "/files/Song.mp3"));
    ASSERT_FALSE(trash.moveIn(volume.file("Song.mp3"), place));
    ASSERT_FALSE(Trash::restore(place.file, volume.file("Song.mp3")));
    EXPECT_EQ(TempDir::readFile(volume.file("Song.mp3")), "tmpfs file");
}

INSTANTIATE_TEST_SUITE_P(
    Trash, TopDirectoryTrash,
    ::testing::Values(
        TopCase{"NoSharedTrash", [](const fs::path&) {}, ".Trash-$uid"},
        TopCase{"StickySharedTrash", [](const fs::path& top) { makeShared(top, 01777); }, ".Trash/$uid"},
        TopCase{"SharedTrashWithoutStickyBit", [](const fs::path& top) { makeShared(top, 0777); }, ".Trash-$uid"},
        TopCase{"SharedTrashAsLink",
                [](const fs::path& top) {
                    makeShared(top, 01777);
                    fs::rename(top / ".Trash", top / "elsewhere");
                    fs::create_directory_symlink("elsewhere", top / ".Trash");
                },
                ".Trash-$uid"},
        TopCase{"OwnTrashAsLink",
                [](const fs::path& top) {
                    fs::create_directory(top / "elsewhere");
                    fs::create_directory_symlink("elsewhere", top / (".Trash-" + kUid));
                },
                nullptr},
        TopCase{"OwnTrashOfAnotherUser",
                [](const fs::path& top) {
                    fs::create_directory(top / (".Trash-" + kUid));
                    ASSERT_EQ(::chown((top / (".Trash-" + kUid)).c_str(), 65534, 65534), 0);
                },
                nullptr},
        TopCase{"ReadOnlyVolume",
                [](const fs::path& top) {
                    ASSERT_EQ(::mount(nullptr, top.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
                },
                nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

#endif
