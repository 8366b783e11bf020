// Windows file semantics of the platform layer: no-replace renames, moves to another
// volume, attributes, sharing, device names, identities.
#ifdef _WIN32

#include "platform/Files.h"
#include "support/Attributes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Operation;
using testsupport::TempDir;
using Files = std::map<std::string, std::string>;

// Names as the directory holds them, spelling included.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto u8 = e.path().filename().u8string();
        names.insert(std::string(u8.begin(), u8.end()));
    }
    return names;
}

std::wstring wide(const std::string& path) { return TempDir::utf8(path).wstring(); }

// Another program holding the file open, sharing nothing.
struct Holder {
    HANDLE h;
    explicit Holder(const std::string& path)
        : h(CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Holder() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

struct RenameCase {
    const char* name;
    friend void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }
    const char* from;
    const char* to;
    int error;
    Files after;
};

const RenameCase kRenames[] = {
    {"Plain", "a.mp3", "n.mp3", 0, {{"n.mp3", "A"}, {"b.mp3", "B"}}},
    {"TakenTargetIsNeverReplaced", "a.mp3", "b.mp3", 58, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    // Names are not case-sensitive: B.MP3 is b.mp3, and it is taken.
    {"TakenTargetInOtherLetterCase", "a.mp3", "B.MP3", 58, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    {"SamePathIsANoOp", "a.mp3", "a.mp3", 0, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    {"MissingSource", "gone.mp3", "n.mp3", 53, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    {"MissingTargetDirectory", "a.mp3", "nodir\\n.mp3", 76, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    {"InvalidTargetName", "a.mp3", "a<b.mp3", 52, {{"a.mp3", "A"}, {"b.mp3", "B"}}},
    {"IntoASubdirectory", "a.mp3", "sub\\a.mp3", 0, {{"sub/a.mp3", "A"}, {"b.mp3", "B"}}},
    {"ForwardSlashesToo", "a.mp3", "sub/x.mp3", 0, {{"sub/x.mp3", "A"}, {"b.mp3", "B"}}},
};

class Rename : public testing::TestWithParam<RenameCase> {};

TEST_P(Rename, NeverReplaces) {
    const RenameCase& c = GetParam();
    TempDir dir;
    dir.write("a.mp3", "A");
    dir.write("b.mp3", "B");
    dir.mkdir("sub");
    const platform::Error e = platform::renameNoReplace(dir.file(c.from), dir.file(c.to));
    EXPECT_EQ(e.number, c.error) << e.description;
    EXPECT_EQ(dir.snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Win32, Rename, testing::ValuesIn(kRenames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32Rename, LetterCaseOnlyChangesTheSpelling) {
    TempDir dir;
    dir.write("song.mp3", "S");
    ASSERT_FALSE(platform::renameNoReplace(dir.file("song.mp3"), dir.file("Song.MP3")));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Song.MP3"}));
    EXPECT_EQ(dir.read("Song.MP3"), "S");
}

// Two names of one file: the second is a taken target like any other.
TEST(Win32Rename, HardLinkOfTheSourceIsATakenTarget) {
    TempDir dir;
    dir.write("a.mp3", "song");
    if (!CreateHardLinkW(wide(dir.file("b.mp3")).c_str(), wide(dir.file("a.mp3")).c_str(), nullptr))
        GTEST_SKIP() << "no hard links on this file system";
    EXPECT_EQ(platform::renameNoReplace(dir.file("a.mp3"), dir.file("b.mp3")).number, 58);
    EXPECT_EQ(platform::renameNoReplace(dir.file("a.mp3"), dir.file("B.MP3")).number, 58);
    EXPECT_EQ(dir.snapshot(), (Files{{"a.mp3", "song"}, {"b.mp3", "song"}}));
}

TEST(Win32Rename, ReadOnlyHiddenFileIsRenamedWithItsAttributes) {
    TempDir dir;
    dir.write("a.mp3", "A");
    const std::uint16_t set = platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem;
    ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), set));
    ASSERT_FALSE(platform::renameNoReplace(dir.file("a.mp3"), dir.file("n.mp3")));
    std::uint16_t a = 0;
    ASSERT_FALSE(platform::getAttributes(dir.file("n.mp3"), a));
    EXPECT_EQ(a, testsupport::readBack(set));
}

TEST(Win32Rename, FileHeldOpenWithoutSharingIsAnAccessError) {
    TempDir dir;
    dir.write("a.mp3", "A");
    {
        Holder player(dir.file("a.mp3"));
        ASSERT_NE(player.h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::renameNoReplace(dir.file("a.mp3"), dir.file("n.mp3")).number, 75);
        EXPECT_EQ(platform::removeFile(dir.file("a.mp3")).number, 75);
        platform::File f;
        EXPECT_EQ(f.open(dir.file("a.mp3"), platform::File::Mode::ReadWrite).number, 75);
    }
    EXPECT_EQ(dir.snapshot(), (Files{{"a.mp3", "A"}}));
}

// Our own handles share everything: a file the program has open can still be renamed.
TEST(Win32Rename, OurOpenFileCanBeRenamed) {
    TempDir dir;
    dir.write("a.mp3", "A");
    platform::File f;
    ASSERT_FALSE(f.open(dir.file("a.mp3"), platform::File::Mode::ReadWrite));
    EXPECT_FALSE(platform::renameNoReplace(dir.file("a.mp3"), dir.file("n.mp3")));
    f.close();
    EXPECT_EQ(dir.snapshot(), (Files{{"n.mp3", "A"}}));
}

// A folder on another volume: BRINDLEMOXEL_OTHER_VOLUME, or Wine's view of /dev/shm (a
// tmpfs, while the Wine drive C: lies on the disk).
class OtherVolume : public testing::Test {
protected:
    TempDir here;
    std::optional<fs::path> there;

    void SetUp() override {
        std::vector<std::string> candidates;
        if (const char* v = std::getenv("BRINDLEMOXEL_OTHER_VOLUME"); v && *v) candidates.push_back(v);
        candidates.push_back("Z:\\dev\\shm");
        platform::FileId ours;
        ASSERT_FALSE(platform::fileIdentity(here.path().string(), ours));
        for (const auto& c : candidates) {
            platform::FileId id;
            if (platform::fileIdentity(c, id) || id.device == ours.device) continue;
            fs::path dir = fs::path(c) / ("bmx-test-" + here.path().filename().string());
            std::error_code ec;
            if (!fs::create_directory(dir, ec)) continue;
            there = dir;
            return;
        }
        GTEST_SKIP() << "no folder on a second volume (set BRINDLEMOXEL_OTHER_VOLUME)";
    }
    void TearDown() override {
        if (!there) return;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(*there, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(*there, ec);
    }
    std::string target(const std::string& name) const { return (*there / name).string(); }
    Files thereFiles() const {
        Files files;
        for (const auto& e : fs::directory_iterator(*there)) files[e.path().filename().string()] = TempDir::readFile(e.path());
        return files;
    }
};

TEST_F(OtherVolume, MoveCopiesThenRemovesTheSource) {
    const std::string content(300000, 'm');
    here.write("song.mp3", content);
    const std::uint16_t set = platform::AttrReadOnly | platform::AttrHidden;
    ASSERT_FALSE(platform::setAttributes(here.file("song.mp3"), set));
    const platform::Error e = platform::renameNoReplace(here.file("song.mp3"), target("moved.mp3"));
    ASSERT_FALSE(e) << e.description;
    EXPECT_TRUE(here.snapshot().empty());
    EXPECT_EQ(thereFiles(), (Files{{"moved.mp3", content}}));
    std::uint16_t a = 0;
    ASSERT_FALSE(platform::getAttributes(target("moved.mp3"), a));
    EXPECT_EQ(a, testsupport::readBack(set));
}

TEST_F(OtherVolume, TakenTargetThereIsNeverReplaced) {
    here.write("song.mp3", "mine");
    {
        std::ofstream(*there / "moved.mp3", std::ios::binary) << "theirs";
    }
    EXPECT_EQ(platform::renameNoReplace(here.file("song.mp3"), target("moved.mp3")).number, 58);
    EXPECT_EQ(here.snapshot(), (Files{{"song.mp3", "mine"}}));
    EXPECT_EQ(thereFiles(), (Files{{"moved.mp3", "theirs"}}));
}

// Whatever step of a move fails, the source stays as it was and nothing is left there.
struct MoveFault {
    const char* name;
    friend void PrintTo(const MoveFault& c, std::ostream* os) { *os << c.name; }
    Operation operation;
    const char* pathPart;
    int error;
};

const MoveFault kMoveFaults[] = {
    {"CopyFails", Operation::Write, ".bmx-tmp-", 61},
    {"FlushFails", Operation::Flush, ".bmx-tmp-", 57},
    {"PlacingTheCopyFails", Operation::Rename, ".bmx-tmp-", 58},
    {"SourceCannotBeRemoved", Operation::Remove, "song.mp3", 75},
};

class MoveFaults : public OtherVolume, public testing::WithParamInterface<MoveFault> {};

TEST_P(MoveFaults, LeaveTheSourceAndNoCopy) {
    const MoveFault& f = GetParam();
    here.write("song.mp3", "the only copy");
    platform::setFaultHook([&](Operation op, const std::string& path) {
        if (op == f.operation && path.find(f.pathPart) != std::string::npos) return platform::makeError(f.error);
        return platform::Error{};
    });
    const platform::Error e = platform::renameNoReplace(here.file("song.mp3"), target("moved.mp3"));
    platform::setFaultHook(nullptr);
    EXPECT_EQ(e.number, f.error);
    EXPECT_EQ(here.snapshot(), (Files{{"song.mp3", "the only copy"}}));
    EXPECT_TRUE(thereFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Win32, MoveFaults, testing::ValuesIn(kMoveFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OtherVolume, ADirectoryDoesNotMoveToAnotherVolume) {
    here.mkdir("album");
    here.write("album/a.mp3", "A");
    EXPECT_EQ(platform::renameNoReplace((here.path() / "album").string(), target("album")).number, 75);
    EXPECT_EQ(here.snapshot(), (Files{{"album/a.mp3", "A"}}));
    EXPECT_TRUE(thereFiles().empty());
}

class AttributeValues : public testing::TestWithParam<std::uint16_t> {};

TEST_P(AttributeValues, SetExactlyAndReadBack) {
    TempDir dir;
    dir.write("a.mp3", "A");
    ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), platform::AttrReadOnly | platform::AttrHidden |
                                                                 platform::AttrSystem | platform::AttrArchive));
    ASSERT_FALSE(platform::setAttributes(dir.file("a.mp3"), GetParam()));
    std::uint16_t a = 0xffff;
    ASSERT_FALSE(platform::getAttributes(dir.file("a.mp3"), a));
    EXPECT_EQ(a, testsupport::readBack(GetParam()));
    // The file system agrees, not only our reading of it.
    const DWORD raw = GetFileAttributesW(wide(dir.file("a.mp3")).c_str());
    EXPECT_EQ((raw & FILE_ATTRIBUTE_READONLY) != 0, (GetParam() & 1) != 0);
    EXPECT_EQ((raw & FILE_ATTRIBUTE_HIDDEN) != 0, (GetParam() & 2) != 0);
    EXPECT_EQ((raw & FILE_ATTRIBUTE_SYSTEM) != 0, (GetParam() & 4) != 0);
}

INSTANTIATE_TEST_SUITE_P(Win32, AttributeValues, testing::Values(0, 1, 2, 4, 32, 3, 6, 35, 39),
                         [](const auto& info) { return "Value" + std::to_string(info.param); });

TEST(Win32Attributes, OnlyTheFourAreReported) {
    TempDir dir;
    dir.mkdir("sub");
    std::uint16_t a = 0xffff;
    ASSERT_FALSE(platform::getAttributes((dir.path() / "sub").string(), a));
    EXPECT_EQ(a & ~(1 | 2 | 4 | 32), 0);  // no directory bit (16)
    dir.write("t.mp3", "T");
    // Bits beyond the four are not ours to set.
    ASSERT_FALSE(platform::setAttributes(dir.file("t.mp3"), 0x0100 | platform::AttrHidden));
    ASSERT_FALSE(platform::getAttributes(dir.file("t.mp3"), a));
    EXPECT_EQ(a, testsupport::readBack(platform::AttrHidden));
}

TEST(Win32Attributes, MissingFileOrDirectory) {
    TempDir dir;
    std::uint16_t a = 0;
    EXPECT_EQ(platform::getAttributes(dir.file("gone.mp3"), a).number, 53);
    EXPECT_EQ(platform::setAttributes(dir.file("gone.mp3"), 1).number, 53);
    EXPECT_EQ(platform::getAttributes(dir.file("nodir\\gone.mp3"), a).number, 76);
}

TEST(Win32Remove, ReadOnlyFileAndDirectoryAreRefused) {
    TempDir dir;
    dir.write("ro.mp3", "R");
    dir.mkdir("sub");
    ASSERT_FALSE(platform::setAttributes(dir.file("ro.mp3"), platform::AttrReadOnly));
    EXPECT_EQ(platform::removeFile(dir.file("ro.mp3")).number, 75);
    EXPECT_EQ(platform::removeFile((dir.path() / "sub").string()).number, 75);
    EXPECT_EQ(platform::removeFile(dir.file("gone.mp3")).number, 53);
    EXPECT_EQ(dir.snapshot(), (Files{{"ro.mp3", "R"}}));
    EXPECT_TRUE(fs::is_directory(dir.path() / "sub"));
}

TEST(Win32Directory, MakeDirectory) {
    TempDir dir;
    EXPECT_FALSE(platform::makeDirectory(dir.file("new")));
    EXPECT_TRUE(fs::is_directory(dir.path() / "new"));
    EXPECT_EQ(platform::makeDirectory(dir.file("new")).number, 75);  // as MkDir reports it
    EXPECT_EQ(platform::makeDirectory(dir.file("nodir\\new")).number, 76);
    EXPECT_EQ(platform::makeDirectory(dir.file("a|b")).number, 52);
}

TEST(Win32File, OpenNeverCreatesExceptCreateOrEmpty) {
    TempDir dir;
    platform::File f;
    EXPECT_EQ(f.open(dir.file("gone.mp3"), platform::File::Mode::Read).number, 53);
    EXPECT_EQ(f.open(dir.file("gone.mp3"), platform::File::Mode::ReadWrite).number, 53);
    EXPECT_EQ(f.open(dir.file("nodir\\gone.mp3"), platform::File::Mode::ReadWrite).number, 76);
    EXPECT_TRUE(dir.snapshot().empty());
    dir.write("log.dat", "old content");
    ASSERT_FALSE(f.open(dir.file("log.dat"), platform::File::Mode::CreateOrEmpty));
    std::uint64_t n = 99;
    ASSERT_FALSE(f.length(n));
    EXPECT_EQ(n, 0u);
    f.close();
    EXPECT_EQ(dir.snapshot(), (Files{{"log.dat", ""}}));
}

TEST(Win32File, ReadWriteAppendTruncateAtOffsets) {
    TempDir dir;
    dir.write("f.bin", "0123456789");
    platform::File f;
    ASSERT_FALSE(f.open(dir.file("f.bin"), platform::File::Mode::ReadWrite));
    char buf[4] = {};
    ASSERT_FALSE(f.readAt(6, buf, 4));
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(f.readAt(8, buf, 4).number, 62);  // a short read
    EXPECT_EQ(f.readAt(10, buf, 1).number, 62);
    ASSERT_FALSE(f.writeAt(2, "ab", 2));
    ASSERT_FALSE(f.append("XYZ", 3));
    ASSERT_FALSE(f.writeAt(15, "!", 1));  // beyond the end: the gap is zeros
    ASSERT_FALSE(f.flush());
    std::uint64_t n = 0;
    ASSERT_FALSE(f.length(n));
    EXPECT_EQ(n, 16u);
    f.close();
    EXPECT_EQ(dir.read("f.bin"), std::string("01ab456789XYZ\0\0!", 16));
    ASSERT_FALSE(f.open(dir.file("f.bin"), platform::File::Mode::ReadWrite));
    ASSERT_FALSE(f.truncate(4));
    f.close();
    EXPECT_EQ(dir.read("f.bin"), "01ab");
}

TEST(Win32File, ReadOnlyModeCannotWrite) {
    TempDir dir;
    dir.write("f.bin", "abc");
    platform::File f;
    ASSERT_FALSE(f.open(dir.file("f.bin"), platform::File::Mode::Read));
    EXPECT_TRUE(f.writeAt(0, "x", 1));
    f.close();
    EXPECT_EQ(dir.read("f.bin"), "abc");
}

// A directory, or a reserved device name in any folder, is not a file to open.
TEST(Win32File, DirectoriesAndDeviceNamesAreRefused) {
    TempDir dir;
    dir.mkdir("sub");
    platform::File f;
    EXPECT_EQ(f.open((dir.path() / "sub").string(), platform::File::Mode::Read).number, 75);
    EXPECT_EQ(f.open(dir.file("NUL"), platform::File::Mode::ReadWrite).number, 75);
    EXPECT_EQ(f.open(dir.file("nul"), platform::File::Mode::CreateOrEmpty).number, 75);
    EXPECT_FALSE(f.isOpen());
}

TEST(Win32File, UnicodeNamesReachTheFileSystem) {
    TempDir dir;
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC Mot\xC3\xB6rhead.mp3";  // CJK and Latin-1
    platform::File f;
    ASSERT_FALSE(f.open(dir.file(name), platform::File::Mode::CreateOrEmpty));
    ASSERT_FALSE(f.append("x", 1));
    f.close();
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{name}));
    std::uint64_t n = 0;
    EXPECT_FALSE(platform::fileLength(dir.file(name), n));
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(platform::fileExists(dir.file(name)));
    // Not UTF-8: no file can have that name.
    EXPECT_EQ(f.open(dir.path().string() + "\\caf\xE9.mp3", platform::File::Mode::CreateOrEmpty).number, 52);
}

TEST(Win32Identity, SameFileUnderAnySpellingAndAcrossARename) {
    TempDir dir;
    dir.write("a.mp3", "A");
    dir.write("b.mp3", "B");
    platform::FileId a, upper, b, renamed, folder;
    ASSERT_FALSE(platform::fileIdentity(dir.file("a.mp3"), a));
    ASSERT_FALSE(platform::fileIdentity(dir.file("A.MP3"), upper));
    ASSERT_FALSE(platform::fileIdentity(dir.file("b.mp3"), b));
    EXPECT_EQ(a, upper);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.device, b.device);
    ASSERT_FALSE(platform::renameNoReplace(dir.file("a.mp3"), dir.file("c.mp3")));
    ASSERT_FALSE(platform::fileIdentity(dir.file("c.mp3"), renamed));
    EXPECT_EQ(a, renamed);
    EXPECT_FALSE(platform::fileIdentity(dir.path().string(), folder));  // directories have one too
    EXPECT_EQ(platform::fileIdentity(dir.file("gone.mp3"), renamed).number, 53);
}

TEST(Win32Length, FilesOnly) {
    TempDir dir;
    dir.write("f.bin", std::string(1000, 'x'));
    std::uint64_t n = 0;
    ASSERT_FALSE(platform::fileLength(dir.file("f.bin"), n));
    EXPECT_EQ(n, 1000u);
    EXPECT_EQ(platform::fileLength(dir.path().string(), n).number, 75);
    EXPECT_EQ(platform::fileLength(dir.file("gone"), n).number, 53);
    EXPECT_TRUE(platform::fileExists(dir.path().string()));
    EXPECT_FALSE(platform::fileExists(dir.file("gone")));
}

}  // namespace

#endif  // _WIN32
