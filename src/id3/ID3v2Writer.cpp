#include "id3/ID3v2Writer.h"

#include "id3/ID3v2Frames.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace id3 {
namespace {

using namespace v2;

enum Role { Title, Artist, Album, Year, Comment, Genre, RoleCount };
constexpr const char* kRoleNames[RoleCount] = {"title", "artist", "album", "year", "comment", "genre"};

const char* idOf(Role role, int version) {
    static constexpr const char* kIds[3][RoleCount] = {
        {"TT2", "TP1", "TAL", "TYE", "COM", "TCO"},
        {"TIT2", "TPE1", "TALB", "TYER", "COMM", "TCON"},
        {"TIT2", "TPE1", "TALB", "TDRC", "COMM", "TCON"},
    };
    return kIds[version - 2][role];
}

// The year frame of the other version, which taggers also leave in 2.3 and 2.4 tags and
// readers prefer: it takes the new year too, so that no reader shows the old one.
const char* otherYearId(int version) { return version == 3 ? "TDRC" : version == 4 ? "TYER" : nullptr; }

const std::optional<std::string>& valueOf(const ID3v2Changes& c, Role role) {
    switch (role) {
    case Title: return c.Title;
    case Artist: return c.Artist;
    case Album: return c.Album;
    case Year: return c.Year;
    case Comment: return c.Comment;
    default: return c.Genre;
    }
}

// ---- text ----

std::vector<char32_t> codePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = platform::utf8::next(utf8, i);
        out.push_back(cp == platform::utf8::kInvalid ? 0xFFFD : cp);
    }
    return out;
}

Encoding encodingFor(int version, const std::vector<char32_t>& text) {
    if (version == 4) return Utf8;
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c <= 0xFF; }) ? Latin1 : Utf16;
}

void appendText(Bytes& out, Encoding encoding, const std::vector<char32_t>& text) {
    if (encoding == Utf16) {
        out.insert(out.end(), {0xFF, 0xFE});
        auto unit = [&](char32_t u) { out.insert(out.end(), {std::uint8_t(u & 0xFF), std::uint8_t(u >> 8)}); };
        for (char32_t c : text) {
            if (c < 0x10000) {
                unit(c);
            } else {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
        return;
    }
    for (char32_t c : text) {
        if (encoding == Latin1) {
            out.push_back(static_cast<std::uint8_t>(c));
        } else {
            std::string bytes;
            platform::utf8::append(bytes, c);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
}

// A text frame's data: the encoding, then the value.
Bytes textData(int version, const std::string& value) {
    const auto text = codePoints(value);
    const Encoding encoding = encodingFor(version, text);
    Bytes data{encoding};
    appendText(data, encoding, text);
    return data;
}

// A comment's data: the encoding, the language, an empty description, then the value.
Bytes commentData(int version, const std::string& value, const std::uint8_t* language) {
    const auto text = codePoints(value);
    const Encoding encoding = encodingFor(version, text);
    Bytes data{encoding};
    data.insert(data.end(), language, language + 3);
    data.insert(data.end(), encoding == Utf16 ? 2 : 1, 0);
    appendText(data, encoding, text);
    return data;
}

Bytes unsynchronised(const Bytes& data) {
    Bytes out;
    out.reserve(data.size() + data.size() / 64);
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] == 0 || data[i + 1] >= 0xE0)) out.push_back(0);
    }
    return out;
}

