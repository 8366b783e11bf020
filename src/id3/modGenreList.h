#pragma once
// The genres offered by name, each written as the number other taggers and players read.
#include <cstdint>
#include <string>
#include <vector>

namespace id3 {

inline constexpr int kGenreCount = 115;

// Builds the names and their numbers. The window does it at start-up; the other calls build
// the table on first use, so tests and tools need not.
void LoadGenreNames();
const std::vector<std::string>& GenreNames();
const std::vector<std::uint8_t>& GenreNumbers();
// The names in list order, for the genre drop-down list (position 0 selected after filling).
std::vector<std::string> FillGenreList();
// Genre byte of a list position (0 to 114); 0 for a position outside the list.
std::uint8_t GenreAtPosition(int position);

}  // namespace id3
