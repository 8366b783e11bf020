#include "engine/ID3v2UndoStore.h"

#include "id3/ID3v2Writer.h"

#include <cstring>

namespace engine {
namespace {

const char kMagic[8] = {'B', 'M', 'X', 'I', 'D', '3', 'v', '2'};
// number, key, the old region's length, the image's, where the image's bytes of its own start
// and how many, the temporary name's length
constexpr std::size_t kFixed = 4 + 8 + 4 + 4 + 4 + 4 + 4;
// Far beyond any tag region a file can have (ID3v2 sizes are 28-bit): a length past it is
// not ours.
constexpr std::uint32_t kMaxPart = 1u << 29;

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

platform::Error ID3v2UndoStore::begin(const std::string& path) {
    if (platform::Error e = file_.open(path, platform::File::Mode::CreateOrEmpty)) return e;
    return file_.append(kMagic, sizeof kMagic);
}

platform::Error ID3v2UndoStore::add(std::uint32_t number, std::uint64_t key, const std::vector<std::uint8_t>& old,
                                    const std::vector<std::uint8_t>& image, const std::string& temporary) {
    // An image as long as the old region is kept as the span where the two differ: the rest
    // is the old region's, and a tag with a picture is mostly rest.
    std::size_t from = 0, to = image.size();
    if (image.size() == old.size()) {
        const id3::DifferingSpan span = id3::FindDifference(image.data(), old.data(), image.size());
        from = span.first;
        to = span.last;
    }
    // In a buffer kept from file to file: an entry with a picture is hundreds of kilobytes.
    std::vector<std::uint8_t>& bytes = entryBytes_;
    bytes.clear();
    bytes.reserve(kFixed + old.size() + (to - from) + temporary.size());
    put(bytes, number, 4);
    put(bytes, key, 8);
    put(bytes, old.size(), 4);
    put(bytes, image.size(), 4);
    put(bytes, from, 4);
    put(bytes, to - from, 4);
    put(bytes, temporary.size(), 4);
    bytes.insert(bytes.end(), old.begin(), old.end());
    bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(from),
                 image.begin() + static_cast<std::ptrdiff_t>(to));
    bytes.insert(bytes.end(), temporary.begin(), temporary.end());
    // One write: the entry is there whole or cut, never with a gap.
    return file_.append(bytes.data(), bytes.size());
}

std::vector<ID3v2UndoEntry> ID3v2UndoStore::index(const std::string& path) {
    std::vector<ID3v2UndoEntry> entries;
    std::uint64_t length = 0;
    char magic[sizeof kMagic];
    if (file_.open(path, platform::File::Mode::Read) || file_.length(length) || length < sizeof kMagic ||
        file_.readAt(0, magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return entries;
    std::uint64_t at = sizeof kMagic;
    std::uint8_t fixed[kFixed];
    while (at + kFixed <= length && !file_.readAt(at, fixed, kFixed)) {
        ID3v2UndoEntry e;
        e.number = static_cast<std::uint32_t>(get(fixed, 4));
        e.key = get(fixed + 4, 8);
        const std::uint64_t oldLength = get(fixed + 12, 4), imageLength = get(fixed + 16, 4),
                            spanAt = get(fixed + 20, 4), spanLength = get(fixed + 24, 4),
                            temporaryLength = get(fixed + 28, 4);
        if (oldLength > kMaxPart || imageLength > kMaxPart || temporaryLength > kMaxPart ||
            spanAt + spanLength > imageLength || (spanLength < imageLength && imageLength != oldLength))
            break;
        const std::uint64_t end = at + kFixed + oldLength + spanLength + temporaryLength;
        if (end > length) break;  // cut short by a kill: its file was not touched
        e.at = at;
        entries.push_back(std::move(e));
        at = end;
    }
    return entries;
}

platform::Error ID3v2UndoStore::load(ID3v2UndoEntry& e) {
    std::uint8_t fixed[kFixed];
    if (platform::Error err = file_.readAt(e.at, fixed, kFixed)) return err;
    const std::size_t oldLength = get(fixed + 12, 4), imageLength = get(fixed + 16, 4);
    const std::size_t spanAt = get(fixed + 20, 4), spanLength = get(fixed + 24, 4);
    const std::uint64_t p = e.at + kFixed;
    e.oldRegion.swap(spareOld_);
    e.image.swap(spareImage_);
    const auto read = [&](std::uint64_t at, std::vector<std::uint8_t>& bytes, std::size_t length) {
        bytes.resize(length);
        return length == 0 ? platform::Error{} : file_.readAt(at, bytes.data(), length);
    };
    e.spanOnly = oldLength == imageLength;
    if (e.spanOnly) {
        // In place, outside its span the image is the old region: neither is needed there.
        e.spanAt = static_cast<std::uint32_t>(spanAt);
        e.temporary.clear();
        if (platform::Error err = read(p + spanAt, e.oldRegion, spanLength)) return err;
        return read(p + oldLength, e.image, spanLength);
    }
    e.spanAt = 0;
    if (platform::Error err = read(p, e.oldRegion, oldLength)) return err;
    if (platform::Error err = read(p + oldLength, e.image, imageLength)) return err;
    e.temporary.resize(get(fixed + 28, 4));
    if (!e.temporary.empty())
        if (platform::Error err = file_.readAt(p + oldLength + spanLength, e.temporary.data(), e.temporary.size()))
            return err;
    return {};
}

void ID3v2UndoStore::release(ID3v2UndoEntry& e) {
    // A tag with a picture is a hundred kilobytes or more: memory taken anew for every file
    // costs more than reading it.
    e.oldRegion.swap(spareOld_);
    e.image.swap(spareImage_);
}

}  // namespace engine
