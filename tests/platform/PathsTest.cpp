// Paths as the directory browsers hold them, and the drives the drive selectors offer. Where
// the systems differ, each has its own rows; the running one's are used.
#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr bool kWindows = platform::kSeparator == '\\';

template <typename Row>
std::vector<Row> rowsOfThisSystem(const std::vector<Row>& posix, const std::vector<Row>& windows) {
    return kWindows ? windows : posix;
}

template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// ---- normalPath ---------------------------------------------------------------------------

struct NormalRow {
    std::string name;
    std::string path;
    std::string normal;
};

class NormalPath : public testing::TestWithParam<NormalRow> {};

TEST_P(NormalPath, GivesTheBrowsersForm) { EXPECT_EQ(platform::normalPath(GetParam().path), GetParam().normal); }

INSTANTIATE_TEST_SUITE_P(
    Rows, NormalPath,
    testing::ValuesIn(rowsOfThisSystem<NormalRow>(
        {
            {"Root", "/", "/"},
            {"Plain", "/music/rock", "/music/rock"},
            {"TrailingSeparator", "/music/", "/music"},
            {"DoubledSeparators", "//music//rock", "/music/rock"},
            {"DotsResolved", "/music/./rock/../pop", "/music/pop"},
            {"ParentOfRootIsRoot", "/../music", "/music"},
            {"BackslashIsAName", "/a\\b", "/a\\b"},
            {"WindowsPathIsNotAbsolute", "C:\\music", ""},
            {"Relative", "music", ""},
            {"Empty", "", ""},
        },
        {
            {"Root", "C:\\", "C:\\"},
            {"Plain", "C:\\music\\rock", "C:\\music\\rock"},
            {"SmallLetterAndTrailingSeparator", "c:\\music\\", "C:\\music"},
            {"SlashesTaken", "D:/music/rock", "D:\\music\\rock"},
            {"RootWithSlash", "e:/", "E:\\"},
            {"DoubledSeparators", "C:\\\\music/\\rock", "C:\\music\\rock"},
            {"DotsResolved", "C:\\music\\.\\rock\\..\\pop", "C:\\music\\pop"},
            {"ParentOfRootIsRoot", "C:\\..\\music", "C:\\music"},
            {"DriveAloneIsRelative", "C:", ""},
            {"DriveRelative", "C:music", ""},
            {"RootOfCurrentDrive", "\\music", ""},
            {"UncNotSupported", "\\\\server\\share\\music", ""},
            {"NoLetter", "1:\\music", ""},
            {"PosixPath", "/music", ""},
            {"Empty", "", ""},
        })),
    rowName<NormalRow>);

// ---- pathLevels and joinPath --------------------------------------------------------------

struct LevelsRow {
    std::string name;
    std::string path;
    std::vector<platform::PathLevel> levels;
};

class PathLevels : public testing::TestWithParam<LevelsRow> {};

TEST_P(PathLevels, RunFromTheRootDown) {
    const auto levels = platform::pathLevels(GetParam().path);
    ASSERT_EQ(levels.size(), GetParam().levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].name, GetParam().levels[i].name) << "level " << i;
        EXPECT_EQ(levels[i].path, GetParam().levels[i].path) << "level " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PathLevels,
    testing::ValuesIn(rowsOfThisSystem<LevelsRow>(
        {
            {"Root", "/", {{"/", "/"}}},
            {"TwoDeep", "/music/rock", {{"/", "/"}, {"music", "/music"}, {"rock", "/music/rock"}}},
            {"NotAbsolute", "music", {}},
        },
        {
            {"Root", "D:\\", {{"D:\\", "D:\\"}}},
            {"TwoDeep", "C:\\music\\rock", {{"C:\\", "C:\\"}, {"music", "C:\\music"}, {"rock", "C:\\music\\rock"}}},
            {"NotAbsolute", "music", {}},
        })),
    rowName<LevelsRow>);

struct JoinRow {
    std::string name;
    std::string directory;
    std::string child;
    std::string joined;
};

class JoinPath : public testing::TestWithParam<JoinRow> {};

