// A move to another file system: copy beside the target, flush, no-replace rename into
// place, then remove the source. /dev/shm is tmpfs and the temporary directory is on disk.
#ifndef _WIN32

#include "PosixSupport.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Error;
using platform::Operation;
using posixtest::DirUnder;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

// More than one copy buffer, and no two blocks alike.
std::string uniqueContent(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

const struct timespec kAccessed = {1000000000, 0};
const struct timespec kModified = {981173106, 123456789};  // 2001-02-03, with nanoseconds

class CrossDeviceMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!shm.ok() || posixtest::deviceOf(shm.path()) == posixtest::deviceOf(disk.path()))
            GTEST_SKIP() << "needs /dev/shm on another file system than " << disk.path();
        if (!posixtest::userXattrs(shm.path()) || !posixtest::userXattrs(disk.path()))
            GTEST_SKIP() << "needs user extended attributes on /dev/shm and " << disk.path();
    }
    void TearDown() override { platform::setFaultHook({}); }

    // The source with everything a move must keep.
    void makeSource(const std::string& path, mode_t mode) {
        std::ofstream(path, std::ios::binary) << content;
        posixtest::setXattr(path, "user.DOSATTRIB", std::string("0x22\0", 5));
        posixtest::setXattr(path, "user.comment", "kept");
        const struct timespec times[2] = {kAccessed, kModified};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    void expectKept(const std::string& path, mode_t mode) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_mtim.tv_sec, kModified.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, kModified.tv_nsec);
        EXPECT_EQ(posixtest::getXattr(path, "user.DOSATTRIB"), std::string("0x22\0", 5));
        EXPECT_EQ(posixtest::getXattr(path, "user.comment"), "kept");
        std::uint16_t attributes = 0;
        ASSERT_FALSE(platform::getAttributes(path, attributes));
        EXPECT_EQ(attributes, (mode & 0222) ? 34 : 35);
    }

    TempDir disk;
    DirUnder shm{"/dev/shm"};
    const std::string content = uniqueContent(2 * 1024 * 1024 + 12345);
};

struct Direction {
    const char* name;
    bool fromShm;
    mode_t mode;
};
void PrintTo(const Direction& c, std::ostream* os) { *os << c.name; }

class CrossDeviceDirectionTest : public CrossDeviceMoveTest, public ::testing::WithParamInterface<Direction> {};

