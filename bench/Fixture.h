#pragma once
// A collection of small but valid MP3 files for the benchmarks: a few MPEG-1 Layer III
// frames each, audio bytes unique per file, every other file with an ID3v1 tag.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct FixtureFile {
    std::string name;
    bool tagged = false;
    std::size_t size = 0;  // bytes on disk, tag included
};

// Writes count files into dir (created when missing); files gets them in name order.
// The same count always gives the same names and contents. False with error on failure.
bool MakeFixture(const std::filesystem::path& dir, int count, std::vector<FixtureFile>& files,
                 std::string& error);

// The bytes of file number index as MakeFixture writes them.
std::string FixtureContent(int index, bool& tagged);
std::string FixtureName(int index);

}  // namespace bench
