// What a run may change: only regular files, a link only as a link, and only names that the
// undo record can give back.
#include "EngineFixture.h"
#include "support/Attributes.h"
#include "support/FileState.h"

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

// A listed file swapped for a link or for another file between the look at its entry and the
// step that changes it: the run changes nothing of what stands there now, nor of what a link
// leads to, and says so. Every entry, inside the run's directory and outside it, is as the
// swap left it: bytes, names, modes, attributes, owner.
struct SwapCase {
    const char* name;
    bool toLink;  // else another file takes the name
    bool tags;
    bool attributes;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwappedFile : public EngineTest, public ::testing::WithParamInterface<SwapCase> {
protected:
    void TearDown() override { platform::setFaultHook({}); }
    testsupport::TempDir outside;
};

TEST_P(SwappedFile, BetweenTheCheckAndTheStepIsLeftAndReported) {
    const SwapCase& c = GetParam();
    tmp.write("a.mp3", kMpegAudio + tagBytes("Mine", "Me", 3));
    tmp.write("other.mp3", kMpegAudio + tagBytes("Other", "Them", 4));
    outside.write("target.mp3", kMpegAudio + tagBytes("Outside", "Nobody", 5));
    list_("a.mp3");
    useText(0, "b");
    if (c.tags) {
        options.optID3Keep = false;
        options.optID3Change = true;
        options.chkID3ChangeArtist = 1;
        options.txtID3NewArtist = "Someone";
    }
    if (c.attributes) {
        options.optAtribKeep = false;
        options.optAtribChange = true;
        options.chkAtribReadOnly = 1;
        options.chkAtribHidden = 1;
    }
    const std::string listed = tmp.file("a.mp3");
    bool swapped = false, linked = true;
    testsupport::FileState afterSwap, outsideBefore = testsupport::fileState(outside.path());
    // The entry was looked at already: the first open of the file, or setting its attributes,
    // is the step's.
    platform::setFaultHook([&](platform::Operation op, const std::string& path) {
        const bool step = op == platform::Operation::Open || op == platform::Operation::SetAttributes;
        if (!step || path != listed || swapped) return platform::Error{};
        swapped = true;
        fs::rename(listed, tmp.file("a.aside"));
        if (c.toLink) linked = makeLink(outside.path() / "target.mp3", listed);
        else fs::rename(tmp.file("other.mp3"), listed);
        afterSwap = testsupport::fileState(tmp.path());
        return platform::Error{};
    });
    go();
    platform::setFaultHook({});
    if (!linked) GTEST_SKIP() << "no symbolic link can be made here";
    ASSERT_TRUE(swapped);
    EXPECT_EQ(testsupport::fileState(tmp.path()), afterSwap);
    EXPECT_EQ(testsupport::fileState(outside.path()), outsideBefore);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The file checked is not at its name any more (Wine's open already fails on the link).
    EXPECT_NE(ui.messages[0].find("a.mp3: not renamed: File not found: " + listed), std::string::npos)
        << ui.messages[0];

    engine.UndoLast();
    EXPECT_EQ(testsupport::fileState(tmp.path()), afterSwap);
    EXPECT_EQ(testsupport::fileState(outside.path()), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedFile,
                         ::testing::Values(SwapCase{"LinkBeforeTheTag", true, true, false},
                                           SwapCase{"LinkBeforeTheAttributes", true, false, true},
                                           SwapCase{"LinkBeforeTagAndAttributes", true, true, true},
                                           SwapCase{"OtherFileBeforeTheTag", false, true, false},
                                           SwapCase{"OtherFileBeforeTheAttributes", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
