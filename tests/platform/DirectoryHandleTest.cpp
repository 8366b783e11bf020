// Calls on names relative to an open directory, and attributes through an open file: the same
// results as the path calls, and the file system as the path calls leave it.
#include "platform/DirectoryHandle.h"
#include "platform/Files.h"
#include "support/Attributes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using platform::DirectoryHandle;
using platform::Error;
using platform::File;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

const Snapshot kBefore = {{"a.mp3", "song A"}, {"b.mp3", "song B"}, {"sub/b.mp3", "song sub B"}};

struct HandleRenameCase {
    const char* name;
    const char* from;
    const char* toDirectory;  // "" or "sub"
    const char* to;
    int number;
    Snapshot after;
};
void PrintTo(const HandleRenameCase& c, std::ostream* os) { *os << c.name; }

class HandleRenameTest : public ::testing::TestWithParam<HandleRenameCase> {
protected:
    TempDir dir;
};

TEST_P(HandleRenameTest, KeepsEveryFile) {
    const HandleRenameCase& c = GetParam();
    for (const auto& [name, content] : kBefore) dir.write(name, content);
    DirectoryHandle here, there;
    ASSERT_FALSE(here.open(dir.path().string()));
    ASSERT_FALSE(there.open(dir.file(c.toDirectory)));
    const Error e = here.renameNoReplace(c.from, there, c.to);
    EXPECT_EQ(e.number, c.number) << e.description;
    EXPECT_EQ(dir.snapshot(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleRenameTest,
    ::testing::Values(
        HandleRenameCase{"FreeName", "a.mp3", "", "c.mp3", 0,
                         {{"b.mp3", "song B"}, {"c.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        HandleRenameCase{"TakenName", "a.mp3", "", "b.mp3", 58, kBefore},
        HandleRenameCase{"IntoOtherDirectory", "a.mp3", "sub", "a.mp3", 0,
                         {{"b.mp3", "song B"}, {"sub/a.mp3", "song A"}, {"sub/b.mp3", "song sub B"}}},
        HandleRenameCase{"TakenInOtherDirectory", "b.mp3", "sub", "b.mp3", 58, kBefore},
        HandleRenameCase{"SameName", "a.mp3", "", "a.mp3", 0, kBefore},
        HandleRenameCase{"LetterCaseOnly", "a.mp3", "", "A.mp3", 0,
                         {{"A.mp3", "song A"}, {"b.mp3", "song B"}, {"sub/b.mp3", "song sub B"}}},
        HandleRenameCase{"MissingSource", "c.mp3", "", "d.mp3", 53, kBefore},
        HandleRenameCase{"MissingSourceSameName", "c.mp3", "", "c.mp3", 53, kBefore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryHandleTest, MissingDirectoryIsPathNotFound) {
    TempDir dir;
    DirectoryHandle d;
    EXPECT_EQ(d.open(dir.file("gone")).number, platform::ErrPathNotFound);
    dir.write("file.mp3", "x");
    EXPECT_EQ(d.open(dir.file("file.mp3")).number, platform::ErrPathNotFound);
    EXPECT_FALSE(d.isOpen());
}

TEST(DirectoryHandleTest, EntriesAndIdentitiesAsThePathCallsSeeThem) {
    TempDir dir;
    dir.write("song.mp3", "x");
    dir.mkdir("folder");
    DirectoryHandle d;
    ASSERT_FALSE(d.open(dir.stored()));
    EXPECT_EQ(d.prefix(), dir.stored());
    EXPECT_EQ(d.pathOf("song.mp3"), dir.file("song.mp3"));

    platform::EntryStatus entry;
    platform::FileStatus byPath;
    platform::FileId followed;
    ASSERT_FALSE(d.entry("song.mp3", entry));
    EXPECT_EQ(entry.kind, platform::EntryKind::RegularFile);
    ASSERT_FALSE(platform::fileStatus(dir.file("song.mp3"), byPath));
    EXPECT_EQ(entry.status.id, byPath.id);
    EXPECT_EQ(entry.status.size, 1u);
    EXPECT_EQ(entry.status.modified, byPath.modified);
    ASSERT_FALSE(d.fileIdentity("song.mp3", followed));
    EXPECT_EQ(followed, byPath.id);
    std::uint16_t attributes = 99, attributesByPath = 98;
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrReadOnly + platform::AttrHidden));
    ASSERT_FALSE(d.entry("song.mp3", entry));
    ASSERT_FALSE(d.getAttributes("song.mp3", entry, attributes));
    ASSERT_FALSE(platform::getAttributes(dir.file("song.mp3"), attributesByPath));
    EXPECT_EQ(attributes, attributesByPath);
    EXPECT_EQ(attributes, testsupport::readBack(platform::AttrReadOnly + platform::AttrHidden));
    ASSERT_FALSE(d.entry("folder", entry));
    EXPECT_EQ(entry.kind, platform::EntryKind::Directory);
    EXPECT_EQ(d.entry("gone.mp3", entry).number, platform::ErrFileNotFound);
    EXPECT_EQ(d.fileIdentity("gone.mp3", followed).number, platform::ErrFileNotFound);

    // Two handles on one directory know it for one.
    DirectoryHandle again;
    ASSERT_FALSE(again.open(dir.path().string()));
    EXPECT_EQ(again.identity(), d.identity());
    DirectoryHandle folder;
    ASSERT_FALSE(folder.open(dir.file("folder")));
    EXPECT_FALSE(folder.identity() == d.identity());
}

// One read of the directory: every entry once, each with the kind and identity a stat of it
// gives (the temporary directory is on ext4 or tmpfs, whose listings carry stat's numbers).
TEST(DirectoryHandleTest, ListingSaysWhatAStatOfEachEntrySays) {
    TempDir dir;
    dir.write("song.mp3", "x");
    dir.write("other.mp3", "y");
    dir.mkdir("folder");
    DirectoryHandle d;
    ASSERT_FALSE(d.open(dir.stored()));
    std::map<std::string, platform::ListedEntry> listed;
    bool identities = false;
#ifdef _WIN32
    // Names there ignore letter case: the engine asks each one instead.
    EXPECT_TRUE(d.list([&](const platform::ListedEntry&) { ADD_FAILURE(); }, identities));
    EXPECT_FALSE(identities);
#else
    std::filesystem::create_symlink(dir.file("song.mp3"), dir.file("link.mp3"));
    // The name is the listing's to keep only while it is handed over.
    ASSERT_FALSE(d.list([&](const platform::ListedEntry& e) { EXPECT_TRUE(listed.emplace(e.name, e).second); },
                        identities));
    ASSERT_TRUE(identities);
    ASSERT_EQ(listed.size(), 4u);
    const std::pair<const char*, platform::EntryKind> kinds[] = {{"song.mp3", platform::EntryKind::RegularFile},
                                                                 {"other.mp3", platform::EntryKind::RegularFile},
                                                                 {"link.mp3", platform::EntryKind::SymbolicLink},
                                                                 {"folder", platform::EntryKind::Directory}};
    for (const auto& [name, kind] : kinds) {
        SCOPED_TRACE(name);
        ASSERT_EQ(listed.count(name), 1u);
        const platform::ListedEntry& e = listed.at(name);
        platform::EntryStatus byStat;
        ASSERT_FALSE(d.entry(name, byStat));
        EXPECT_TRUE(e.kindKnown);
        EXPECT_EQ(e.kind, kind);
        EXPECT_EQ(e.id, byStat.status.id);
    }
#endif
}

TEST(DirectoryHandleTest, ReplaceAndRemoveRefuseWhatThePathCallsRefuse) {
    TempDir dir;
    dir.write("new.mp3", "new");
    dir.write("old.mp3", "old");
    dir.write("locked.mp3", "locked");
    dir.write("other.mp3", "other");
    dir.mkdir("folder");
    ASSERT_FALSE(platform::setAttributes(dir.file("locked.mp3"), platform::AttrReadOnly));
    DirectoryHandle d;
    ASSERT_FALSE(d.open(dir.path().string()));

    EXPECT_EQ(d.replaceFile("other.mp3", d, "locked.mp3").number, platform::ErrPathFileAccess);
    EXPECT_EQ(d.replaceFile("other.mp3", d, "folder").number, platform::ErrPathFileAccess);
    EXPECT_EQ(d.removeFile("locked.mp3").number, platform::ErrPathFileAccess);
    EXPECT_EQ(d.removeFile("folder").number, platform::ErrPathFileAccess);
    EXPECT_EQ(d.removeFile("gone.mp3").number, platform::ErrFileNotFound);
    EXPECT_EQ(dir.snapshot(),
              (Snapshot{{"locked.mp3", "locked"}, {"new.mp3", "new"}, {"old.mp3", "old"}, {"other.mp3", "other"}}));

    EXPECT_FALSE(d.replaceFile("new.mp3", d, "old.mp3"));
    EXPECT_FALSE(d.replaceFile("other.mp3", d, "free.mp3"));  // nothing to replace: a rename
    EXPECT_FALSE(d.removeFile("free.mp3"));
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"locked.mp3", "locked"}, {"old.mp3", "new"}}));
}

TEST(DirectoryHandleTest, TestHookSeesTheWholePath) {
    TempDir dir;
    dir.write("a.mp3", "song A");
    DirectoryHandle d;
    ASSERT_FALSE(d.open(dir.path().string()));
    const std::string path = dir.file("a.mp3");
    platform::setFaultHook([&](platform::Operation op, const std::string& p) -> Error {
        if (p == path && (op == platform::Operation::Rename || op == platform::Operation::Open))
            return platform::makeError(platform::ErrDiskFull, p);
        return {};
    });
    File file;
    EXPECT_EQ(d.renameNoReplace("a.mp3", d, "b.mp3").number, platform::ErrDiskFull);
    EXPECT_EQ(file.open(d, "a.mp3", File::Mode::Read).number, platform::ErrDiskFull);
    platform::setFaultHook({});
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"a.mp3", "song A"}}));
}

