#include "id3/ID3v2Tag.h"

#include "id3/ID3v2Frames.h"
#include "id3/StandardGenres.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace id3 {
namespace {

using namespace v2;

// One read at the start holds the header and, in the tags taggers write, every text frame:
// they put the text frames before pictures and padding.
constexpr std::size_t kFirstRead = 4096;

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

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number that names a standard genre, or the two keywords the standard defines beside
// the numbers; else nothing.
std::optional<std::string> genreReference(std::string_view text) {
    if (text == "RX") return "Remix";
    if (text == "CR") return "Cover";
    if (!allDigits(text) || text.size() > 3) return std::nullopt;
    const std::string_view name = StandardGenreName(std::stol(std::string(text)));
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

// One genre value: "17" or references in parentheses ("(17)", "(17)(31)", "(RX)"), possibly
// followed by a refinement text; "((" starts a text that itself begins with "(". Before 2.4
// the keywords are references only in parentheses: a bare "CR" is a genre of that name.
void addGenres(const std::string& value, int version, std::vector<std::string>& genres) {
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
    const auto name = version == 4 || allDigits(rest) ? genreReference(rest) : std::nullopt;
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

void fillFields(const Collected& c, ID3v2Fields& fields, int version) {
    fields.Title = c.all(Field::Title);
    fields.Artist = c.all(Field::Artist);
    fields.Album = c.all(Field::Album);
    fields.Comment = c.comment.value_or("");
    if (const auto& genre = c.values[static_cast<std::size_t>(Field::Genre)]) {
        std::vector<std::string> genres;
        for (const auto& value : *genre) addGenres(value, version, genres);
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
    const auto header = h ? tagHeader(h) : std::nullopt;
    if (!header) return fields;
    fields.found = true;
    const int version = header->version;
    // 2.2 had a flag for a compressed tag but never a method: such a tag cannot be read.
    if (version == 2 && (header->flags & 0x40)) return fields;
    source.limit(kHeaderSize + header->size);
    // A tag longer than the file is read as far as the file goes.
    FrameArea area(source, std::min(header->size, fileLength - kHeaderSize));

    const bool unsynchronised = header->flags & 0x80;
    if (unsynchronised && version < 4) {
        // Before 2.4 unsynchronisation covers the whole tag, so a frame's place in the file
        // cannot be known without reading everything before it: the tag is read whole.
        const std::uint8_t* all = area.get(0, static_cast<std::size_t>(area.size()));
        if (all == nullptr) return fields;
        area.holdInMemory(resynchronise(all, static_cast<std::size_t>(area.size())));
    }
    const auto start = firstFramePos(area, *header);
    if (!start) return fields;

    Collected collected;
    walkFrames(
        area, version, *start, [&] { collected = {}; },
        [&](const FrameHeader& frame) {
            const auto field = fieldOf(frame.id.data(), frame.idSize);
            if (!field || !collected.wants(*field)) return;
            const std::size_t size = static_cast<std::size_t>(frame.size);
            const std::uint8_t* p = area.get(frame.pos + frame.headerSize, size);
            if (p == nullptr) return;
            if (const auto data = frameData(p, size, version, frame.formatFlags, unsynchronised))
                collected.take(*field, *data);
        });
    fillFields(collected, fields, version);
    return fields;
}

}  // namespace id3
