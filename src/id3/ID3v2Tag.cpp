#include "id3/ID3v2Tag.h"

#include "id3/StandardGenres.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace id3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderSize = 10;
// One read at the start holds the header and, in the tags taggers write, every text frame:
// they put the text frames before pictures and padding.
constexpr std::size_t kFirstRead = 4096;
// What is read at a time after a passed frame: a header and usually the next few frames.
constexpr std::size_t kReadAhead = 1024;

std::uint32_t bigEndian(const std::uint8_t* p, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
    return value;
}

std::uint32_t synchsafe(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 21) | (std::uint32_t{p[1]} << 14) | (std::uint32_t{p[2]} << 7) | p[3];
}

// Some writers put plain integers where 2.4 wants synchsafe ones; a set high bit gives them away.
std::uint32_t synchsafeOrPlain(const std::uint8_t* p) {
    return ((p[0] | p[1] | p[2] | p[3]) & 0x80) ? bigEndian(p, 4) : synchsafe(p);
}

// Unsynchronisation put a 00 after every FF; taking those out gives the data back.
Bytes resynchronise(const std::uint8_t* p, std::size_t size) {
    Bytes out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(p[i]);
        if (p[i] == 0xFF && i + 1 < size && p[i + 1] == 0x00) ++i;
    }
    return out;
}

// The file, read through a window: frames that are not needed are never read.
class Source {
public:
    Source(platform::File& file, std::uint64_t length, ID3v2Reading& reading)
        : file_(file), limit_(length), length_(length), reading_(reading) {}

    // Read-ahead stops at the tag's end once it is known.
    void limit(std::uint64_t end) { limit_ = std::min(end, length_); }

    // size bytes at offset, valid until the next call; nullptr when they are not all there.
    const std::uint8_t* at(std::uint64_t offset, std::size_t size, std::size_t readAhead = kReadAhead) {
        if (offset >= windowStart_ && offset - windowStart_ <= window_.size() &&
            size <= window_.size() - (offset - windowStart_))
            return window_.data() + (offset - windowStart_);
        if (offset > length_ || size > length_ - offset) return nullptr;
        const std::uint64_t end = std::max(offset + size, std::min(offset + std::max(size, readAhead), limit_));
        Bytes bytes(static_cast<std::size_t>(end - offset));
        if (file_.readAt(offset, bytes.data(), bytes.size())) return nullptr;
        reading_.bytesRead += bytes.size();
        reading_.furthest = std::max(reading_.furthest, end);
        window_ = std::move(bytes);
        windowStart_ = offset;
        return window_.data();
    }

private:
    platform::File& file_;
    std::uint64_t limit_;
    std::uint64_t length_;
    ID3v2Reading& reading_;
    Bytes window_;
    std::uint64_t windowStart_ = 0;
};

// The frames of a tag, positions counted from the first byte after the tag header: in the
// file, or in memory when the tag was unsynchronised as a whole.
class FrameArea {
public:
    FrameArea(Source& source, std::uint64_t size) : source_(source), size_(size) {}

    void holdInMemory(Bytes bytes) {
        memory_ = std::move(bytes);
        inMemory_ = true;
        size_ = memory_.size();
    }
    std::uint64_t size() const { return size_; }
    const std::uint8_t* get(std::uint64_t pos, std::size_t count) {
        if (pos > size_ || count > size_ - pos) return nullptr;
        if (inMemory_) return memory_.data() + pos;
        return source_.at(kHeaderSize + pos, count);
    }

private:
    Source& source_;
    std::uint64_t size_;
    Bytes memory_;
    bool inMemory_ = false;
};

enum class Field { Title, Artist, Album, Comment, Genre, Track, RecordingTime, Year, Count };

struct FrameName {
    const char* id;
    Field field;
};
// 2.2 names its frames with three letters.
constexpr FrameName kFrames[] = {
    {"TIT2", Field::Title}, {"TPE1", Field::Artist}, {"TALB", Field::Album},
    {"COMM", Field::Comment}, {"TCON", Field::Genre}, {"TRCK", Field::Track},
    {"TDRC", Field::RecordingTime}, {"TYER", Field::Year},
    {"TT2", Field::Title}, {"TP1", Field::Artist}, {"TAL", Field::Album},
    {"COM", Field::Comment}, {"TCO", Field::Genre}, {"TRK", Field::Track}, {"TYE", Field::Year},
};

std::optional<Field> fieldOf(const std::uint8_t* id, std::size_t idSize) {
    for (const auto& frame : kFrames) {
        if (std::strlen(frame.id) == idSize && std::memcmp(frame.id, id, idSize) == 0) return frame.field;
    }
    return std::nullopt;
}