void appendBigEndian(Bytes& out, std::uint32_t n, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

void appendSynchsafe(Bytes& out, std::uint32_t n) {
    for (int shift : {21, 14, 7, 0}) out.push_back(static_cast<std::uint8_t>((n >> shift) & 0x7F));
}

// How the tag's own frames are written, which the new ones follow.
struct TagStyle {
    int version;
    bool unsynchronised;  // 2.4: the header says every frame is
    bool plainSizes;      // 2.4 written with plain sizes
};

void appendFrame(Bytes& out, const TagStyle& style, const char* id, Bytes data, std::uint8_t statusFlags) {
    out.insert(out.end(), id, id + std::strlen(id));
    const auto size = [&] { return static_cast<std::uint32_t>(data.size()); };
    if (style.version == 2) {
        appendBigEndian(out, size(), 3);
    } else {
        std::uint8_t formatFlags = 0;
        if (style.unsynchronised) {
            data = unsynchronised(data);
            formatFlags = 0x02;
        }
        if (style.version == 3 || style.plainSizes) appendBigEndian(out, size(), 4);
        else appendSynchsafe(out, size());
        out.insert(out.end(), {statusFlags, formatFlags});
    }
    out.insert(out.end(), data.begin(), data.end());
}

bool encrypted(const FrameHeader& frame, int version) {
    return (version == 3 && (frame.formatFlags & 0x40)) || (version == 4 && (frame.formatFlags & 0x04));
}

// Largest frame and tag sizes the size fields hold.
constexpr std::uint64_t kMaxSynchsafe = (1u << 28) - 1;

// image over the bytes from `at` on that now hold was: only the span that differs, in one
// write, so that a picture before it stays where it is.
platform::Error writeOver(platform::File& file, std::uint64_t at, const Bytes& was, const Bytes& image) {
    const DifferingSpan span = FindDifference(image.data(), was.data(), image.size());
    if (span.first == span.last) return {};
    return file.writeAt(at + span.first, image.data() + span.first, span.last - span.first);
}

platform::Error notTheTagWritten(const std::string& path) {
    return platform::makeError(platform::ErrFileNotFound,
                               "the ID3v2 tag written by the last run is no longer at the start of " + path);
}

}  // namespace

DifferingSpan FindDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    // Block by block, then within the block that differs: a picture before or after the
    // change is a hundred kilobytes of equal bytes.
    constexpr std::size_t kSteps[] = {4096, 64, 1};
    DifferingSpan span{0, n};
    for (const std::size_t step : kSteps)
        while (span.first + step <= n && std::memcmp(a + span.first, b + span.first, step) == 0) span.first += step;
    for (const std::size_t step : kSteps)
        while (span.last - span.first >= step && std::memcmp(a + span.last - step, b + span.last - step, step) == 0)
            span.last -= step;
    return span;
}

std::uint64_t ID3v2RegionLength(const std::uint8_t* firstTen) {
    const auto header = tagHeader(firstTen);
    if (!header) return 0;
    const bool footer = header->version == 4 && (header->flags & 0x10);
    return kHeaderSize + header->size + (footer ? kFooterSize : 0);
}

ID3v2Rewrite RewriteID3v2(const std::vector<std::uint8_t>& region, const ID3v2Changes& changes) {
    ID3v2Rewrite result;
    RewriteID3v2(region, changes, result);
    return result;
}

