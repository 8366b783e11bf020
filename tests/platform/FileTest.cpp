// Byte access and the small file operations: what they do to real files, and the error
// numbers the engine decides by.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using platform::Error;
using platform::File;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

class FileTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setFaultHook({}); }
    TempDir dir;
};

struct ReadCase {
    const char* name;
    std::uint64_t offset;
    std::size_t size;
    int number;
    const char* bytes;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadAtTest : public FileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadAtTest, FillsTheBufferOrFailsWith62) {
    const ReadCase& c = GetParam();
    dir.write("data.bin", "0123456789");
    File f;
    ASSERT_FALSE(f.open(dir.file("data.bin"), File::Mode::Read));
    std::string buffer(c.size, '.');
    const Error e = f.readAt(c.offset, buffer.data(), buffer.size());
    EXPECT_EQ(e.number, c.number) << e.description;
    if (c.number == 0) {
        EXPECT_EQ(buffer, c.bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAtTest,
                         ::testing::Values(ReadCase{"WholeFile", 0, 10, 0, "0123456789"},
                                           ReadCase{"Middle", 3, 4, 0, "3456"},
                                           ReadCase{"LastByte", 9, 1, 0, "9"},
                                           ReadCase{"OverlapsTheEnd", 8, 4, 62, ""},
                                           ReadCase{"AtTheEnd", 10, 1, 62, ""},
                                           ReadCase{"PastTheEnd", 128, 3, 62, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
    const char* name;
    File::Mode mode;
    const char* path;
    int number;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenMissingTest : public FileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenMissingTest, NeverCreates) {
    const OpenCase& c = GetParam();
    File f;
    const Error e = f.open(dir.file(c.path), c.mode);
    EXPECT_EQ(e.number, c.number) << e.description;
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(dir.snapshot().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenMissingTest,
                         ::testing::Values(OpenCase{"ReadMissingFile", File::Mode::Read, "song.mp3", 53},
                                           OpenCase{"ReadWriteMissingFile", File::Mode::ReadWrite, "song.mp3", 53},
                                           OpenCase{"ReadMissingDirectory", File::Mode::Read, "gone/song.mp3", 76},
                                           OpenCase{"CreateInMissingDirectory", File::Mode::CreateOrEmpty,
                                                    "gone/song.mp3", 76}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, CreateOrEmptyCreatesAndEmpties) {
    dir.write("old.dat", "previous run");
    File f;
    ASSERT_FALSE(f.open(dir.file("old.dat"), File::Mode::CreateOrEmpty));
    std::uint64_t length = 99;
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 0u);
    ASSERT_FALSE(f.open(dir.file("new.dat"), File::Mode::CreateOrEmpty));
    f.close();
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"new.dat", ""}, {"old.dat", ""}}));
}

TEST_F(FileTest, WritesAtOffsetsAppendsAndTruncates) {
    dir.write("tag.mp3", "abcdef");
    File f;
    ASSERT_FALSE(f.open(dir.file("tag.mp3"), File::Mode::ReadWrite));
    ASSERT_FALSE(f.writeAt(1, "XY", 2));
    ASSERT_FALSE(f.writeAt(8, "end", 3));  // past the end: the gap reads as zero bytes
    ASSERT_FALSE(f.append("!", 1));
    ASSERT_FALSE(f.flush());
    EXPECT_EQ(dir.read("tag.mp3"), std::string("aXYdef\0\0end!", 12));
    ASSERT_FALSE(f.truncate(3));
    std::uint64_t length = 0;
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 3u);
    f.close();
    EXPECT_EQ(dir.read("tag.mp3"), "aXY");
}

// The length known from opening must follow each kind of change made through the handle,
// each tried as the first change after an open.
TEST_F(FileTest, LengthFollowsTheHandlesOwnChanges) {
    dir.write("tag.mp3", "abcdef");
    const std::string path = dir.file("tag.mp3");
    File f;
    std::uint64_t length = 0;
    ASSERT_FALSE(f.open(path, File::Mode::ReadWrite));
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 6u);
    ASSERT_FALSE(f.append("!!", 2));
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 8u);

    ASSERT_FALSE(f.open(path, File::Mode::ReadWrite));
    ASSERT_FALSE(f.writeAt(10, "end", 3));
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 13u);

    ASSERT_FALSE(f.open(path, File::Mode::ReadWrite));
    ASSERT_FALSE(f.truncate(2));
    ASSERT_FALSE(f.length(length));
    EXPECT_EQ(length, 2u);
    ASSERT_FALSE(f.append("Z", 1));

    ASSERT_FALSE(f.open(path, File::Mode::ReadWrite));
    File moved(std::move(f));
    ASSERT_FALSE(moved.length(length));
    EXPECT_EQ(length, 3u);
    ASSERT_FALSE(moved.append("+", 1));
    moved.close();
    EXPECT_EQ(dir.read("tag.mp3"), "abZ+");
}

