#pragma once
// A collection of small but valid MP3 files for the benchmarks: a few MPEG-1 Layer III
// frames each, audio bytes unique per file, every other file with an ID3v1 tag; in the
// ID3v2 collection every file also starts with an ID3v2 tag that holds a 100 KB picture.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct FixtureFile {
    std::string name;
    bool tagged = false;
    std::size_t size = 0;  // bytes on disk, tag included
};

enum class Tags {
    ID3v1,  // every other file has an ID3v1 tag
    // Every file has an ID3v2 tag too: title, artist (longer than ID3v1 could hold), album and
    // track, and a 100 KB picture, before the text frames in odd files (as eyeD3 writes them)
    // and after them in even ones (as mutagen does). The picture's bytes are zeros that lie in
    // the file as a hole: what reads the picture reads zeros, what passes it reads nothing.
    ID3v2Picture,
};
inline constexpr std::size_t kPictureSize = 100 * 1024;

// Writes count files into dir (created when missing); files gets them in name order.
// The same count always gives the same names and contents. False with error on failure.
bool MakeFixture(const std::filesystem::path& dir, int count, std::vector<FixtureFile>& files,
                 std::string& error, Tags tags = Tags::ID3v1);

// The bytes of file number index as MakeFixture writes them.
std::string FixtureContent(int index, bool& tagged, Tags tags = Tags::ID3v1);
std::string FixtureName(int index);
// The artist a name takes from file number index (empty for a file without one), reading the
// ID3v2 tag first when there is one.
std::string FixtureArtist(int index, Tags tags = Tags::ID3v1);

}  // namespace bench