void RewriteID3v2(const std::vector<std::uint8_t>& region, const ID3v2Changes& changes, ID3v2Rewrite& result) {
    result.refused.clear();
    result.inPlace = false;
    Bytes& image = result.image;
    image.clear();
    auto refuse = [&](std::string why) {
        result.refused = std::move(why);
        image.clear();
    };
    const auto header = region.size() >= kHeaderSize ? tagHeader(region.data()) : std::nullopt;
    if (!header) return refuse("the file has no ID3v2 tag of version 2.2, 2.3 or 2.4");
    if (region.size() < ID3v2RegionLength(region.data())) return refuse("the tag runs past the end of the file");
    const int version = header->version;
    const std::uint8_t flags = header->flags;
    // Flags a version has: 2.2 unsynchronised and compressed; then extended header and
    // experimental; 2.4 a footer.
    const std::uint8_t known = version == 2 ? 0xC0 : version == 3 ? 0xE0 : 0xF0;
    if (flags & ~known) return refuse("the tag has flags this program does not know");
    if (version == 2 && (flags & 0x40)) return refuse("the tag is compressed");
    if (version < 4 && (flags & 0x80)) return refuse("the tag is unsynchronised as a whole");

    FrameArea area(region.data() + kHeaderSize, static_cast<std::size_t>(header->size));
    const auto start = firstFramePos(area, *header);
    if (!start) return refuse("the tag's extended header runs past the tag");
    const bool extended = version >= 3 && (flags & 0x40);
    if (extended) {
        // 2.3: size, two flag bytes, the padding's size; 2.4: size, a count of flag bytes, flags.
        const std::uint8_t* ext = area.get(0, static_cast<std::size_t>(*start));
        if (*start < (version == 3 ? 10u : 6u)) return refuse("the tag's extended header is damaged");
        // A checksum covers the frames, which change.
        if (version == 3 ? (ext[4] & 0x80) : (ext[5] & 0x20)) return refuse("the tag's extended header holds a checksum");
    }
    std::vector<FrameHeader> frames;
    const WalkEnd walked = walkFrames(
        area, version, *start, [&] { frames.clear(); }, [&](const FrameHeader& frame) { frames.push_back(frame); });
    if (!endsCleanly(area, walked.end)) return refuse("the tag's frames cannot be followed to its end");
    const TagStyle style{version, version == 4 && (flags & 0x80), walked.plainSizes};

    // Built where it ends up, the header's size filled in last: a tag with a picture is too
    // large to copy from one buffer into another.
    image.reserve(region.size() + kID3v2NewPadding);
    image.assign(region.begin(), region.begin() + kHeaderSize + static_cast<std::ptrdiff_t>(*start));
    const auto bodySize = [&] { return image.size() - kHeaderSize; };
    std::array<bool, RoleCount> written{};
    for (const FrameHeader& frame : frames) {
        const std::uint8_t* bytes = area.get(frame.pos, static_cast<std::size_t>(frame.headerSize + frame.size));
        std::optional<Role> role;
        std::optional<Bytes> comment;
        for (int r = 0; r < RoleCount && !role; ++r) {
            const Role candidate = static_cast<Role>(r);
            if (!valueOf(changes, candidate)) continue;
            const char* other = candidate == Year ? otherYearId(version) : nullptr;
            if (!frame.is(idOf(candidate, version)) && !(other && frame.is(other))) continue;
            // Only the first comment without a description is the comment.
            if (candidate == Comment && written[Comment]) continue;
            if (encrypted(frame, version)) return refuse(std::string("a ") + kRoleNames[r] + " frame is encrypted");
            if (candidate == Comment) {
                comment = frameData(bytes + frame.headerSize, static_cast<std::size_t>(frame.size), version,
                                    frame.formatFlags, style.unsynchronised);
                if (!comment) return refuse("a comment frame cannot be read");
                if (!plainComment(*comment)) continue;
            }
            role = candidate;
        }
        if (!role) {
            image.insert(image.end(), bytes, bytes + frame.headerSize + frame.size);
            continue;
        }
        if (written[*role]) continue;  // a second frame of a field that changes goes
        written[*role] = true;
        const std::string& value = *valueOf(changes, *role);
        if (value.empty()) continue;
        Bytes data = *role == Comment ? commentData(version, value, comment->data() + 1) : textData(version, value);
        appendFrame(image, style, idOf(*role, version), std::move(data), frame.statusFlags);
    }
    static constexpr std::uint8_t kLanguage[3] = {'e', 'n', 'g'};
    for (int r = 0; r < RoleCount; ++r) {
        const Role role = static_cast<Role>(r);
        const auto& value = valueOf(changes, role);
        if (written[role] || !value || value->empty()) continue;
        appendFrame(image, style, idOf(role, version),
                    role == Comment ? commentData(version, *value, kLanguage) : textData(version, *value), 0);
    }

    // A tag with a footer may have no padding.
    const bool footer = version == 4 && (flags & 0x10);
    std::size_t padding = 0;
    if (footer) {
        result.inPlace = bodySize() == header->size;
    } else if (bodySize() <= header->size) {
        result.inPlace = true;
        padding = static_cast<std::size_t>(header->size - bodySize());
    } else {
        padding = kID3v2NewPadding;
    }
    if (bodySize() + padding > kMaxSynchsafe) return refuse("the tag would grow past the largest size a tag has");
    const auto putAt = [&](std::size_t at, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), image.begin() + at); };
    if (extended && version == 3) {
        // 2.3 keeps the padding's size in its extended header.
        Bytes size;
        appendBigEndian(size, static_cast<std::uint32_t>(padding), 4);
        putAt(kHeaderSize + 6, size);
    }
    Bytes size;
    appendSynchsafe(size, static_cast<std::uint32_t>(bodySize() + padding));
    putAt(6, size);
    image.insert(image.end(), padding, 0);
    if (footer) {
        Bytes tail(image.begin(), image.begin() + kHeaderSize);
        std::memcpy(tail.data(), "3DI", 3);
        image.insert(image.end(), tail.begin(), tail.end());
    }
}

