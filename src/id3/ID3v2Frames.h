#pragma once
// The frame layer of ID3v2 tags that the reader and the writer share: the tag header, frame
// headers and the walk over them, frame data with its format flags undone, and text.
#include "id3/ID3v2Tag.h"
#include "platform/Files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace id3::v2 {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kFooterSize = 10;

std::uint32_t bigEndian(const std::uint8_t* p, int count);
std::uint32_t synchsafe(const std::uint8_t* p);
// Some writers put plain integers where 2.4 wants synchsafe ones; a set high bit gives them away.
std::uint32_t synchsafeOrPlain(const std::uint8_t* p);
// Unsynchronisation put a 00 after every FF; taking those out gives the data back.
Bytes resynchronise(const std::uint8_t* p, std::size_t size);

struct TagHeader {
    int version = 0;  // 2, 3 or 4
    std::uint8_t flags = 0;
    std::uint64_t size = 0;  // of everything after the header, padding included, footer not
};
// The ten bytes at p as the header of a tag of a version read here.
std::optional<TagHeader> tagHeader(const std::uint8_t* p);

using Cost = ID3v2Reading;

// The file, read through a window: frames that are not needed are never read.
class Source {
public:
    Source(platform::File& file, std::uint64_t length, Cost& cost)
        : file_(file), limit_(length), length_(length), cost_(cost) {}

    // Read-ahead stops at the tag's end once it is known.
    void limit(std::uint64_t end);
    // size bytes at offset, valid until the next call; nullptr when they are not all there.
    const std::uint8_t* at(std::uint64_t offset, std::size_t size, std::size_t readAhead);

private:
    platform::File& file_;
    std::uint64_t limit_;
    std::uint64_t length_;
    Cost& cost_;
    Bytes window_;
    std::uint64_t windowStart_ = 0;
};

// The frames of a tag, positions counted from the first byte after the tag header: in the
// file, or in memory (a tag unsynchronised as a whole, or one the writer holds).
class FrameArea {
public:
    FrameArea(Source& source, std::uint64_t size) : source_(&source), size_(size) {}
    FrameArea(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    void holdInMemory(Bytes bytes);
    std::uint64_t size() const { return size_; }
    const std::uint8_t* get(std::uint64_t pos, std::size_t count);

private:
    Source* source_ = nullptr;
    const std::uint8_t* bytes_ = nullptr;
    std::uint64_t size_;
    Bytes memory_;
};

struct FrameHeader {
    std::uint64_t pos = 0;   // of the header in the frame area
    std::size_t headerSize;  // 6 in 2.2, else 10
    std::uint64_t size;      // of the data after the header
    std::array<std::uint8_t, 4> id{};
    std::size_t idSize;
    std::uint8_t statusFlags = 0;
    std::uint8_t formatFlags = 0;

    bool is(const char* name) const;
    std::uint64_t end() const { return pos + headerSize + size; }
};

// Where the frames start: after the extended header, if there is one; nothing when that runs
// past the tag.
std::optional<std::uint64_t> firstFramePos(FrameArea& area, const TagHeader& header);

// Calls visit for each frame from start, in order, until the frames end (at the tag's end,
// padding, bytes that are no frame, or a frame that runs past the tag); gives where they end.
// The walk is tried with synchsafe sizes first; a 2.4 tag whose walk does not end cleanly is
// walked again with the plain sizes some writers put there, and read so where that walk ends
// cleanly. restart is called before every walk after the first.
struct WalkEnd {
    std::uint64_t end;        // where the frames walked end
    bool plainSizes = false;  // the frames were read with plain sizes
};
WalkEnd walkFrames(FrameArea& area, int version, std::uint64_t start, const std::function<void()>& restart,
                         const std::function<void(const FrameHeader&)>& visit);
// Whether frames that end at end end cleanly: at the tag's end, or where only zero bytes
// (padding) follow up to it.
bool endsCleanly(FrameArea& area, std::uint64_t end);

// The data of a frame (the size bytes at p) with its format flags undone: unsynchronisation,
// compression, a group byte; nothing for an encrypted frame or data that does not inflate.
std::optional<Bytes> frameData(const std::uint8_t* p, std::size_t size, int version, std::uint8_t formatFlags,
                               bool tagUnsynchronised);

// ---- text ----

enum Encoding : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16BE = 2, Utf8 = 3 };

// The values of a text frame (encoding byte, then strings) as UTF-8, empty ones left out.
std::vector<std::string> textValues(const Bytes& data);
// A comment frame (encoding, language, description, text) without a description: its text.
// Those with one are players' notes (normalisation, CD identifiers), not the comment.
std::optional<std::string> plainComment(const Bytes& data);

}  // namespace id3::v2