bool validId(const std::uint8_t* id, std::size_t idSize) {
    for (std::size_t i = 0; i < idSize; ++i) {
        const bool letterOrDigit = (id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// ---- text ----

enum Encoding : std::uint8_t { Latin1 = 0, Utf16 = 1, Utf16BE = 2, Utf8 = 3 };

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

// The values of a text frame: the encoding byte, then strings.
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

// A comment frame: encoding, language, description, text. Only a comment without a
// description is the comment: the others are players' notes (normalisation, CD identifiers).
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

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number that names a standard genre, else nothing.
std::optional<std::string> genreReference(std::string_view text) {
    if (!allDigits(text) || text.size() > 3) return std::nullopt;
    const std::string_view name = StandardGenreName(std::stol(std::string(text)));
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

// One genre value: "17" or references in parentheses ("(17)", "(17)(31)"), possibly followed
// by a refinement text; "((" starts a text that itself begins with "(".
void addGenres(const std::string& value, std::vector<std::string>& genres) {
    auto add = [&](std::string genre) {
        if (!genre.empty() && std::find(genres.begin(), genres.end(), genre) == genres.end())
            genres.push_back(std::move(genre));
    };
    std::size_t i = 0;
    while (i + 1 < value.size() && value[i] == '(' && value[i + 1] != '(') {
        const std::size_t close = value.find(')', i);
        if (close == std::string::npos) break;
        const auto name = genreReference(std::string_view(value).substr(i + 1, close - i - 1));
        if (!name) break;
        add(*name);
        i = close + 1;
    }
    std::string rest = value.substr(i);
    if (rest.rfind("((", 0) == 0) rest.erase(0, 1);
    const auto name = genreReference(rest);
    add(name ? *name : rest);
}

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& value : values) out += (out.empty() ? "" : ", ") + value;
    return out;
}

std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) platform::utf8::next(text, i);
    return text.substr(0, i);
}

// ---- frames ----

struct FrameHeader {
    std::size_t headerSize;  // 6 in 2.2, else 10
    std::uint64_t size;      // of the data after the header
    std::array<std::uint8_t, 4> id{};
    std::size_t idSize;
    std::uint8_t formatFlags = 0;
};

// The frame that starts at pos; nothing at padding, at the end, or at bytes that are no frame.
std::optional<FrameHeader> frameAt(FrameArea& area, std::uint64_t pos, int version) {
    FrameHeader h{};
    h.headerSize = version == 2 ? 6 : 10;
    h.idSize = version == 2 ? 3 : 4;
    const std::uint8_t* p = area.get(pos, h.headerSize);
    if (p == nullptr || !validId(p, h.idSize)) return std::nullopt;
    std::copy(p, p + h.idSize, h.id.begin());
    if (version == 2) {
        h.size = bigEndian(p + 3, 3);
    } else if (version == 3) {
        h.size = bigEndian(p + 4, 4);
        h.formatFlags = p[9];
    } else {
        h.size = synchsafeOrPlain(p + 4);
        h.formatFlags = p[9];
    }
    return h;
}

// Whether a frame, padding or the tag's end follows at pos: how a frame size is checked.
bool frameOrEndAt(FrameArea& area, std::uint64_t pos, int version) {
    if (pos == area.size()) return true;
    const std::uint8_t* p = area.get(pos, 1);
    if (p != nullptr && *p == 0) return true;
    return frameAt(area, pos, version).has_value();
}

// The frame's data with the format flags undone; nothing for compressed or encrypted frames.
std::optional<Bytes> frameData(const std::uint8_t* p, std::size_t size, int version, std::uint8_t flags,
                               bool tagUnsynchronised) {
    std::size_t skip = 0;
    std::optional<std::uint32_t> dataLength;
    bool unsynchronised = false;
    if (version == 3) {
        if (flags & 0xC0) return std::nullopt;  // compressed, encrypted
        if (flags & 0x20) skip = 1;             // group identifier
    } else if (version == 4) {
        if (flags & 0x0C) return std::nullopt;  // compressed, encrypted
        if (flags & 0x40) skip = 1;             // group identifier
        if (flags & 0x01) {
            if (size < skip + 4) return std::nullopt;
            dataLength = synchsafeOrPlain(p + skip);
            skip += 4;
        }
        // In 2.4 the header's flag says every frame was unsynchronised.
        unsynchronised = (flags & 0x02) || tagUnsynchronised;
    }
    if (size < skip) return std::nullopt;
    Bytes data = unsynchronised ? resynchronise(p + skip, size - skip) : Bytes(p + skip, p + size);
    if (dataLength && *dataLength < data.size()) data.resize(*dataLength);
    return data;
}

struct Collected {
    std::array<std::optional<std::vector<std::string>>, static_cast<std::size_t>(Field::Count)> values;
    std::optional<std::string> comment;

