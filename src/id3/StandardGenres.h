#pragma once
// The standard genre list that ID3v2 genre references ("(17)", "17") point into. The program's
// own list of genres offered for writing is modGenreList.
#include <string_view>

namespace id3 {

inline constexpr int kStandardGenreCount = 192;

// The name of a standard genre number; empty for a number outside the list.
std::string_view StandardGenreName(long number);

}  // namespace id3