TEST_P(CrossDeviceDirectionTest, KeepsContentModeTimesAndAttributes) {
    const Direction& d = GetParam();
    const std::string from = d.fromShm ? shm.file("song.mp3") : disk.file("song.mp3");
    const std::string to = d.fromShm ? disk.file("moved.mp3") : shm.file("moved.mp3");
    makeSource(from, d.mode);

    const Error e = platform::renameNoReplace(from, to);
    ASSERT_FALSE(e) << e.description;
    const Snapshot moved = {{"moved.mp3", content}};
    EXPECT_EQ(d.fromShm ? disk.snapshot() : shm.snapshot(), moved);  // no temporary left beside it
    EXPECT_TRUE((d.fromShm ? shm.snapshot() : disk.snapshot()).empty());
    expectKept(to, d.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossDeviceDirectionTest,
                         ::testing::Values(Direction{"TmpfsToDisk", true, 0640},
                                           Direction{"DiskToTmpfsReadOnly", false, 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Failure {
    const char* name;
    Operation operation;
    bool onTemporary;  // else on the source
};
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class CrossDeviceFailureTest : public CrossDeviceMoveTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(CrossDeviceFailureTest, LeavesTheSourceAndNoTemporary) {
    const Failure& f = GetParam();
    const std::string from = shm.file("song.mp3");
    makeSource(from, 0640);
    platform::setFaultHook([&](Operation op, const std::string& path) -> Error {
        const bool temporary = path.find(".moved.mp3.bmx-tmp-") != std::string::npos;
        if (op == f.operation && temporary == f.onTemporary && (temporary || path == from))
            return platform::makeError(platform::ErrDiskFull);
        return {};
    });

    const Error e = platform::renameNoReplace(from, disk.file("moved.mp3"));
    platform::setFaultHook({});
    EXPECT_EQ(e.number, 61) << e.description;
    EXPECT_TRUE(disk.snapshot().empty());
    EXPECT_EQ(shm.snapshot(), (Snapshot{{"song.mp3", content}}));
    expectKept(from, 0640);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossDeviceFailureTest,
                         ::testing::Values(Failure{"OpenSource", Operation::Open, false},
                                           Failure{"OpenTemporary", Operation::Open, true},
                                           Failure{"ReadSource", Operation::Read, false},
                                           Failure{"WriteTemporary", Operation::Write, true},
                                           Failure{"FlushTemporary", Operation::Flush, true},
                                           Failure{"PlaceTemporary", Operation::Rename, true},
                                           // The copy is in place: it is taken back.
                                           Failure{"RemoveSource", Operation::Remove, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossDeviceMoveTest, TakenTargetKeepsBoth) {
    makeSource(shm.file("song.mp3"), 0640);
    disk.write("moved.mp3", "someone else's");
    EXPECT_EQ(platform::renameNoReplace(shm.file("song.mp3"), disk.file("moved.mp3")).number, 58);
    EXPECT_EQ(disk.snapshot(), (Snapshot{{"moved.mp3", "someone else's"}}));
    EXPECT_EQ(shm.snapshot(), (Snapshot{{"song.mp3", content}}));
}

TEST_F(CrossDeviceMoveTest, TargetTakenWhileCopyingKeepsBoth) {
    makeSource(shm.file("song.mp3"), 0640);
    platform::setFaultHook([&](Operation op, const std::string&) -> Error {
        if (op == Operation::Flush) disk.write("moved.mp3", "arrived meanwhile");
        return {};
    });
    const Error e = platform::renameNoReplace(shm.file("song.mp3"), disk.file("moved.mp3"));
    platform::setFaultHook({});
    EXPECT_EQ(e.number, 58) << e.description;
    EXPECT_EQ(disk.snapshot(), (Snapshot{{"moved.mp3", "arrived meanwhile"}}));
    EXPECT_EQ(shm.snapshot(), (Snapshot{{"song.mp3", content}}));
}

TEST_F(CrossDeviceMoveTest, DirectoryIsRefused) {
    disk.write("album/song.mp3", "song");
    EXPECT_EQ(platform::renameNoReplace(disk.file("album"), shm.file("album")).number, 75);
    EXPECT_EQ(disk.snapshot(), (Snapshot{{"album/song.mp3", "song"}}));
    EXPECT_TRUE(shm.snapshot().empty());
}

// Owner and group go with the copy where the caller may give them, as mv(1) keeps them; a
// caller who may not (an ordinary user moving another's file out of a directory open to
// all) gets the copy as his own, and the move is not refused for it.
struct OwnerCase {
    const char* name;
    bool asOtherUser;  // else as root
    uid_t owner;       // of the moved file
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class CrossDeviceOwnerTest : public CrossDeviceMoveTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(CrossDeviceOwnerTest, GoesWithTheCopyWhereItMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    const OwnerCase& c = GetParam();
    constexpr uid_t kFileOwner = 65534, kCaller = 65533;
    const std::string from = shm.file("song.mp3"), to = disk.file("moved.mp3");
    makeSource(from, 0644);
    ASSERT_EQ(::chown(from.c_str(), kFileOwner, kFileOwner), 0);
    ASSERT_EQ(::chmod(shm.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(disk.path().c_str(), 0777), 0);
    int moved = -1;
    if (!c.asOtherUser) {
        moved = platform::renameNoReplace(from, to).number;
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kCaller) != 0 || ::setuid(kCaller) != 0) ::_exit(100);
            ::_exit(platform::renameNoReplace(from, to).number);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "could not become uid " << kCaller;
        moved = WEXITSTATUS(status);
    }
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(disk.snapshot(), (Snapshot{{"moved.mp3", content}}));
    EXPECT_TRUE(shm.snapshot().empty());
    struct stat st {};
    ASSERT_EQ(::stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossDeviceOwnerTest,
                         ::testing::Values(OwnerCase{"RootKeepsThem", false, 65534},
                                           OwnerCase{"UserWhoMayNotGetsTheCopy", true, 65533}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossDeviceMoveTest, MissingTargetDirectory) {
    makeSource(shm.file("song.mp3"), 0640);
    EXPECT_EQ(platform::renameNoReplace(shm.file("song.mp3"), disk.file("gone/moved.mp3")).number, 76);
    EXPECT_EQ(shm.snapshot(), (Snapshot{{"song.mp3", content}}));
    EXPECT_TRUE(disk.snapshot().empty());
}

}  // namespace

#endif
