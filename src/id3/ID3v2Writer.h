#pragma once
// The ID3v2 tag a file has, given new values for the fields "Change ID3" changes. The tag
// keeps its version, and every other frame its bytes, its place in the order and its flags.
#include "platform/Error.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace id3 {

// New values as UTF-8. A field without one stays as the tag has it; an empty one is taken out.
struct ID3v2Changes {
    std::optional<std::string> Title;    // TIT2 (TT2 in 2.2)
    std::optional<std::string> Artist;   // TPE1 (TP1)
    std::optional<std::string> Album;    // TALB (TAL)
    std::optional<std::string> Year;     // TYER in 2.3, TDRC in 2.4, TYE in 2.2
    std::optional<std::string> Comment;  // the first comment without a description, added if missing
    std::optional<std::string> Genre;    // TCON (TCO), the genre's name
};

struct ID3v2Rewrite {
    std::string refused;              // why the tag is left as it is; empty when image is the new tag
    std::vector<std::uint8_t> image;  // the new tag region: header, frames, padding (and a footer)
    bool inPlace = false;             // image is as long as the old region and goes over it
};

// The padding a tag gets when it has to grow, so that the next change fits in place.
inline constexpr std::size_t kID3v2NewPadding = 4096;

// Where two runs of n bytes differ: from the first byte that does to past the last; first ==
// last where they are equal.
struct DifferingSpan {
    std::size_t first = 0, last = 0;
};
DifferingSpan FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// The length of the tag region (header, frames, padding, footer) that the first ten bytes of a
// file announce; 0 when they are not the header of a tag of version 2.2 to 2.4.
std::uint64_t ID3v2RegionLength(const std::uint8_t* firstTen);

// The tag region with the changes. Text is written so that any character survives: ISO-8859-1
// where it holds the text, else UTF-16 with a byte-order mark (2.2, 2.3); UTF-8 in 2.4. A tag
// that cannot be rewritten safely is refused: unsynchronised as a whole (before 2.4), compressed
// (2.2), with a checksum or flags not known here, an encrypted frame among those to change, or
// frames that cannot be followed to the tag's end.
ID3v2Rewrite RewriteID3v2(const std::vector<std::uint8_t>& region, const ID3v2Changes& changes);
// The same into result, whose buffer is used again.
void RewriteID3v2(const std::vector<std::uint8_t>& region, const ID3v2Changes& changes, ID3v2Rewrite& result);

// ---- the file ----

// One file's write, worked out before the file is touched: the caller notes the old region, and
// for a rewrite the temporary name, for undo first.
struct ID3v2Write {
    std::vector<std::uint8_t> oldRegion;  // empty: the file has no ID3v2 tag, and gets none
    ID3v2Rewrite rewrite;
    std::string temporary;  // a rewrite: the name beside the file that the new file is made under

    bool writes() const { return !oldRegion.empty() && rewrite.refused.empty(); }
};

// Reads the tag region at the start of an open file, as far as the file goes: empty when the
// file does not start with an ID3v2 tag.
platform::Error ReadID3v2Region(platform::File& file, std::uint64_t fileLength, std::vector<std::uint8_t>& region);

// Reads the tag of the open file at path and works out its write, in the buffers plan has.
platform::Error PlanID3v2Write(platform::File& file, const std::string& path, const ID3v2Changes& changes,
                               ID3v2Write& plan);

// Carries a plan out. In place, the bytes of the region that change go in one write through
// file (open for writing), and nothing else of the file moves. Else the audio is copied once,
// behind the new tag, into plan.temporary, which then replaces path (platform::replaceHead,
// told what checks has, and that path is still the file open); file is closed for that, as
// Windows does not replace an open file.
platform::Error ApplyID3v2Write(platform::File& file, const std::string& path, const ID3v2Write& plan,
                                platform::HeadReplacement checks = {});

// Undo of a write in place, through file (open for writing): the bytes from `at` on go back
// to oldBytes where they hold newBytes, or, where the write was cut short, bytes each of which
// is one or the other; ones that hold oldBytes are left as they are. Only the bytes a write
// changed need be given: the rest of the tag is not looked at.
platform::Error RestoreID3v2InPlace(platform::File& file, std::uint64_t at, const std::vector<std::uint8_t>& oldBytes,
                                    const std::vector<std::uint8_t>& newBytes);

// Undo of a write: puts oldRegion back at the start of path, but only over the tag the write
// left there. The file must start with image, or, where a write in place was cut short, with
// bytes each of which is oldRegion's or image's; one that still starts with oldRegion is left
// as it is. In place where the lengths are equal, else through temporary as a rewrite does.
// Attributes are cleared first, as a read-only file must take its tag back.
platform::Error RestoreID3v2(const std::string& path, const std::vector<std::uint8_t>& oldRegion,
                             const std::vector<std::uint8_t>& image, const std::string& temporary,
                             const platform::HeadReplacement& checks = {});

}  // namespace id3
