#include "id3/ID3v2Frames.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace id3::v2 {

std::uint32_t bigEndian(const std::uint8_t* p, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
    return value;
}

std::uint32_t synchsafe(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 21) | (std::uint32_t{p[1]} << 14) | (std::uint32_t{p[2]} << 7) | p[3];
}

std::uint32_t synchsafeOrPlain(const std::uint8_t* p) {
    return ((p[0] | p[1] | p[2] | p[3]) & 0x80) ? bigEndian(p, 4) : synchsafe(p);
}

Bytes resynchronise(const std::uint8_t* p, std::size_t size) {
    Bytes out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < size && p[i + 1] == 0x00) ++i;
    }
    return out;
}

std::optional<TagHeader> tagHeader(const std::uint8_t* p) {
    if (std::memcmp(p, "ID3", 3) != 0 || p[3] < 2 || p[3] > 4 || p[4] == 0xFF || ((p[6] | p[7] | p[8] | p[9]) & 0x80))
        return std::nullopt;
    return TagHeader{p[3], p[5], synchsafe(p + 6)};
}

// ---- reading ----

void Source::limit(std::uint64_t end) { limit_ = std::min(end, length_); }

const std::uint8_t* Source::at(std::uint64_t offset, std::size_t size, std::size_t readAhead) {
    if (offset >= windowStart_ && offset - windowStart_ <= window_.size() &&
        size <= window_.size() - (offset - windowStart_))
        return window_.data() + (offset - windowStart_);
    if (offset > length_ || size > length_ - offset) return nullptr;
    const std::uint64_t end = std::max(offset + size, std::min(offset + std::max(size, readAhead), limit_));
    Bytes bytes(static_cast<std::size_t>(end - offset));
    if (file_.readAt(offset, bytes.data(), bytes.size())) return nullptr;
    cost_.bytesRead += bytes.size();
    cost_.furthest = std::max(cost_.furthest, end);
    window_ = std::move(bytes);
    windowStart_ = offset;
    return window_.data();
}

// What is read at a time after a passed frame: a header and usually the next few frames.
constexpr std::size_t kReadAhead = 1024;

void FrameArea::holdInMemory(Bytes bytes) {
    memory_ = std::move(bytes);
    bytes_ = memory_.data();
    source_ = nullptr;
    size_ = memory_.size();
}

const std::uint8_t* FrameArea::get(std::uint64_t pos, std::size_t count) {
    if (pos > size_ || count > size_ - pos) return nullptr;
    if (source_ == nullptr) return bytes_ + pos;
    return source_->at(kHeaderSize + pos, count, kReadAhead);
}

// ---- frames ----

bool FrameHeader::is(const char* name) const {
    return std::strlen(name) == idSize && std::memcmp(name, id.data(), idSize) == 0;
}

namespace {

bool validId(const std::uint8_t* id, std::size_t idSize) {
    for (std::size_t i = 0; i < idSize; ++i) {
        const bool letterOrDigit = (id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// How a walk reads the sizes of 2.4 frames.
enum class Sizes { Synchsafe, Plain };

// The frame that starts at pos; nothing at padding, at the end, or at bytes that are no frame.
std::optional<FrameHeader> frameAt(FrameArea& area, std::uint64_t pos, int version, Sizes sizes) {
    FrameHeader h{};
    h.pos = pos;
    h.headerSize = version == 2 ? 6 : 10;
    h.idSize = version == 2 ? 3 : 4;
    const std::uint8_t* p = area.get(pos, h.headerSize);
    if (p == nullptr || !validId(p, h.idSize)) return std::nullopt;
    std::copy(p, p + h.idSize, h.id.begin());
    if (version == 2) {
        h.size = bigEndian(p + 3, 3);
        return h;
    }
    h.size = version == 3 || sizes == Sizes::Plain ? bigEndian(p + 4, 4) : synchsafeOrPlain(p + 4);
    h.statusFlags = p[8];
    h.formatFlags = p[9];
    return h;
}

// Whether a frame, padding or the tag's end follows at pos: how a frame size is checked.
bool frameOrEndAt(FrameArea& area, std::uint64_t pos, int version) {
    if (pos == area.size()) return true;
    const std::uint8_t* p = area.get(pos, 1);
    if (p != nullptr && *p == 0) return true;
    return frameAt(area, pos, version, Sizes::Synchsafe).has_value();
}

struct Walked {
    std::uint64_t end;
    bool diverged = false;      // a frame whose plain size is another was passed
    bool plainDiffers = false;  // and a walk with plain sizes would go on there, within the tag
};

Walked walkOnce(FrameArea& area, int version, std::uint64_t start, Sizes sizes,
                const std::function<void(const FrameHeader&)>& visit) {
    Walked walked{start};
    while (auto frame = frameAt(area, walked.end, version, sizes)) {
        const std::uint64_t dataAt = frame->pos + frame->headerSize;
        if (frame->size > area.size() - std::min(dataAt, area.size())) break;  // runs past the tag
        if (version == 4 && sizes == Sizes::Synchsafe) {
            const std::uint64_t plain = bigEndian(area.get(frame->pos + 4, 4), 4);
            if (!walked.diverged && plain != frame->size) {
                // Up to here both walks are the same; a plain size past the tag ends the other.
                walked.diverged = true;
                walked.plainDiffers = plain <= area.size() - dataAt;
            }
            if (!frameOrEndAt(area, frame->end(), version)) {
                // This frame alone written with a plain size? Only when that lands on a frame.
                if (plain == frame->size || plain > area.size() - dataAt || !frameOrEndAt(area, dataAt + plain, version))
                    break;
                frame->size = plain;
            }
        }
        visit(*frame);
        walked.end = frame->end();
    }
    return walked;
}

bool zerosToTheEnd(FrameArea& area, std::uint64_t pos) {
    constexpr std::size_t kChunk = 4096;
    while (pos < area.size()) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, area.size() - pos));
        const std::uint8_t* p = area.get(pos, count);
        if (p == nullptr || std::any_of(p, p + count, [](std::uint8_t b) { return b != 0; })) return false;
        pos += count;
    }
    return true;
}

}  // namespace

