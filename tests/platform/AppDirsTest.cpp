// Application and per-user directories on POSIX.
#ifndef _WIN32

#include "platform/AppDirs.h"
#include "platform/posix/PosixFiles.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

struct AppCase {
    const char* name;
    const char* executable;     // below the temporary directory
    const char* shareDir;       // created when set
    const char* expected;       // below the temporary directory
};
void PrintTo(const AppCase& c, std::ostream* os) { *os << c.name; }

class ApplicationDirectoryTest : public ::testing::TestWithParam<AppCase> {
protected:
    TempDir dir;
};

TEST_P(ApplicationDirectoryTest, BesideTheExecutableOrInstalledShare) {
    const AppCase& c = GetParam();
    dir.write(c.executable, "program");
    if (c.shareDir) dir.mkdir(c.shareDir);
    EXPECT_EQ(platform::posix::applicationDirectoryFor(dir.file(c.executable)), dir.file(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationDirectoryTest,
    ::testing::Values(AppCase{"BuildTree", "build/src/ui/Brindlemoxel", nullptr, "build/src/ui"},
                      AppCase{"Installed", "usr/bin/Brindlemoxel", "usr/share/brindlemoxel", "usr/share/brindlemoxel"},
                      AppCase{"BinWithoutShare", "opt/bin/Brindlemoxel", nullptr, "opt/bin"},
                      AppCase{"ShareOfAnotherProgram", "usr/bin/Brindlemoxel", "usr/share/other", "usr/bin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplicationDirectoryOfThisProgramTest, IsTheTestProgramsDirectory) {
    EXPECT_EQ(platform::applicationDirectory(), fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST(UndoLogDirectoryTest, XdgDataHomeIsCreated) {
    TempDir dir;
    const std::string data = dir.file("data/home");
    ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
    EXPECT_EQ(platform::undoLogDirectory(), data + "/Brindlemoxel");
    EXPECT_TRUE(fs::is_directory(data + "/Brindlemoxel"));
}

TEST(UndoLogDirectoryTest, WithoutXdgItIsBelowHome) {
    TempDir dir;
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/ignored"}) {
        ScopedEnv home("HOME", dir.path().c_str());
        ScopedEnv data("XDG_DATA_HOME", xdg);
        EXPECT_EQ(platform::undoLogDirectory(), dir.file(".local/share/Brindlemoxel"));
        EXPECT_TRUE(fs::is_directory(dir.file(".local/share/Brindlemoxel")));
        EXPECT_FALSE(fs::exists("relative"));
    }
}

TEST(HomeDirectoryTest, HomeWinsAndLosesItsTrailingSlash) {
    ScopedEnv home("HOME", "/some/where/");
    EXPECT_EQ(platform::homeDirectory(), "/some/where");
}

// The entry's home need not exist (nobody's is /nonexistent); it is taken as it stands.
TEST(HomeDirectoryTest, WithoutHomeThePasswordEntry) {
    ScopedEnv home("HOME", nullptr);
    const passwd* pw = ::getpwuid(::getuid());
    std::string expected = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "/";
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(platform::homeDirectory(), expected);
}

}  // namespace

#endif
