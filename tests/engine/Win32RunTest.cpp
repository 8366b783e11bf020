// Runs over Windows file semantics: names the code page cannot hold, locked files, letter
// case, a drive root as destination, another volume, hidden and system files.
#ifdef _WIN32

#include "EngineFixture.h"
#include "id3/ID3v2Bytes.h"
#include "platform/AppDirs.h"
#include "support/Attributes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace enginetest {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto u8 = e.path().filename().u8string();
        names.insert(std::string(u8.begin(), u8.end()));
    }
    return names;
}

const std::string kCjk = "\xE6\x97\xA5\xE6\x9C\xAC.mp3";  // no character of it is in an ANSI code page

class Win32Run : public EngineTest {
protected:
    void SetUp() override {
        if (GetACP() != 1252) GTEST_SKIP() << "the names below assume code page 1252, not " << GetACP();
    }
};

// Undo could not find the file again by its logged name: it is left alone and reported.
TEST_F(Win32Run, NameTheCodePageCannotHoldIsLeftAndReported) {
    addFiles({{"a.mp3", "A"}, {kCjk, "J"}, {"c.mp3", "C"}});
    list_("a.mp3");
    list_(kCjk);
    list_("c.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"n 1.mp3", "A"}, {kCjk, "J"}, {"n 2.mp3", "C"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find(kCjk + ": not renamed"), std::string::npos) << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {kCjk, "J"}, {"c.mp3", "C"}}));
}

// A new name the code page cannot hold is given: undo.dat keeps its ANSI form ("?" for what
// the page lacks), the journal the name itself, and Undo finds the file by it.
TEST_F(Win32Run, NewNameTheCodePageCannotHoldIsGivenAndUndone) {
    const std::string v2Title = "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9";  // two CJK characters, a blank, e-acute
    const std::string tagged = id3test::tag(4, 0, id3test::frame24("TIT2", id3test::text(3, v2Title))) + "audio";
    addFiles({{"a.mp3", "A"}, {"b.mp3", tagged}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "\xC4\x80");  // A with macron: only a best fit in 1252
    options.chkUse[1] = 1;
    options.optText[1] = false;
    options.optID3[1] = true;  // the title
    options.optID3ReadV1 = false;
    options.optID3ReadV2 = true;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"\xC4\x80.mp3", "A"}, {"\xC4\x80" + v2Title + ".mp3", tagged}}));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    const std::string log = logDir.read("undo.dat");
    EXPECT_NE(log.find("?.mp3 "), std::string::npos);
    EXPECT_NE(log.find("??? \xE9.mp3 "), std::string::npos);
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", tagged}}));
}

TEST_F(Win32Run, LatinNamesAreRenamedAndUndone) {
    const std::string bjork = "Bj\xC3\xB6rk.mp3";
    addFiles({{bjork, "B"}});
    list_(bjork);
    useText(0, "Caf\xC3\xA9 ");
    useNumbers(1, "1");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Caf\xC3\xA9  1.mp3", "B"}}));
    EXPECT_TRUE(ui.messages.empty());
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{bjork, "B"}}));
}

// A player holding the file open: the rename fails with 75, the trap clears the attributes
// and tries once more, then reports it; the other files go on.
// The 246 limit counts characters as the record holds them (one byte of code page 1252 for
// "é"), not the two bytes of their UTF-8. (Short enough for Wine's host file system, which
// takes 255 bytes of UTF-8 at most.)
TEST_F(Win32Run, LimitOfTheNewNameCountsAnsiCharacters) {
    const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // five characters, ten bytes
    tmp.write("a.mp3", "song");
    list_("a.mp3");
    useText(0, std::string(240, 'a') + accents + "xyz");  // 248 characters
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{std::string(240, 'a') + accents + "x.mp3", "song"}}));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "song"}}));
}

TEST_F(Win32Run, FileHeldOpenByAnotherProgramIsReportedAndLeft) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    const HANDLE player = CreateFileW(testsupport::TempDir::utf8(tmp.file("a.mp3")).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(player, INVALID_HANDLE_VALUE);
    go();
    CloseHandle(player);
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"n 2.mp3", "B"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: not renamed: Path/File access error"), std::string::npos)
        << ui.messages[0];
}

// song.mp3 -> Song.mp3 names the same file: with "Delete Existing File" it must never be
// taken for a taken target.
TEST_F(Win32Run, LetterCaseRenameNeverDeletesTheFileItself) {
    tmp.write("song.mp3", "only copy");
    list_("song.mp3");
    useText(0, "Song");
    options.optExistingLeave = false;
    options.optExistingKill = true;
    go();
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"Song.mp3"}));
    EXPECT_EQ(tmp.read("Song.mp3"), "only copy");
    EXPECT_TRUE(ui.messages.empty());
    engine.UndoLast();
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"song.mp3"}));
}

// A taken target in another letter case is taken: the three choices act on it.
TEST_F(Win32Run, TakenTargetInOtherLetterCase) {
    addFiles({{"x.mp3", "mine"}, {"SONG.MP3", "theirs"}});
    list_("x.mp3");
    useText(0, "Song");
    options.optExtOld = false;
    options.optExtNew = true;
    options.txtNewExt = "mp3";
    options.optExistingLeave = false;
    options.optExistingRename = true;
    options.cboExt = ".old";
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Song.mp3", "mine"}, {"Song.old", "theirs"}}));
}