TEST_F(FileTest, ReadModeRefusesWrites) {
    dir.write("song.mp3", "music");
    File f;
    ASSERT_FALSE(f.open(dir.file("song.mp3"), File::Mode::Read));
    EXPECT_TRUE(f.writeAt(0, "X", 1));
    EXPECT_TRUE(f.append("X", 1));
    f.close();
    EXPECT_EQ(dir.read("song.mp3"), "music");
}

TEST_F(FileTest, ClosedFileGivesBadFileNumber) {
    File f;
    char byte = 0;
    std::uint64_t length = 0;
    EXPECT_EQ(f.readAt(0, &byte, 1).number, 52);
    EXPECT_EQ(f.writeAt(0, &byte, 1).number, 52);
    EXPECT_EQ(f.append(&byte, 1).number, 52);
    EXPECT_EQ(f.length(length).number, 52);
    EXPECT_EQ(f.truncate(0).number, 52);
    EXPECT_EQ(f.flush().number, 52);
}

TEST_F(FileTest, MovedFileKeepsTheHandle) {
    dir.write("a.bin", "payload");
    File a;
    ASSERT_FALSE(a.open(dir.file("a.bin"), File::Mode::Read));
    File b(std::move(a));
    EXPECT_FALSE(a.isOpen());
    char buffer[7];
    ASSERT_FALSE(b.readAt(0, buffer, 7));
    EXPECT_EQ(std::string(buffer, 7), "payload");
    File c;
    c = std::move(b);
    EXPECT_FALSE(b.isOpen());
    EXPECT_TRUE(c.isOpen());
}

// A handle opened on the file an entry check saw, and only on it: another file at the name
// is refused as the checked one not found (53), and a handle made writable later still
// writes that file, wherever its name has gone.
TEST_F(FileTest, CheckedOpenReachesOnlyTheFileChecked) {
    dir.write("a.mp3", "checked");
    dir.write("b.mp3", "another");
    platform::FileId checked;
    ASSERT_FALSE(platform::fileIdentity(dir.file("a.mp3"), checked));
    File file;
    ASSERT_FALSE(file.open(dir.file("a.mp3"), File::Mode::Read, checked));
    EXPECT_EQ(file.identity(), checked);
    EXPECT_FALSE(file.writable());

    ASSERT_FALSE(platform::renameNoReplace(dir.file("a.mp3"), dir.file("aside.mp3")));
    ASSERT_FALSE(platform::renameNoReplace(dir.file("b.mp3"), dir.file("a.mp3")));
    File other;
    const Error refused = other.open(dir.file("a.mp3"), File::Mode::ReadWrite, checked);
    EXPECT_EQ(refused.number, platform::ErrFileNotFound) << refused.description;
    EXPECT_FALSE(other.isOpen());

    const Error reopened = file.reopenForWriting();
#ifdef _WIN32
    // Wine reopens a handle by the name it was opened with, which leads to the other file
    // now: refused, and nothing is written anywhere.
    if (reopened.number == platform::ErrFileNotFound) {
        file.close();
        EXPECT_EQ(dir.snapshot(), (Snapshot{{"a.mp3", "another"}, {"aside.mp3", "checked"}}));
        return;
    }
#endif
    ASSERT_FALSE(reopened) << reopened.description;
    EXPECT_TRUE(file.writable());
    ASSERT_FALSE(file.writeAt(0, "CHECKED", 7));
    file.close();
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"a.mp3", "another"}, {"aside.mp3", "CHECKED"}}));
}

TEST_F(FileTest, FaultHookFailsTheChosenOperationOnly) {
    dir.write("song.mp3", "original");
    std::vector<platform::Operation> seen;
    platform::setFaultHook([&](platform::Operation op, const std::string&) -> Error {
        seen.push_back(op);
        if (op == platform::Operation::Write) return platform::makeError(platform::ErrDiskFull);
        return {};
    });
    File f;
    ASSERT_FALSE(f.open(dir.file("song.mp3"), File::Mode::ReadWrite));
    EXPECT_EQ(f.writeAt(0, "changed!", 8).number, 61);
    EXPECT_FALSE(f.append("+", 1));
    f.close();
    EXPECT_EQ(dir.read("song.mp3"), "original+");
    EXPECT_EQ(seen, (std::vector<platform::Operation>{platform::Operation::Open, platform::Operation::Write,
                                                      platform::Operation::Append}));

    platform::setFaultHook({});
    ASSERT_FALSE(f.open(dir.file("song.mp3"), File::Mode::ReadWrite));
    EXPECT_FALSE(f.writeAt(0, "changed!", 8));
}