TEST_P(JoinPath, PutsOneSeparatorBetween) {
    EXPECT_EQ(platform::joinPath(GetParam().directory, GetParam().child), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Rows, JoinPath,
                         testing::ValuesIn(rowsOfThisSystem<JoinRow>(
                             {
                                 {"AtRoot", "/", "music", "/music"},
                                 {"Below", "/music", "rock", "/music/rock"},
                             },
                             {
                                 {"AtRoot", "C:\\", "music", "C:\\music"},
                                 {"Below", "C:\\music", "rock", "C:\\music\\rock"},
                             })),
                         rowName<JoinRow>);

// ---- The process's places -----------------------------------------------------------------

TEST(Places, SystemRootIsARootThatCanBeRead) {
    const std::string root = platform::systemRoot();
    EXPECT_EQ(platform::pathLevels(root).size(), 1u) << root;
    EXPECT_TRUE(platform::isReadableDirectory(root)) << root;
}

TEST(Places, CurrentDirectoryIsTheWorkingDirectoryInUtf8) {
    TempDir tmp;
    // Not ASCII: a conversion through the ANSI code page would spell it differently.
    const fs::path dir = tmp.mkdir("Bj\xC3\xB6rk");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::string current = platform::currentDirectory();
    fs::current_path(before);

    EXPECT_EQ(platform::normalPath(current), current);
    ASSERT_FALSE(platform::pathLevels(current).empty()) << current;
    EXPECT_EQ(platform::pathLevels(current).back().name, "Bj\xC3\xB6rk");
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(TempDir::utf8(current), dir, ec)) << current;
}

// ---- Volumes ------------------------------------------------------------------------------

struct VolumeTextRow {
    std::string name;
    platform::Volume volume;
    std::string text;
};

class VolumeText : public testing::TestWithParam<VolumeTextRow> {};

TEST_P(VolumeText, NamesTheDriveFirst) { EXPECT_EQ(platform::volumeText(GetParam().volume), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Rows, VolumeText,
                         testing::ValuesIn(rowsOfThisSystem<VolumeTextRow>(
                             {
                                 {"Root", {"/", "ext4"}, "/ [ext4]"},
                                 {"Stick", {"/media/usb", "MUSIC"}, "/media/usb [MUSIC]"},
                             },
                             {
                                 {"Labelled", {"C:\\", "System"}, "c: [System]"},
                                 {"NoLabel", {"A:\\", ""}, "a:"},
                             })),
                         rowName<VolumeTextRow>);

struct FindRow {
    std::string name;
    std::string text;  // for findVolume, or a path for volumeOf
    bool isPath;
    int index;
};

class FindVolume : public testing::TestWithParam<FindRow> {
protected:
    // Index 0, 1, 2 of the rows below.
    const std::vector<platform::Volume> volumes =
        kWindows ? std::vector<platform::Volume>{{"A:\\", ""}, {"C:\\", "System"}, {"E:\\", "MUSIC"}}
                 : std::vector<platform::Volume>{{"/", "ext4"}, {"/media/usb", "MUSIC"}, {"/mnt/usb", "DATA"}};
};

TEST_P(FindVolume, ByTextOrPath) {
    const auto& row = GetParam();
    EXPECT_EQ(row.isPath ? platform::volumeOf(volumes, row.text) : platform::findVolume(volumes, row.text), row.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, FindVolume,
                         testing::ValuesIn(rowsOfThisSystem<FindRow>(
                             {
                                 {"SavedText", "/media/usb [MUSIC]", false, 1},
                                 {"LabelChanged", "/media/usb [OLD]", false, 1},
                                 {"Unmounted", "/media/gone [MUSIC]", false, -1},
                                 {"WindowsText", "c: [System]", false, -1},
                                 {"PathOnVolume", "/media/usb/Albums", true, 1},
                                 {"PathOnRoot", "/home/ann", true, 0},
                             },
                             {
                                 {"SavedText", "c: [System]", false, 1},
                                 {"LabelChanged", "c: [Old]", false, 1},
                                 {"CapitalLetter", "E:", false, 2},
                                 {"NoLabel", "a:", false, 0},
                                 {"NoSuchDrive", "d: [DATA]", false, -1},
                                 {"PosixText", "/ [ext4]", false, -1},
                                 {"PathOnDrive", "c:\\music\\rock", true, 1},
                                 {"PathWithSlashes", "E:/Albums", true, 2},
                                 {"PathOnNoDrive", "D:\\music", true, -1},
                                 {"UncPath", "\\\\server\\share", true, -1},
                             })),
                         rowName<FindRow>);

// The real list: the root file system here; Wine's C: (its prefix) and Z: (the host's root).
TEST(MountedVolumes, HoldTheSystemRootAndTakeTheirTextBack) {
    const auto volumes = platform::mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    const std::string root = kWindows ? "C:\\" : "/";
    const int i = platform::volumeOf(volumes, root);
    ASSERT_GE(i, 0);
    const platform::Volume& v = volumes[static_cast<std::size_t>(i)];
    EXPECT_EQ(v.mountPoint, root);
    const std::string text = platform::volumeText(v);
    EXPECT_EQ(text.substr(0, 2), kWindows ? "c:" : "/ ");
    EXPECT_EQ(platform::findVolume(volumes, text), i);
    EXPECT_TRUE(platform::isReadableDirectory(v.mountPoint));
    for (const auto& other : volumes) EXPECT_EQ(platform::normalPath(other.mountPoint), other.mountPoint);
}

}  // namespace
