// Listings for the file selectors: what is listed, what is left out, and in which order.
#include "platform/Directory.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

void touch(const fs::path& p) { std::ofstream(p, std::ios::binary) << p.filename().u8string().size(); }

class DirectoryTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    fs::path at(const char8_t* name) const { return tmp.path() / fs::path(name); }
    std::string dir() const { return tmp.path().string(); }
};

TEST_F(DirectoryTest, FilesAreRegularVisibleOnesInByteOrder) {
    // Byte order: digits, upper case, underscore, lower case, then UTF-8 lead bytes.
    for (const char8_t* n : {u8"abba.mp3", u8"\u00C4rger.mp3", u8"_x.mp3", u8"9.mp3", u8"Zebra.mp3", u8"10.mp3"})
        touch(at(n));
    touch(at(u8".hidden.mp3"));
    fs::create_directory(at(u8"album"));
    fs::create_directory(at(u8"album.mp3"));  // a directory, even with a file's name
    touch(at(u8"album") / "inside.mp3");

    Names names;
    ASSERT_FALSE(platform::listFiles(dir(), names));
    EXPECT_EQ(names, (Names{"10.mp3", "9.mp3", "Zebra.mp3", "_x.mp3", "abba.mp3", "\xC3\x84rger.mp3"}));
}

TEST_F(DirectoryTest, SubdirectoriesAreVisibleDirectoriesInByteOrder) {
    for (const char8_t* n : {u8"rock", u8"Pop", u8".config", u8"2001", u8"\u00E9t\u00E9"}) fs::create_directory(at(n));
    touch(at(u8"song.mp3"));

    Names names;
    ASSERT_FALSE(platform::listSubdirectories(dir(), names));
    EXPECT_EQ(names, (Names{"2001", "Pop", "rock", "\xC3\xA9t\xC3\xA9"}));
}

TEST_F(DirectoryTest, LinksCountAsWhatTheyLeadTo) {
    touch(at(u8"real.mp3"));
    fs::create_directory(at(u8"realdir"));
    std::error_code ec;
    fs::create_symlink(at(u8"real.mp3"), at(u8"link.mp3"), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    fs::create_directory_symlink(at(u8"realdir"), at(u8"linkdir"), ec);
    fs::create_symlink(at(u8"nowhere.mp3"), at(u8"dangling.mp3"), ec);

    Names files, dirs;
    ASSERT_FALSE(platform::listFiles(dir(), files));
    ASSERT_FALSE(platform::listSubdirectories(dir(), dirs));
    EXPECT_EQ(files, (Names{"link.mp3", "real.mp3"}));
    EXPECT_EQ(dirs, (Names{"linkdir", "realdir"}));
}

TEST_F(DirectoryTest, EmptyDirectoryListsNothing) {
    Names names{"left over"};
    ASSERT_FALSE(platform::listFiles(dir(), names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(platform::isReadableDirectory(dir()));
}

TEST_F(DirectoryTest, MissingDirectoryIsAnError) {
    Names names{"left over"};
    const platform::Error error = platform::listFiles((tmp.path() / "gone").string(), names);
    EXPECT_TRUE(error);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(platform::listSubdirectories((tmp.path() / "gone").string(), names));
    EXPECT_FALSE(platform::isReadableDirectory((tmp.path() / "gone").string()));
}

TEST_F(DirectoryTest, FileIsNoDirectory) {
    touch(at(u8"song.mp3"));
    Names names;
    EXPECT_TRUE(platform::listFiles(tmp.file("song.mp3"), names));
    EXPECT_FALSE(platform::isReadableDirectory(tmp.file("song.mp3")));
}

}  // namespace
