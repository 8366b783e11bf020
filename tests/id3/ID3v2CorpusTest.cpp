// ID3v2 tags written by other tools, read here and by TagLib: the fields must be the same.
#include "ID3v2Bytes.h"
#include "id3/StandardGenres.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

using namespace id3test;
using testsupport::TempDir;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// TagLib's output: "file=NAME" starts a block, an empty line ends it.
std::map<std::string, std::string> blocks(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("file=", 0) == 0) {
            name = std::filesystem::path(line.substr(5)).filename().string();
            out[name];
        } else if (!line.empty()) {
            out[name] += line + "\n";
        }
    }
    return out;
}

bool posixBuildWithTools() { return platform::kSeparator == '/' && std::string(REFERENCE_READER) != ""; }

TEST(ID3v2Corpus, FieldsEqualTagLibs) {
    if (!posixBuildWithTools()) GTEST_SKIP() << "the other tools and TagLib are there in the Linux build only";
    TempDir dir;
    const std::string corpus = dir.mkdir("corpus").string();
    const std::string make = "/usr/bin/python3 " + quoted(CORPUS_SCRIPT) + " " + quoted(corpus) + " > " +
                             quoted(dir.file("make.txt")) + " 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << dir.read("make.txt");

    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 29u);
    std::string command = quoted(REFERENCE_READER);
    for (const auto& f : files) command += " " + quoted(f);
    command += " > " + quoted(dir.file("taglib.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("taglib.txt");
    const auto theirs = blocks(dir.read("taglib.txt"));

    // TagLib 1.13 reads nothing from a 2.3 tag with an extended header (mutagen reads it as
    // this reader does); that file holds the tag of m23_ff_picture behind such a header.
    const std::map<std::string, std::string> sameAs = {{"x23_extended.mp3", "m23_ff_picture.mp3"}};
    // TagLib 1.13 gives the genre references "(RX)" and "(CR)" as "RX" and "CR"; the standard
    // names them Remix and Cover, and so does mutagen (make_corpus.py checks that).
    const std::map<std::string, std::pair<std::string, std::string>> tagLibReads = {
        {"g23_remix_cover.mp3", {"genre=RX, CR\n", "genre=Remix, Cover\n"}}};

    for (const auto& path : files) {
        const std::string name = std::filesystem::path(path).filename().string();
        SCOPED_TRACE(name);
        id3::ID3v2Reading reading;
        std::uint64_t length = 0;
        ASSERT_FALSE(platform::fileLength(path, length));
        const id3::ID3v2Fields ours = readID3v2(path, reading);
        const auto it = sameAs.find(name);
        ASSERT_EQ(theirs.count(it == sameAs.end() ? name : it->second), 1u);
        std::string expected = theirs.at(it == sameAs.end() ? name : it->second);
        if (const auto misread = tagLibReads.find(name); misread != tagLibReads.end()) {
            const auto at = expected.find(misread->second.first);
            ASSERT_NE(at, std::string::npos) << expected;
            expected.replace(at, misread->second.first.size(), misread->second.second);
        }
        EXPECT_EQ(printed(ours), expected);
        // Every tag of the corpus has a title: an empty one means a frame was missed.
        EXPECT_EQ(ours.Title.empty(), name == "untagged.mp3");
        EXPECT_LE(reading.furthest, length);
        // A picture is passed, not read: a 1 MB picture costs no more than a small one.
        if (name.find("picture_1mb") != std::string::npos || name.find("e23_utf16_picture") != std::string::npos) {
            EXPECT_LE(reading.bytesRead, 8192u);
        }
    }
}

// The standard genre list that references point into is the one TagLib knows.
TEST(ID3v2Corpus, StandardGenresAreTagLibs) {
    if (!posixBuildWithTools()) GTEST_SKIP() << "TagLib is there in the Linux build only";
    TempDir dir;
    const std::string command =
        quoted(REFERENCE_READER) + " --genres > " + quoted(dir.file("genres.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream in(dir.read("genres.txt"));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << line;
        const int number = std::stoi(line.substr(0, eq));
        EXPECT_EQ(std::string(id3::StandardGenreName(number)), line.substr(eq + 1)) << number;
        ++count;
    }
    EXPECT_EQ(count, id3::kStandardGenreCount);
    EXPECT_EQ(id3::StandardGenreName(id3::kStandardGenreCount), "");
}

}  // namespace