// The name "a." is "a" on Windows; Undo finds it by the logged "a." all the same.
TEST_F(Win32Run, EmptyExtensionIsUndone) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useOld(0);
    options.optExtOld = false;
    options.optExtNew = true;
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a", "A"}}));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
}

TEST_F(Win32Run, HiddenSystemFilesChangedAndRestored) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    const std::uint16_t hs = platform::AttrHidden | platform::AttrSystem;
    ASSERT_FALSE(platform::setAttributes(tmp.file("a.mp3"), hs));
    ASSERT_FALSE(platform::setAttributes(tmp.file("b.mp3"), platform::AttrReadOnly | platform::AttrSystem));
    list_("a.mp3");
    list_("b.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    options.optAtribKeep = false;
    options.optAtribChange = true;
    options.chkAtribReadOnly = 1;
    options.chkAtribHidden = 1;
    go();
    EXPECT_EQ(attributes("n 1.mp3"), testsupport::readBack(platform::AttrReadOnly | platform::AttrHidden));
    EXPECT_EQ(attributes("n 2.mp3"), testsupport::readBack(platform::AttrReadOnly | platform::AttrHidden));
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(hs));
    EXPECT_EQ(attributes("b.mp3"), testsupport::readBack(platform::AttrReadOnly | platform::AttrSystem));
}

// A drive root is shown as "C:\": the stored directory gets no second backslash, and files
// are renamed there and back. The root is a drive letter mapped onto the temporary
// directory where Windows allows it, else the system drive's root where it may be written
// (Wine's C:).
TEST_F(Win32Run, DriveRootAsSourceAndDestination) {
    std::string root;
    wchar_t letter[] = L"Q:";
    bool free = false;
    for (; !free && letter[0] > L'D'; free || --letter[0])
        free = GetDriveTypeW((std::wstring(letter) + L"\\").c_str()) == DRIVE_NO_ROOT_DIR;
    const std::wstring mapped = tmp.path().wstring();
    struct Unmap {
        const wchar_t* letter = nullptr;
        const std::wstring* target = nullptr;
        ~Unmap() {
            if (letter) DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, letter, target->c_str());
        }
    } unmap;
    if (free && DefineDosDeviceW(0, letter, mapped.c_str())) {
        unmap = {letter, &mapped};
        const std::string candidate = std::string(1, static_cast<char>(letter[0])) + ":\\";
        if (platform::fileExists(candidate)) root = candidate;
    }
    if (root.empty()) root = platform::homeDirectory();

    const std::string id = "bmx-" + tmp.path().filename().string();
    const std::string oldName = id + "-a.mp3", newName = id + "-root.mp3";
    {
        platform::File f;
        if (f.open(root + oldName, platform::File::Mode::CreateOrEmpty))
            GTEST_SKIP() << "no drive root here may be written";
        ASSERT_FALSE(f.append("A", 1));
    }
    struct Remove {
        std::string a, b;
        ~Remove() {
            platform::removeFile(a);
            platform::removeFile(b);
        }
    } cleanup{root + oldName, root + newName};

    ASSERT_EQ(list.add(oldName, root), engine::ConversionList::AddResult::Added);
    options.dirDest = root;
    useText(0, id + "-root");
    go();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(platform::fileExists(root + oldName));
    EXPECT_EQ(testsupport::TempDir::readFile(testsupport::TempDir::utf8(root + newName)), "A");
    engine.UndoLast();
    EXPECT_FALSE(platform::fileExists(root + newName));
    EXPECT_EQ(testsupport::TempDir::readFile(testsupport::TempDir::utf8(root + oldName)), "A");
}

// Moves to another volume (a copy, then the source removed) and back by Undo.
TEST_F(Win32Run, RunToAnotherVolumeAndUndo) {
    std::vector<std::string> candidates;
    if (const char* v = std::getenv("BRINDLEMOXEL_OTHER_VOLUME"); v && *v) candidates.push_back(v);
    candidates.push_back("Z:\\dev\\shm");
    platform::FileId ours;
    ASSERT_FALSE(platform::fileIdentity(tmp.path().string(), ours));
    fs::path there;
    for (const auto& c : candidates) {
        platform::FileId id;
        if (platform::fileIdentity(c, id) || id.device == ours.device) continue;
        there = fs::path(c) / ("bmx-run-" + tmp.path().filename().string());
        break;
    }
    if (there.empty()) GTEST_SKIP() << "no folder on a second volume (set BRINDLEMOXEL_OTHER_VOLUME)";
    fs::create_directory(there);
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{there};

    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    ASSERT_FALSE(platform::setAttributes(tmp.file("b.mp3"), platform::AttrReadOnly));
    list_("a.mp3");
    list_("b.mp3");
    options.dirDest = there.string();
    useText(0, "far");
    useNumbers(1, "1");
    go();
    EXPECT_TRUE(tmp.snapshot().empty());
    EXPECT_EQ(namesIn(there), (std::set<std::string>{"far 1.mp3", "far 2.mp3"}));
    EXPECT_TRUE(ui.messages.empty());
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    EXPECT_TRUE(namesIn(there).empty());
    EXPECT_EQ(attributes("b.mp3"), testsupport::readBack(platform::AttrReadOnly));
}

}  // namespace
}  // namespace enginetest

#endif  // _WIN32
