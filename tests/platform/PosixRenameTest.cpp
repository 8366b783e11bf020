// The POSIX fallbacks of renameNoReplace, called directly: the file systems here all take
// RENAME_NOREPLACE, so link()+unlink() and the checked rename are never reached otherwise.
#ifndef _WIN32

#include "platform/Files.h"
#include "platform/posix/PosixFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <unistd.h>

using platform::Error;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

const Snapshot kBefore = {{"a.mp3", "song A"}, {"b.mp3", "song B"}};

using RenameFunction = Error (*)(const std::string&, const std::string&);
Error noReplace(const std::string& from, const std::string& to) { return platform::renameNoReplace(from, to); }

struct Way {
    const char* name;
    RenameFunction rename;
};
void PrintTo(const Way& c, std::ostream* os) { *os << c.name; }

struct Case {
    const char* name;
    const char* from;
    const char* to;
    int number;
    Snapshot after;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RenameFallbackTest : public ::testing::TestWithParam<std::tuple<Way, Case>> {
protected:
    TempDir dir;
};

TEST_P(RenameFallbackTest, NeverReplaces) {
    const auto& [way, c] = GetParam();
    for (const auto& [name, content] : kBefore) dir.write(name, content);
    dir.mkdir("sub");
    const Error e = way.rename(dir.file(c.from), dir.file(c.to));
    EXPECT_EQ(e.number, c.number) << e.description;
    EXPECT_EQ(dir.snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameFallbackTest,
    ::testing::Combine(
        ::testing::Values(Way{"NoReplace", noReplace}, Way{"LinkUnlink", platform::posix::renameByLink},
                          Way{"CheckedRename", platform::posix::renameChecked}),
        ::testing::Values(Case{"FreeName", "a.mp3", "c.mp3", 0, {{"b.mp3", "song B"}, {"c.mp3", "song A"}}},
                          Case{"IntoOtherDirectory", "a.mp3", "sub/a.mp3", 0, {{"b.mp3", "song B"}, {"sub/a.mp3", "song A"}}},
                          Case{"TakenName", "a.mp3", "b.mp3", 58, kBefore},
                          Case{"SameEntryByAnotherPath", "a.mp3", "sub/../a.mp3", 0, kBefore},
                          Case{"MissingSource", "c.mp3", "d.mp3", 53, kBefore},
                          Case{"MissingTargetDirectory", "a.mp3", "gone/a.mp3", 76, kBefore})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Two names of one file: rename(2) would silently do nothing, and a "same file" shortcut
// would report success while both names stay.
TEST(HardLinkTest, SecondNameOfTheSameFileIsATakenTarget) {
    TempDir dir;
    dir.write("a.mp3", "song");
    ASSERT_EQ(::link(dir.file("a.mp3").c_str(), dir.file("b.mp3").c_str()), 0);
    for (RenameFunction rename : {noReplace, platform::posix::renameByLink, platform::posix::renameChecked}) {
        EXPECT_EQ(rename(dir.file("a.mp3"), dir.file("b.mp3")).number, 58);
        EXPECT_EQ(dir.snapshot(), (Snapshot{{"a.mp3", "song"}, {"b.mp3", "song"}}));
    }
}

// Where letter case makes two files, the other spelling is a taken target like any other: the
// way through a temporary name comes back, and nothing is left under that name.
TEST(LetterCaseTest, OtherSpellingThatIsAFileOfItsOwnIsTaken) {
    TempDir dir;
    dir.write("song.mp3", "mine");
    dir.write("SONG.mp3", "theirs");
    EXPECT_EQ(platform::renameNoReplace(dir.file("song.mp3"), dir.file("SONG.mp3")).number, 58);
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"SONG.mp3", "theirs"}, {"song.mp3", "mine"}}));
    EXPECT_FALSE(platform::ignoresCase(dir.path().string()));
}

TEST(RenameDirectoryTest, DirectoryRenamesButNeverOntoAnother) {
    TempDir dir;
    dir.write("one/a.mp3", "A");
    dir.write("two/b.mp3", "B");
    dir.mkdir("empty");
    EXPECT_EQ(platform::renameNoReplace(dir.file("one"), dir.file("empty")).number, 58);
    EXPECT_EQ(platform::posix::renameByLink(dir.file("one"), dir.file("empty")).number, 58);
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"one/a.mp3", "A"}, {"two/b.mp3", "B"}}));
    EXPECT_FALSE(platform::posix::renameByLink(dir.file("one"), dir.file("three")));  // link refuses, checked rename does it
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"three/a.mp3", "A"}, {"two/b.mp3", "B"}}));
}

TEST(TemporaryNameTest, LongNameStillGetsATemporaryBesideIt) {
    // The temporary of a move is ".<name>.bmx-tmp-XXXXXX"; a 250-byte name must not make it
    // too long. Checked through the same-directory move helper on one file system.
    TempDir dir;
    const std::string name = std::string(246, 'n') + ".mp3";
    dir.write("src.mp3", "content");
    const Error e = platform::posix::moveAcrossFileSystems(dir.file("src.mp3"), dir.file(name));
    ASSERT_FALSE(e) << e.description;
    EXPECT_EQ(dir.snapshot(), (Snapshot{{name, "content"}}));
}

}  // namespace

#endif