std::optional<std::uint64_t> firstFramePos(FrameArea& area, const TagHeader& header) {
    if (header.version < 3 || !(header.flags & 0x40)) return 0;
    const std::uint8_t* p = area.get(0, 4);
    if (p == nullptr) return std::nullopt;
    // 2.3 counts the size after its own four bytes; 2.4 counts itself, synchsafe.
    const std::uint64_t pos = header.version == 3 ? 4 + std::uint64_t{bigEndian(p, 4)} : synchsafeOrPlain(p);
    if (pos > area.size()) return std::nullopt;
    return pos;
}

bool endsCleanly(FrameArea& area, std::uint64_t end) { return zerosToTheEnd(area, end); }

WalkEnd walkFrames(FrameArea& area, int version, std::uint64_t start, const std::function<void()>& restart,
                   const std::function<void(const FrameHeader&)>& visit) {
    const Walked first = walkOnce(area, version, start, Sizes::Synchsafe, visit);
    // Padding counts only where nothing but zeros follows: read as synchsafe, a plain size
    // lands anywhere, often on a zero byte inside a frame.
    if (version != 4 || !first.plainDiffers || zerosToTheEnd(area, first.end)) return {first.end};
    restart();
    const Walked plain = walkOnce(area, version, start, Sizes::Plain, visit);
    if (zerosToTheEnd(area, plain.end)) return {plain.end, true};
    restart();
    return {walkOnce(area, version, start, Sizes::Synchsafe, visit).end};
}

// ---- frame data ----