struct HandleAttributeCase {
    const char* name;
    std::uint16_t before;
    std::uint16_t set;
};
void PrintTo(const HandleAttributeCase& c, std::ostream* os) { *os << c.name; }

class HandleAttributeTest : public ::testing::TestWithParam<HandleAttributeCase> {
protected:
    TempDir dir;
};

// What is set through the handle is what the path call reads, and the handle reads it back.
TEST_P(HandleAttributeTest, SameAsThePathCalls) {
    const HandleAttributeCase& c = GetParam();
    dir.write("song.mp3", "tagged");
    const std::string path = dir.file("song.mp3");
    ASSERT_FALSE(platform::setAttributes(path, c.before));
    DirectoryHandle d;
    ASSERT_FALSE(d.open(dir.path().string()));
    File file;
    ASSERT_FALSE(file.open(d, "song.mp3", File::Mode::Read));
    EXPECT_EQ(file.path(), path);
    std::uint16_t attributes = 99;
    ASSERT_FALSE(file.getAttributes(attributes));
    EXPECT_EQ(attributes, testsupport::readBack(c.before));
    ASSERT_FALSE(file.setAttributes(c.set));
    ASSERT_FALSE(file.getAttributes(attributes));
    EXPECT_EQ(attributes, testsupport::readBack(c.set));
    file.close();
    ASSERT_FALSE(platform::getAttributes(path, attributes));
    EXPECT_EQ(attributes, testsupport::readBack(c.set));
    EXPECT_EQ(dir.read("song.mp3"), "tagged");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleAttributeTest,
    ::testing::Values(HandleAttributeCase{"NormalToReadOnly", platform::AttrNormal, platform::AttrReadOnly},
                      HandleAttributeCase{"ReadOnlyToNormal", platform::AttrReadOnly, platform::AttrNormal},
                      HandleAttributeCase{"HiddenArchiveToNormal", platform::AttrHidden + platform::AttrArchive,
                                          platform::AttrNormal},
                      HandleAttributeCase{"NormalToSystemReadOnly", platform::AttrNormal,
                                          platform::AttrSystem + platform::AttrReadOnly},
                      HandleAttributeCase{"ReadOnlyHiddenToArchive", platform::AttrReadOnly + platform::AttrHidden,
                                          platform::AttrArchive}),
    [](const auto& info) { return std::string(info.param.name); });