platform::Error ReadID3v2Region(platform::File& file, std::uint64_t fileLength, std::vector<std::uint8_t>& region) {
    region.clear();
    if (fileLength < kHeaderSize) return {};
    std::uint8_t first[kHeaderSize];
    if (auto e = file.readAt(0, first, sizeof first)) return e;
    const std::uint64_t length = std::min(ID3v2RegionLength(first), fileLength);
    if (length == 0) return {};
    region.resize(static_cast<std::size_t>(length));
    std::memcpy(region.data(), first, sizeof first);
    return file.readAt(kHeaderSize, region.data() + kHeaderSize, region.size() - kHeaderSize);
}

platform::Error PlanID3v2Write(platform::File& file, const std::string& path, const ID3v2Changes& changes,
                               ID3v2Write& plan) {
    // The buffers of the last file's plan are kept: each file's tag region is about as large.
    plan.oldRegion.clear();
    plan.rewrite.refused.clear();
    plan.rewrite.image.clear();
    plan.rewrite.inPlace = false;
    plan.temporary.clear();
    std::uint64_t length = 0;
    if (auto e = file.length(length)) return e;
    if (auto e = ReadID3v2Region(file, length, plan.oldRegion)) return e;
    if (plan.oldRegion.empty()) return {};
    RewriteID3v2(plan.oldRegion, changes, plan.rewrite);
    if (plan.writes() && !plan.rewrite.inPlace) return platform::temporaryNameBeside(path, plan.temporary);
    return {};
}

platform::Error ApplyID3v2Write(platform::File& file, const std::string& path, const ID3v2Write& plan,
                                platform::HeadReplacement checks) {
    if (!plan.writes()) return {};
    const auto& image = plan.rewrite.image;
    if (!plan.rewrite.inPlace) {
        const platform::FileId checked = file.identity();
        if (!checks.expected) checks.expected = &checked;
        file.close();
        return platform::replaceHead(path, plan.oldRegion.size(), image.data(), image.size(), plan.temporary, checks);
    }
    return writeOver(file, 0, plan.oldRegion, image);
}

platform::Error RestoreID3v2InPlace(platform::File& file, std::uint64_t at, const std::vector<std::uint8_t>& oldBytes,
                                    const std::vector<std::uint8_t>& newBytes) {
    if (oldBytes.size() != newBytes.size()) return platform::makeError(platform::ErrBadFileName, file.path());
    Bytes now(oldBytes.size());
    if (!now.empty())
        if (auto e = file.readAt(at, now.data(), now.size()))
            return e.number == platform::ErrInputPastEnd ? notTheTagWritten(file.path()) : e;
    if (now == oldBytes) return {};
    // Byte by byte only where the write may have been cut short: the whole compare is far quicker.
    if (now != newBytes)
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != newBytes[i] && now[i] != oldBytes[i]) return notTheTagWritten(file.path());
    return writeOver(file, at, now, oldBytes);
}

platform::Error RestoreID3v2(const std::string& path, const std::vector<std::uint8_t>& oldRegion,
                             const std::vector<std::uint8_t>& image, const std::string& temporary,
                             const platform::HeadReplacement& checks) {
    if (auto e = platform::setAttributes(path, platform::AttrNormal)) return e;
    platform::File file;
    if (auto e = file.open(path, platform::File::Mode::ReadWrite)) return e;
    if (oldRegion.size() == image.size()) return RestoreID3v2InPlace(file, 0, oldRegion, image);
    std::uint64_t length = 0;
    if (auto e = file.length(length)) return e;
    Bytes now(static_cast<std::size_t>(std::min<std::uint64_t>(length, std::max(oldRegion.size(), image.size()))));
    if (auto e = file.readAt(0, now.data(), now.size())) return e;
    const auto startsWith = [&](const Bytes& bytes) {
        return now.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), now.begin());
    };
    if (startsWith(oldRegion)) return {};
    if (!startsWith(image)) return notTheTagWritten(path);
    file.close();
    return platform::replaceHead(path, image.size(), oldRegion.data(), oldRegion.size(), temporary, checks);
}

}  // namespace id3
