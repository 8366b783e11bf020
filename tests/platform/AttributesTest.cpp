// File attributes on POSIX: read-only is the permission bits, hidden/system/archive live in
// user.DOSATTRIB, shared with Samba and Wine.
#ifndef _WIN32

#include "PosixSupport.h"
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::Error;
using posixtest::bytes;
using posixtest::getXattr;
using posixtest::modeOf;
using testsupport::TempDir;

namespace {

struct ModeCase {
    const char* name;
    mode_t before;
    std::uint16_t readBefore;
    std::uint16_t set;
    mode_t after;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyBitsTest : public ::testing::TestWithParam<ModeCase> {
protected:
    TempDir dir;
};

TEST_P(ReadOnlyBitsTest, MapsToTheWriteBits) {
    const ModeCase& c = GetParam();
    dir.write("song.mp3", "x");
    const std::string path = dir.file("song.mp3");
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    std::uint16_t attributes = 99;
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, c.readBefore);
    ASSERT_FALSE(platform::setAttributes(path, c.set));
    EXPECT_EQ(modeOf(path), c.after);
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, c.set);
    // Read-only alone stores nothing beside the permission bits.
    EXPECT_FALSE(getXattr(path, "user.DOSATTRIB"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyBitsTest,
                         ::testing::Values(ModeCase{"SetClearsEveryWriteBit", 0666, 0, 1, 0444},
                                           ModeCase{"SetKeepsExecuteBits", 0775, 0, 1, 0555},
                                           ModeCase{"ClearGivesTheOwnerWriteBack", 0444, 1, 0, 0644},
                                           ModeCase{"ClearKeepsOtherBits", 0440, 1, 0, 0640},
                                           ModeCase{"ClearOnWritableChangesNothing", 0664, 0, 0, 0664},
                                           ModeCase{"GroupWriteIsNotReadOnly", 0464, 0, 0, 0664}),
                         [](const auto& info) { return std::string(info.param.name); });

class DosAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!posixtest::userXattrs(dir.path()))
            GTEST_SKIP() << "the file system of " << dir.path()
                         << " keeps no user extended attributes; set TMPDIR to a directory on one that does";
        dir.write("song.mp3", "x");
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    TempDir dir;
    std::string path = dir.file("song.mp3");
};

struct ValueCase {
    const char* name;
    std::uint16_t set;
    const char* stored;  // hex of the stored value, nullptr: none stored
    mode_t mode;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DosRoundTripTest : public DosAttributesTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(DosRoundTripTest, ReadsBackWhatWasSet) {
    const ValueCase& c = GetParam();
    ASSERT_FALSE(platform::setAttributes(path, c.set));
    std::uint16_t attributes = 0;
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, c.set);
    EXPECT_EQ(modeOf(path), c.mode);
    if (c.stored) {
        EXPECT_EQ(getXattr(path, "user.DOSATTRIB"), bytes(c.stored));
    } else {
        EXPECT_FALSE(getXattr(path, "user.DOSATTRIB"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DosRoundTripTest,
                         ::testing::Values(ValueCase{"Normal", 0, nullptr, 0644},
                                           ValueCase{"ReadOnly", 1, nullptr, 0444},
                                           ValueCase{"Hidden", 2, "30783200", 0644},
                                           ValueCase{"System", 4, "30783400", 0644},
                                           ValueCase{"Archive", 32, "3078323000", 0644},
                                           ValueCase{"HiddenSystem", 6, "30783600", 0644},
                                           ValueCase{"ReadOnlyHidden", 3, "30783300", 0444},
                                           ValueCase{"All", 39, "3078323700", 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosAttributesTest, ClearingKeepsTheValueAndClearsItsBits) {
    ASSERT_FALSE(platform::setAttributes(path, 39));
    ASSERT_FALSE(platform::setAttributes(path, 0));
    std::uint16_t attributes = 99;
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, 0);
    EXPECT_EQ(getXattr(path, "user.DOSATTRIB"), bytes("30783000"));
    EXPECT_EQ(modeOf(path), 0644);
}

struct StoredCase {
    const char* name;
    const char* stored;
    std::uint16_t read;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class DosReadFormsTest : public DosAttributesTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(DosReadFormsTest, ReadsWhatOthersStored) {
    posixtest::setXattr(path, "user.DOSATTRIB", bytes(GetParam().stored));
    std::uint16_t attributes = 99;
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosReadFormsTest,
    ::testing::Values(
        StoredCase{"Text", "3078323200", 34}, StoredCase{"TextWithoutNul", "307836", 6},
        // The permission bits decide read-only, whatever is stored.
        StoredCase{"StoredReadOnlyIgnored", "30783100", 0},
        StoredCase{"Version3", "3078323000000300030000001100000020000000000000000000000000000000000000000000000008070605040302011817161514131211", 32},
        StoredCase{"Version3OtherBitsIgnored", "3078323032300000030003001100000020200000000000000000000000000000000000000000000008070605040302010000000000000000", 32},
        StoredCase{"Version5", "000005000500000011000000260000000807060504030201", 38},
        StoredCase{"UnknownForm", "68656c6c6f00", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DosAttributesTest, BinaryValueIsPatchedNotReplaced) {
    // A version-5 value as Samba writes it, with a creation time that must survive.
    posixtest::setXattr(path, "user.DOSATTRIB", bytes("000005000500000011000000260000000807060504030201"));
    ASSERT_FALSE(platform::setAttributes(path, 2));
    EXPECT_EQ(getXattr(path, "user.DOSATTRIB"), bytes("000005000500000011000000020000000807060504030201"));
    std::uint16_t attributes = 0;
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, 2);
}

TEST_F(DosAttributesTest, UnknownValueIsLeftAlone) {
    posixtest::setXattr(path, "user.DOSATTRIB", "hello");
    const Error e = platform::setAttributes(path, 3);
    EXPECT_EQ(e.number, 57) << e.description;
    EXPECT_EQ(getXattr(path, "user.DOSATTRIB"), "hello");
    EXPECT_EQ(modeOf(path), 0444);  // the permission bits are ours and are set all the same
}

// Writing an extended attribute needs write permission, which the owner of a read-only file
// lacks without capabilities. Run as an ordinary user (from root: in a child that drops to
// nobody).
TEST_F(DosAttributesTest, HiddenOnAReadOnlyFileOfAnOrdinaryUser) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        const uid_t nobody = 65534;
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(100);
            const Error e = platform::setAttributes(path, 3);
            ::_exit(e.number);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        const Error e = platform::setAttributes(path, 3);
        EXPECT_FALSE(e) << e.description;
    }
    EXPECT_EQ(getXattr(path, "user.DOSATTRIB"), bytes("30783300"));
    EXPECT_EQ(modeOf(path), 0444);
}

TEST(AttributeErrorsTest, MissingFileAndDirectory) {
    TempDir dir;
    std::uint16_t attributes = 0;
    EXPECT_EQ(platform::getAttributes(dir.file("gone.mp3"), attributes).number, 53);
    EXPECT_EQ(platform::setAttributes(dir.file("gone.mp3"), 2).number, 53);
    EXPECT_EQ(platform::getAttributes(dir.file("gone/song.mp3"), attributes).number, 76);
    EXPECT_EQ(platform::setAttributes(dir.file("gone/song.mp3"), 0).number, 76);
    EXPECT_TRUE(dir.snapshot().empty());
}

}  // namespace

#endif