// A value the handle has just read or set is not asked for or written again.
TEST(FileAttributesTest, TheValueItHoldsWritesNothing) {
    TempDir dir;
    dir.write("song.mp3", "x");
    File file;
    ASSERT_FALSE(file.open(dir.file("song.mp3"), File::Mode::ReadWrite));
    std::uint16_t attributes = 99;
    ASSERT_FALSE(file.getAttributes(attributes));
    int asked = 0;
    platform::setFaultHook([&](platform::Operation op, const std::string& p) -> Error {
        if (op != platform::Operation::SetAttributes) return {};
        ++asked;
        return platform::makeError(platform::ErrDeviceIO, p);
    });
    EXPECT_FALSE(file.setAttributes(attributes));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(file.setAttributes(platform::AttrHidden).number, platform::ErrDeviceIO);
    EXPECT_EQ(asked, 1);
    platform::setFaultHook({});
    // Another handle changed the file: this one is not fooled by what it held, once told.
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrHidden));
    ASSERT_FALSE(file.getAttributes(attributes));
    EXPECT_EQ(attributes, testsupport::readBack(platform::AttrHidden));
    ASSERT_FALSE(file.setAttributes(platform::AttrNormal));
    ASSERT_FALSE(platform::getAttributes(dir.file("song.mp3"), attributes));
    EXPECT_EQ(attributes, testsupport::readBack(platform::AttrNormal));
}

}  // namespace
