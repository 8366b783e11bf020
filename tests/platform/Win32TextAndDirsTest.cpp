// Windows code-page conversions of log names and tag text, and the program's directories.
#ifdef _WIN32

#include "platform/AppDirs.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The literal bytes below are Windows-1252, the ANSI code page of Western Windows (and of
// Wine in an English locale).
class Western : public testing::Test {
protected:
    void SetUp() override {
        if (GetACP() != 1252) GTEST_SKIP() << "the system code page is " << GetACP() << ", not 1252";
    }
};

struct LogName {
    const char* name;
    friend void PrintTo(const LogName& c, std::ostream* os) { *os << c.name; }
    std::string utf8;
    bool held;
    std::string logged;
};

class LogNames : public Western, public testing::WithParamInterface<LogName> {};

TEST_P(LogNames, StrictlyInTheCodePage) {
    std::string logged = "untouched";
    EXPECT_EQ(platform::fileNameToLog(GetParam().utf8, logged), GetParam().held);
    if (GetParam().held) {
        EXPECT_EQ(logged, GetParam().logged);
        EXPECT_EQ(platform::fileNameFromLog(logged), GetParam().utf8);
    } else {
        EXPECT_EQ(logged, "untouched");
    }
    // The view is of the conversion, held apart from the name.
    std::string converted;
    std::string_view view = "untouched";
    EXPECT_EQ(platform::fileNameLogForm(GetParam().utf8, converted, view), GetParam().held);
    if (GetParam().held) {
        EXPECT_EQ(view, GetParam().logged);
        EXPECT_EQ(view.data(), converted.data());
    } else {
        EXPECT_EQ(view, "untouched");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Win32, LogNames,
    testing::Values(LogName{"Ascii", "Track 01.mp3", true, "Track 01.mp3"},
                    LogName{"Umlaut", "Mot\xC3\xB6rhead.mp3", true, "Mot\xF6rhead.mp3"},
                    LogName{"EuroAndQuotes", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D.mp3", true, "\x80 \x93x\x94.mp3"},
                    LogName{"Directory", "C:\\Musik\\Bj\xC3\xB6rk\\", true, "C:\\Musik\\Bj\xF6rk\\"},
                    LogName{"Cjk", "\xE6\x97\xA5\xE6\x9C\xAC.mp3", false, ""},
                    // Best fit would log "A" and Undo would look for another file.
                    LogName{"OnlyABestFit", "\xC4\x80.mp3", false, ""},
                    LogName{"Emoji", "x\xF0\x9F\x98\x80.mp3", false, ""},
                    LogName{"QuestionMarkItselfIsFine", "why?", true, "why?"},
                    LogName{"NotUtf8", "caf\xE9.mp3", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Western, TagTextNeverTakesALookAlike) {
    EXPECT_EQ(platform::utf8ToAnsi("\xC4\x80 \xC5\x82\xC3\xB3" "d\xC5\xBA"), "? ?\xF3" "d?");  // A-macron, Polish l and z
    EXPECT_EQ(platform::ansiToUtf8("\xF3"), "\xC3\xB3");
}

TEST(Win32AppDirs, ApplicationDirectoryHoldsTheProgram) {
    const std::string dir = platform::applicationDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    EXPECT_TRUE(platform::fileExists(dir + "\\platform_tests.exe")) << dir;
}

TEST(Win32AppDirs, UndoLogBesideAWritableProgram) {
    const std::string dir = platform::undoLogDirectory();
    EXPECT_EQ(dir, platform::applicationDirectory());
    for (const auto& e : fs::directory_iterator(fs::path(std::u8string(dir.begin(), dir.end()))))
        EXPECT_EQ(e.path().filename().string().find(".bmx-probe-"), std::string::npos) << "probe left behind";
}

TEST(Win32AppDirs, UndoLogInLocalAppDataWhenTheProgramsFolderIsNotWritable) {
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_TRUE(local && *local);
    const std::string expected = std::string(local) + "\\Brindlemoxel";
    const bool existed = fs::exists(expected);
    platform::setFaultHook([](platform::Operation op, const std::string& path) {
        if (op == platform::Operation::Open && path.find(".bmx-probe-") != std::string::npos)
            return platform::makeError(platform::ErrPathFileAccess);
        return platform::Error{};
    });
    const std::string dir = platform::undoLogDirectory();
    platform::setFaultHook(nullptr);
    EXPECT_EQ(dir, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    std::error_code ec;
    if (!existed) fs::remove(expected, ec);  // only an empty one that this test made
}

TEST(Win32AppDirs, HomeIsTheSystemDriveRoot) {
    const std::string home = platform::homeDirectory();
    const char* drive = std::getenv("SystemDrive");
    EXPECT_EQ(home, std::string(drive && *drive ? drive : "C:") + "\\");
    EXPECT_TRUE(platform::fileExists(home));
}

}  // namespace

#endif  // _WIN32