namespace {

// The zlib stream at p, inflated; nothing where it is damaged or would pass kMaxInflated.
std::optional<Bytes> inflated(const std::uint8_t* p, std::size_t size, std::uint32_t expected) {
    constexpr std::size_t kMaxInflated = 16u << 20;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    Bytes out(std::clamp<std::size_t>(expected, 64, kMaxInflated));
    stream.next_in = const_cast<Bytef*>(p);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.total_out == out.size()) {
            if (out.size() == kMaxInflated) break;
            out.resize(std::min(out.size() * 2, kMaxInflated));
        }
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace

std::optional<Bytes> frameData(const std::uint8_t* p, std::size_t size, int version, std::uint8_t flags,
                               bool tagUnsynchronised) {
    std::size_t skip = 0;
    std::optional<std::uint32_t> dataLength;
    bool unsynchronised = false;
    bool compressed = false;
    if (version == 3) {
        if (flags & 0x40) return std::nullopt;  // encrypted
        if (flags & 0x80) {                     // compressed, after the size it inflates to
            if (size < 4) return std::nullopt;
            compressed = true;
            dataLength = bigEndian(p, 4);
            skip = 4;
        }
        if (flags & 0x20) ++skip;  // group identifier
    } else if (version == 4) {
        if (flags & 0x04) return std::nullopt;  // encrypted
        if (flags & 0x40) skip = 1;             // group identifier
        if (flags & 0x01) {
            if (size < skip + 4) return std::nullopt;
            dataLength = synchsafeOrPlain(p + skip);
            skip += 4;
        }
        compressed = flags & 0x08;
        // In 2.4 the header's flag says every frame was unsynchronised.
        unsynchronised = (flags & 0x02) || tagUnsynchronised;
    }
    if (size < skip) return std::nullopt;
    // Writers unsynchronise last, after compressing.
    Bytes data = unsynchronised ? resynchronise(p + skip, size - skip) : Bytes(p + skip, p + size);
    if (compressed) {
        auto out = inflated(data.data(), data.size(), dataLength.value_or(0));
        if (!out) return std::nullopt;
        data = std::move(*out);
    }
    if (dataLength && *dataLength < data.size()) data.resize(*dataLength);
    return data;
}

// ---- text ----

namespace {

std::size_t unitSize(std::uint8_t encoding) { return encoding == Utf16 || encoding == Utf16BE ? 2 : 1; }

// The strings of a text field, split at their terminators (one zero byte, or two aligned
// ones in UTF-16). A terminator at the end ends the last string and starts no new one.
std::vector<std::pair<const std::uint8_t*, std::size_t>> splitStrings(const std::uint8_t* p, std::size_t size,
                                                                      std::uint8_t encoding,
                                                                      std::size_t maxStrings = SIZE_MAX) {
    std::vector<std::pair<const std::uint8_t*, std::size_t>> out;
    const std::size_t unit = unitSize(encoding);
    std::size_t start = 0;
    for (std::size_t i = 0; i + unit <= size && out.size() + 1 < maxStrings; i += unit) {
        if (p[i] == 0 && (unit == 1 || p[i + 1] == 0)) {
            out.emplace_back(p + start, i - start);
            start = i + unit;
        }
    }
    if (start < size) out.emplace_back(p + start, size - start);
    return out;
}

constexpr char32_t kReplacement = 0xFFFD;

// One string to UTF-8. A byte-order mark sets the order of UTF-16; a string without one
// keeps the order of the string before it (little-endian at first, as most writers use).
std::string decodeText(const std::uint8_t* p, std::size_t size, std::uint8_t encoding, bool& bigEndianOrder) {
    std::string out;
    if (encoding == Latin1) {
        for (std::size_t i = 0; i < size; ++i) platform::utf8::append(out, p[i]);
        return out;
    }
    if (encoding == Utf8) {
        const std::string_view text(reinterpret_cast<const char*>(p), size);
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = platform::utf8::next(text, i);
            platform::utf8::append(out, cp == platform::utf8::kInvalid ? kReplacement : cp);
        }
        return out;
    }
    std::size_t i = 0;
    bool big = encoding == Utf16BE || bigEndianOrder;
    if (encoding == Utf16 && size >= 2) {
        if (p[0] == 0xFE && p[1] == 0xFF) {
            big = true;
            i = 2;
        } else if (p[0] == 0xFF && p[1] == 0xFE) {
            big = false;
            i = 2;
        }
        bigEndianOrder = big;
    }
    auto unit = [&](std::size_t k) -> char32_t {
        return big ? (char32_t{p[k]} << 8) | p[k + 1] : (char32_t{p[k + 1]} << 8) | p[k];
    };
    for (; i + 2 <= size; i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 4 <= size) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
        platform::utf8::append(out, cp);
    }
    return out;
}

}  // namespace

std::vector<std::string> textValues(const Bytes& data) {
    std::vector<std::string> values;
    if (data.empty() || data[0] > Utf8) return values;
    bool big = false;
    for (const auto& [p, size] : splitStrings(data.data() + 1, data.size() - 1, data[0])) {
        std::string value = decodeText(p, size, data[0], big);
        if (!value.empty()) values.push_back(std::move(value));
    }
    return values;
}

std::optional<std::string> plainComment(const Bytes& data) {
    if (data.size() < 4 || data[0] > Utf8) return std::nullopt;
    const auto strings = splitStrings(data.data() + 4, data.size() - 4, data[0], 2);
    bool big = false;
    if (!strings.empty() && !decodeText(strings[0].first, strings[0].second, data[0], big).empty())
        return std::nullopt;
    if (strings.size() < 2) return std::string{};
    // The text ends at its own terminator, if it has one.
    const auto text = splitStrings(strings[1].first, strings[1].second, data[0], 2);
    return text.empty() ? std::string{} : decodeText(text[0].first, text[0].second, data[0], big);
}

}  // namespace id3::v2