struct RemoveCase {
    const char* name;
    const char* path;
    int number;
    Snapshot after;
};
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class RemoveFileTest : public FileTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveFileTest, RemovesOnlyWhatItMay) {
    const RemoveCase& c = GetParam();
    dir.write("song.mp3", "song");
    dir.write("locked.mp3", "locked");
    dir.mkdir("folder");
    ASSERT_FALSE(platform::setAttributes(dir.file("locked.mp3"), platform::AttrReadOnly));
    const Error e = platform::removeFile(dir.file(c.path));
    EXPECT_EQ(e.number, c.number) << e.description;
    EXPECT_EQ(dir.snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveFileTest,
    ::testing::Values(RemoveCase{"Existing", "song.mp3", 0, {{"locked.mp3", "locked"}}},
                      RemoveCase{"Missing", "other.mp3", 53, {{"locked.mp3", "locked"}, {"song.mp3", "song"}}},
                      RemoveCase{"MissingDirectory", "gone/song.mp3", 76,
                                 {{"locked.mp3", "locked"}, {"song.mp3", "song"}}},
                      // As on Windows, a read-only file is not deleted.
                      RemoveCase{"ReadOnly", "locked.mp3", 75, {{"locked.mp3", "locked"}, {"song.mp3", "song"}}},
                      RemoveCase{"Directory", "folder", 75, {{"locked.mp3", "locked"}, {"song.mp3", "song"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, MakeDirectoryNumbers) {
    EXPECT_FALSE(platform::makeDirectory(dir.file("new")));
    EXPECT_TRUE(platform::fileExists(dir.file("new")));
    EXPECT_EQ(platform::makeDirectory(dir.file("new")).number, 75);  // "Directory already exists"
    dir.write("file", "x");
    EXPECT_EQ(platform::makeDirectory(dir.file("file")).number, 75);
    EXPECT_EQ(platform::makeDirectory(dir.file("gone/new")).number, 76);
}

TEST_F(FileTest, LengthExistsAndIdentity) {
    dir.write("a.mp3", "12345");
    dir.write("b.mp3", "x");
    std::uint64_t length = 0;
    ASSERT_FALSE(platform::fileLength(dir.file("a.mp3"), length));
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(platform::fileLength(dir.file("c.mp3"), length).number, 53);
    EXPECT_TRUE(platform::fileExists(dir.file("a.mp3")));
    EXPECT_TRUE(platform::fileExists(dir.stored()));
    EXPECT_FALSE(platform::fileExists(dir.file("c.mp3")));

    platform::FileId a, b, moved;
    ASSERT_FALSE(platform::fileIdentity(dir.file("a.mp3"), a));
    ASSERT_FALSE(platform::fileIdentity(dir.file("b.mp3"), b));
    EXPECT_NE(a, b);
    ASSERT_FALSE(platform::renameNoReplace(dir.file("a.mp3"), dir.file("c.mp3")));
    ASSERT_FALSE(platform::fileIdentity(dir.file("c.mp3"), moved));
    EXPECT_EQ(a, moved);
    EXPECT_EQ(platform::fileIdentity(dir.file("a.mp3"), a).number, 53);
}

#ifndef _WIN32
// A tag read is no use of the file: its access time stays, though a plain read on this file
// system moves it (atime before mtime: relatime updates it).
TEST_F(FileTest, ReadingATagLeavesTheAccessTime) {
    const auto agedAtime = [&](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        const struct timespec times[2] = {{st.st_mtim.tv_sec - 86400, 0}, {0, UTIME_OMIT}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return st.st_mtim.tv_sec - 86400;
    };
    const auto atime = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_atim.tv_sec;
    };
    dir.write("probe.mp3", std::string(300, 'x'));
    const std::string probe = dir.file("probe.mp3");
    const time_t aged = agedAtime(probe);
    char c = 0;
    const int fd = ::open(probe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, &c, 1, 0), 1);
    ::close(fd);
    if (atime(probe) == aged) GTEST_SKIP() << "this file system does not keep access times";

    for (const File::Mode mode : {File::Mode::Read, File::Mode::ReadWrite}) {
        dir.write("song.mp3", std::string(300, 'x'));
        const std::string path = dir.file("song.mp3");
        const time_t before = agedAtime(path);
        File f;
        ASSERT_FALSE(f.open(path, mode));
        char tag[128];
        ASSERT_FALSE(f.readAt(172, tag, sizeof tag));
        f.close();
        EXPECT_EQ(atime(path), before) << (mode == File::Mode::Read ? "read" : "read-write");
    }
}
#endif

}  // namespace
