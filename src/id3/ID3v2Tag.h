#pragma once
// The ID3v2 tag at the start of a file (versions 2.2, 2.3 and 2.4), read for the name parts.
// Only frame headers and the few text frames a name uses are read; every other frame is
// passed by seeking, so a large cover picture costs no more than a small one.
#include "platform/Files.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace id3 {

struct ID3v2Fields {
    bool found = false;  // the file starts with a tag header of a version read here
    // UTF-8, empty where the tag has no such frame; several values are joined with ", ".
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Comment;  // the first comment without a description
    std::string Genre;    // references to the standard list as names, free text as written
    std::string Track;    // see TrackText
    std::string Year;     // the first four characters of the recording time or year
};

// What a reading cost; a test and the benchmark look at it.
struct ID3v2Reading {
    std::uint64_t bytesRead = 0;
    std::uint64_t furthest = 0;  // end of the furthest read, never past the file
};

// Reads the tag of an open file of the given length. Never fails: a truncated or damaged tag
// gives the frames that were whole before the damage, a failed read ends the reading.
ID3v2Fields ReadID3v2(platform::File& file, std::uint64_t fileLength, ID3v2Reading* reading = nullptr);

// A track as names show it: the number at the start of the text (before any "/"), with
// leading zeros dropped and at least two digits ("3/12" -> "03"); empty when there is none.
std::string TrackText(std::string_view text);

}  // namespace id3