    bool wants(Field field) const {
        return field == Field::Comment ? !comment : !values[static_cast<std::size_t>(field)];
    }
    void take(Field field, const Bytes& data) {
        if (field == Field::Comment) {
            comment = plainComment(data);
        } else {
            auto v = textValues(data);
            if (!v.empty()) values[static_cast<std::size_t>(field)] = std::move(v);
        }
    }
    std::string first(Field field) const {
        const auto& v = values[static_cast<std::size_t>(field)];
        return v ? v->front() : std::string{};
    }
    std::string all(Field field) const {
        const auto& v = values[static_cast<std::size_t>(field)];
        return v ? joined(*v) : std::string{};
    }
};

void fillFields(const Collected& c, ID3v2Fields& fields) {
    fields.Title = c.all(Field::Title);
    fields.Artist = c.all(Field::Artist);
    fields.Album = c.all(Field::Album);
    fields.Comment = c.comment.value_or("");
    if (const auto& genre = c.values[static_cast<std::size_t>(Field::Genre)]) {
        std::vector<std::string> genres;
        for (const auto& value : *genre) addGenres(value, genres);
        fields.Genre = joined(genres);
    }
    fields.Track = TrackText(c.first(Field::Track));
    const std::string time = c.first(Field::RecordingTime);
    fields.Year = firstCharacters(time.empty() ? c.first(Field::Year) : time, 4);
}

}  // namespace

std::string TrackText(std::string_view text) {
    const std::size_t begin = std::min(text.find_first_not_of(' '), text.size());
    std::size_t end = begin;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == begin) return {};
    std::string_view digits = text.substr(begin, end - begin);
    while (digits.size() > 2 && digits.front() == '0') digits.remove_prefix(1);
    std::string out(digits);
    if (out.size() < 2) out.insert(0, 1, '0');
    return out;
}

ID3v2Fields ReadID3v2(platform::File& file, std::uint64_t fileLength, ID3v2Reading* reading) {
    ID3v2Reading unused;
    Source source(file, fileLength, reading ? *reading : unused);
    ID3v2Fields fields;

    const std::uint8_t* h = source.at(0, kHeaderSize, kFirstRead);
    if (h == nullptr || std::memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF ||
        ((h[6] | h[7] | h[8] | h[9]) & 0x80))
        return fields;
    fields.found = true;
    const int version = h[3];
    const std::uint8_t flags = h[5];
    const std::uint64_t tagSize = synchsafe(h + 6);
    // 2.2 had a flag for a compressed tag but never a method: such a tag cannot be read.
    if (version == 2 && (flags & 0x40)) return fields;
    source.limit(kHeaderSize + tagSize);
    // A tag longer than the file is read as far as the file goes.
    FrameArea area(source, std::min(tagSize, fileLength - kHeaderSize));

    const bool unsynchronised = flags & 0x80;
    if (unsynchronised && version < 4) {
        // Before 2.4 unsynchronisation covers the whole tag, so a frame's place in the file
        // cannot be known without reading everything before it: the tag is read whole.
        const std::uint8_t* all = area.get(0, static_cast<std::size_t>(area.size()));
        if (all == nullptr) return fields;
        area.holdInMemory(resynchronise(all, static_cast<std::size_t>(area.size())));
    }

    std::uint64_t pos = 0;
    if (version >= 3 && (flags & 0x40)) {
        const std::uint8_t* p = area.get(0, 4);
        if (p == nullptr) return fields;
        // 2.3 counts the size after its own four bytes; 2.4 counts itself, synchsafe.
        pos = version == 3 ? 4 + std::uint64_t{bigEndian(p, 4)} : synchsafeOrPlain(p);
    }

    Collected collected;
    while (const auto frame = frameAt(area, pos, version)) {
        const std::uint64_t dataAt = pos + frame->headerSize;
        if (frame->size > area.size() - std::min(dataAt, area.size())) break;  // runs past the tag
        std::uint64_t next = dataAt + frame->size;
        if (version == 4 && !frameOrEndAt(area, next, version)) {
            // Written with a plain size after all? Only when that lands on a frame.
            const std::uint8_t* p = area.get(pos + 4, 4);
            const std::uint64_t plain = p ? bigEndian(p, 4) : frame->size;
            if (plain == frame->size || plain > area.size() - dataAt || !frameOrEndAt(area, dataAt + plain, version))
                break;
            next = dataAt + plain;
        }
        const auto field = fieldOf(frame->id.data(), frame->idSize);
        if (field && collected.wants(*field)) {
            const std::size_t size = static_cast<std::size_t>(next - dataAt);
            const std::uint8_t* p = area.get(dataAt, size);
            if (p == nullptr) break;
            if (const auto data = frameData(p, size, version, frame->formatFlags, unsynchronised))
                collected.take(*field, *data);
        }
        pos = next;
    }
    fillFields(collected, fields);
    return fields;
}

}  // namespace id3
