// What a run may change: only regular files, a link only as a link, and only names that the
// undo record can give back.
#include "EngineFixture.h"
#include "support/Attributes.h"

#include <filesystem>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// A symbolic link; false where the system makes none (MinGW's std::filesystem has no links).
bool makeLink(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), kUnprivileged) != 0;
#else
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec;
#endif
}

// Change ID3 and attributes on, so that anything touched would show.
void changeEverything(engine::RenameOptions& o) {
    o.optID3Keep = false;
    o.optID3Change = true;
    o.chkID3ChangeArtist = 1;
    o.txtID3NewArtist = "Someone";
    o.optAtribKeep = false;
    o.optAtribChange = true;
    o.chkAtribReadOnly = 1;
}

TEST_F(EngineTest, DirectoryInPlaceOfAListedNameIsReportedAndLeftAlone) {
    tmp.write("album.mp3/inside.mp3", "I");
    tmp.write("b.mp3", "B");
    list_("album.mp3");
    list_("b.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    changeEverything(options);
    options.optID3Change = false;
    go();
    EXPECT_TRUE(fs::is_directory(tmp.path() / "album.mp3"));
    EXPECT_EQ(tmp.snapshot(), (Files{{"album.mp3/inside.mp3", "I"}, {"n 2.mp3", "B"}}));
    EXPECT_EQ(attributes("album.mp3") & platform::AttrReadOnly, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("album.mp3: not renamed: it is a directory"), std::string::npos) << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"album.mp3/inside.mp3", "I"}, {"b.mp3", "B"}}));
}

TEST_F(EngineTest, EntryWithoutANameIsRefused) {
    tmp.write("a.mp3", "A");
    list_("");
    useText(0, "n");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
    EXPECT_TRUE(fs::exists(tmp.path()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("not renamed: the list entry has no name"), std::string::npos) << ui.messages[0];
}

// Undo trims the record's blank padding: a new name ending in a blank could not be found
// again, so the file is left before its tag or attributes change.
TEST_F(EngineTest, NewNameEndingInABlankIsRefusedBeforeTheFileIsTouched) {
    tmp.write("a.mp3", "A");
    list_("a.mp3");
    useText(0, "n");
    options.optExtOld = false;
    options.optExtNew = true;
    options.txtNewExt = "mp ";
    changeEverything(options);
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}}));
    EXPECT_EQ(attributes("a.mp3"), testsupport::readBack(testsupport::kArchivedByWrite));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("a.mp3: not renamed: the new name cannot be recorded for undo"), std::string::npos)
        << ui.messages[0];
}

#ifndef _WIN32

TEST_F(EngineTest, ListedNameEndingInABlankIsLeftAlone) {
    addFiles({{"song ", "S"}, {"b.mp3", "B"}});
    list_("song ");
    list_("b.mp3");
    useText(0, "n");
    useNumbers(1, "1");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"song ", "S"}, {"n 1.mp3", "B"}}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("song : not renamed: its name or directory cannot be recorded"), std::string::npos)
        << ui.messages[0];
    engine.UndoLast();
    EXPECT_EQ(tmp.snapshot(), (Files{{"song ", "S"}, {"b.mp3", "B"}}));
}

TEST_F(EngineTest, FifoInPlaceOfAListedNameIsLeftAlone) {
    ASSERT_EQ(::mkfifo(tmp.file("pipe.mp3").c_str(), 0644), 0);
    list_("pipe.mp3");
    useText(0, "n");
    changeEverything(options);
    go();
    EXPECT_TRUE(fs::is_fifo(tmp.path() / "pipe.mp3"));
    EXPECT_FALSE(fs::exists(tmp.path() / "n.mp3"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("pipe.mp3: not renamed: it is not a regular file"), std::string::npos)
        << ui.messages[0];
}

#endif

// The link is renamed; the file it leads to (not in the list) keeps its tag, content and
// attributes.
TEST_F(EngineTest, LinkIsRenamedAsALinkAndNothingIsWrittenThroughIt) {
    tmp.write("elsewhere/real.mp3", "not a file of the run");
    const std::uint16_t before = attributes("elsewhere/real.mp3");
    if (!makeLink(tmp.path() / "elsewhere" / "real.mp3", tmp.path() / "link.mp3") ||
        tmp.read("link.mp3") != "not a file of the run" || !fs::is_symlink(tmp.path() / "link.mp3"))
        GTEST_SKIP() << "no symbolic link that leads to its file can be made here";
    list_("link.mp3");
    useText(0, "renamed");
    changeEverything(options);
    go();
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "renamed.mp3"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "link.mp3")));
    EXPECT_EQ(tmp.read("elsewhere/real.mp3"), "not a file of the run");
    EXPECT_EQ(attributes("elsewhere/real.mp3"), before);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("link.mp3: its tag was not written: it is a symbolic link"), std::string::npos)
        << ui.messages[0];
    EXPECT_NE(ui.messages[0].find("link.mp3: its attributes were not changed: it is a symbolic link"),
              std::string::npos)
        << ui.messages[0];

    engine.UndoLast();
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "link.mp3"));
    EXPECT_EQ(tmp.read("elsewhere/real.mp3"), "not a file of the run");
    EXPECT_EQ(attributes("elsewhere/real.mp3"), before);
}

}  // namespace
}  // namespace enginetest
