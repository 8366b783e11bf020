#include "id3/modCode.h"

#include "id3/StandardGenres.h"
#include "id3/modGenreList.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace id3 {
namespace {

// Where each text field sits in the 128 bytes. The fields follow each other without gaps,
// so bytes 3..127 (title to genre) are one run of 125 bytes.
struct FieldSpot {
    std::size_t offset;
    std::size_t width;
    std::string ID3Tag::*field;
};
constexpr FieldSpot kFields[] = {
    {0, 3, &ID3Tag::Header},   {3, 30, &ID3Tag::Title}, {33, 30, &ID3Tag::Artist},
    {63, 30, &ID3Tag::Album},  {93, 4, &ID3Tag::Year},  {97, 30, &ID3Tag::Comment},
};
constexpr std::size_t kTitleAt = 3;
constexpr std::size_t kCommentAt = 97;
constexpr std::size_t kGenreAt = 127;
constexpr std::size_t kTextWidth = 30;
constexpr std::size_t kYearWidth = 4;
// ID3v1.1 keeps a track number in the comment's last byte, behind a NUL that ends the text.
constexpr std::size_t kCommentWithTrack = 28;

std::string trimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// As trimSpaces, in place: every file's tag passes here.
void trimInPlace(std::string& text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
}

// Whether path is directory + fileName, without joining them.
bool isPathOf(const std::string& path, const std::string& directory, const std::string& fileName) {
    return path.size() == directory.size() + fileName.size() && path.compare(0, directory.size(), directory) == 0 &&
           path.compare(directory.size(), std::string::npos, fileName) == 0;
}

bool startsWithHeader(const std::uint8_t* bytes) { return std::memcmp(bytes, "TAG", 3) == 0; }

// Bytes 0..126 of an image from the record: every field left-aligned, space-padded, cut.
void fillImage(const ID3Tag& tag, TagImage& image) {
    // The fields lie without gaps: blanks first, then each text over its field.
    std::memset(image.data(), ' ', kGenreAt);
    for (const auto& spot : kFields) {
        const std::string& text = tag.*spot.field;
        std::memcpy(image.data() + spot.offset, text.data(), std::min(text.size(), spot.width));
    }
}

// A typed value goes into the tag as code-page bytes, never wider than its field.
std::string typedValue(const std::string& utf8, std::size_t width) {
    std::string bytes = platform::utf8ToAnsi(utf8);
    if (bytes.size() > width) bytes.resize(width);
    return bytes;
}

// A failure while reading ends the reading: what was not read stays empty, and the failure is
// returned (names go on without the fields; a tag is not written over what could not be read).
// Only a complete read is shared, so a failed one is tried again by the next read. The ID3v2
// tag is read, through the same handle, only when a name asks for it.
// sharing: the shared read is of this file.
platform::Error readFromFile(TagState::SharedRead& shared, bool sharing, const std::string& directory,
                             const std::string& fileName, ID3Tag& tag, ID3v2Fields* v2) {
    const bool imageHeld = sharing && shared.held;
    const bool v2Held = sharing && shared.v2Held;
    TagImage image = imageHeld ? shared.image : TagImage{};
    if (!imageHeld || (v2 != nullptr && !v2Held)) {
        // The caller's open handle on the file, where it has one: no open of our own.
        platform::File own;
        const bool held = sharing && shared.file != nullptr && shared.file->isOpen();
        platform::File& file = held ? *shared.file : own;
        std::uint64_t length = 0;
        if (!held)
            if (platform::Error e = file.open(directory + fileName, platform::File::Mode::Read)) return e;
        if (platform::Error e = file.length(length)) return e;
        if (v2 != nullptr && !v2Held) {
            *v2 = ReadID3v2(file, length);
            if (sharing) {
                shared.v2Held = true;
                shared.v2 = *v2;
            }
        }
        if (!imageHeld) {
            if (length < kTagSize) return {};  // too short to hold a tag: it has none
            if (platform::Error e = file.readAt(length - kTagSize, image.data(), image.size())) return e;
            if (sharing) {
                shared.held = true;
                shared.image = image;
            }
        }
    }
    if (v2 != nullptr && v2Held) *v2 = shared.v2;
    const char* bytes = reinterpret_cast<const char*>(image.data());
    tag.Header.assign(bytes, 3);
    if (tag.Header != "TAG") return {};
    for (const auto& spot : kFields) (tag.*spot.field).assign(bytes + spot.offset, spot.width);
    tag.Genre = image[kGenreAt];
    return {};
}

// The track of an ID3v1.1 tag, 0 for a plain ID3v1 tag or none at all.
std::uint8_t trackOf(const TagImage& image) {
    if (!startsWithHeader(image.data()) || image[kCommentAt + kCommentWithTrack] != 0) return 0;
    return image[kCommentAt + kCommentWithTrack + 1];
}

// The comment as it goes back into the file, in place. The track survives a comment short
// enough to leave it room; a longer one was asked for and takes its bytes.
void toCommentToWrite(std::string& comment, std::uint8_t track) {
    const char trackBytes[2] = {'\0', static_cast<char>(track)};
    if (track != 0 && comment.size() == kTextWidth && comment.compare(kCommentWithTrack, 2, trackBytes, 2) == 0)
        comment.resize(kCommentWithTrack);  // the comment read, without its track
    trimInPlace(comment);
    if (track == 0 || comment.size() > kCommentWithTrack) {
        comment.resize(kTextWidth, ' ');
        return;
    }
    comment.resize(kCommentWithTrack, ' ');
    comment.append(trackBytes, 2);
}

// The next title number as its text; the number moves on by one step.
std::string takeTitleNumber(TagState& state, const TagChangeOptions& options) {
    const std::int16_t number = state.titleNumber;
    const double step = NumericValue(options.ldlID3NumStep);
    const double next = number + (options.optID3NumAsc ? step : -step);
    std::int16_t advanced = 0;
    // Past the 16-bit range the number stays, so the next files repeat it.
    if (ToInt16(next, advanced)) state.titleNumber = advanced;
    return (number >= 0 ? " " : "") + std::to_string(number);
}

// ApplyTagChanges, with the title number of the shared file when file is given.
void applyChanges(TagState& state, const TagChangeOptions& options, TagState::SharedRead* file) {
    ID3Tag& tag = state.tag;
    if (options.chkID3ChangeTitle == 1) {
        if (options.optID3Text) {
            tag.Title = typedValue(options.txtID3NewTitle, kTextWidth);
        } else if (file != nullptr && file->titled) {
            tag.Title = file->title;
        } else {
            tag.Title = takeTitleNumber(state, options);
            if (file != nullptr) {
                file->titled = true;
                file->title = tag.Title;
            }
        }
    }
    if (options.chkID3ChangeArtist == 1) tag.Artist = typedValue(options.txtID3NewArtist, kTextWidth);
    if (options.chkID3ChangeAlbum == 1) tag.Album = typedValue(options.txtID3NewAlbum, kTextWidth);
    if (options.chkID3ChangeYear == 1) tag.Year = typedValue(options.txtID3NewYear, kYearWidth);
    if (options.chkID3ChangeComment == 1) tag.Comment = typedValue(options.txtID3NewComment, kTextWidth);
    if (options.chkID3ChangeGenre == 1) tag.Genre = GenreAtPosition(options.cboID3NewGenre);
}

// A v2 field, trimmed, where the tag has it and the field is not being changed.
void takeV2(std::string& field, const std::string& v2Value, bool changed) {
    std::string value = trimSpaces(v2Value);
    if (!changed && !value.empty()) field = std::move(value);
}

// The name fields from the record (after the changes), the ID3v1.1 track of the old image,
// and under "ID3v2 first" the ID3v2 tag's fields wherever it has them.
void fillNames(TagState& state, const TagChangeOptions& o, const TagImage& oldTag, const ID3v2Fields& v2) {
    const ID3Tag& tag = state.tag;
    NameFields& n = state.names;
    n.Title = FieldForName(tag.Title);
    n.Artist = FieldForName(tag.Artist);
    n.Album = FieldForName(tag.Album);
    n.Comment = FieldForName(tag.Comment);
    n.Year = FieldForName(tag.Year);
    const std::uint8_t track = trackOf(oldTag);
    n.Track = track == 0 ? std::string() : TrackText(std::to_string(track));
    if (!o.optID3ReadV2) {
        n.Genre = std::to_string(tag.Genre);
        return;
    }
    n.Genre = std::string(StandardGenreName(tag.Genre));
    takeV2(n.Title, v2.Title, o.chkID3ChangeTitle == 1);
    takeV2(n.Artist, v2.Artist, o.chkID3ChangeArtist == 1);
    takeV2(n.Album, v2.Album, o.chkID3ChangeAlbum == 1);
    takeV2(n.Comment, v2.Comment, o.chkID3ChangeComment == 1);
    takeV2(n.Genre, v2.Genre, o.chkID3ChangeGenre == 1);
    takeV2(n.Track, v2.Track, false);
    takeV2(n.Year, v2.Year, o.chkID3ChangeYear == 1);
}

// ReadTag; WriteTag reads only the ID3v1 tag (forNames false) and leaves the names alone.
// Returns a failure to read the file.
platform::Error readTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
                        const std::string& directory, TagImage& oldTag, bool forNames) {
    ID3Tag& tag = state.tag;
    tag.Header.clear();
    tag.Title.clear();
    tag.Artist.clear();
    tag.Album.clear();
    tag.Year.clear();
    tag.Comment.clear();
    tag.Genre = kNoGenre;
    ID3v2Fields v2;

    std::string_view oldBaseName, oldExt;
    SplitOldName(fileName, oldBaseName, oldExt);
    const bool wantV2 = forNames && options.optID3ReadV2;
    const bool samePath = isPathOf(state.sharedRead.path, directory, fileName);
    platform::Error failed;
    if (IsMp3Extension(oldExt))
        failed = readFromFile(state.sharedRead, samePath, directory, fileName, tag, wantV2 ? &v2 : nullptr);

    fillImage(tag, oldTag);
    oldTag[kGenreAt] = tag.Genre;
    const bool shared = !(directory.empty() && fileName.empty()) && samePath;
    applyChanges(state, options, shared ? &state.sharedRead : nullptr);
    if (forNames) fillNames(state, options, oldTag, v2);
    return failed;
}

platform::Error tagGone(const std::string& path) {
    return platform::makeError(platform::ErrFileNotFound,
                               "the tag written by the last run is no longer at the end of " + path);
}

}  // namespace

bool SplitOldName(std::string_view fileName, std::string_view& oldBaseName, std::string_view& oldExt) {
    std::size_t dot = fileName.size() >= 4 ? fileName.size() - 4 : 0;
    if (fileName.size() < 4 || fileName[dot] != '.') dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        oldBaseName = fileName;
        oldExt = {};
        return false;
    }
    oldBaseName = fileName.substr(0, dot);
    oldExt = fileName.substr(dot + 1);
    return true;
}

bool SplitOldName(const std::string& fileName, std::string& oldBaseName, std::string& oldExt) {
    std::string_view base, ext;
    const bool hasDot = SplitOldName(fileName, base, ext);
    oldBaseName.assign(base);
    oldExt.assign(ext);
    return hasDot;
}

bool IsMp3Extension(std::string_view ext) {
    return ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 'm' &&
           std::tolower(static_cast<unsigned char>(ext[1])) == 'p' && ext[2] == '3';
}

std::string FieldForName(const std::string& field) {
    // Most taggers pad with NULs; the name takes the text before the first one.
    std::string_view text(field);
    text = text.substr(0, text.find('\0'));
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return platform::ansiToUtf8(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

void ReadTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
             const std::string& directory, TagImage& oldTag) {
    readTag(state, options, fileName, directory, oldTag, true);
}

void ShareTagReads(TagState& state, const std::string& path, platform::File* file) {
    state.sharedRead.path = path;
    state.sharedRead.file = file;
    state.sharedRead.held = false;
    state.sharedRead.titled = false;
    state.sharedRead.v2Held = false;
}

void ApplyTagChanges(TagState& state, const TagChangeOptions& options) { applyChanges(state, options, nullptr); }

std::vector<std::string> LossyNewValues(const TagChangeOptions& o) {
    const auto lossy = [](const std::string& utf8) {
        return platform::ansiToUtf8(platform::utf8ToAnsi(utf8)) != utf8;
    };
    std::vector<std::string> fields;
    if (o.chkID3ChangeTitle == 1 && o.optID3Text && lossy(o.txtID3NewTitle)) fields.push_back("title");
    if (o.chkID3ChangeArtist == 1 && lossy(o.txtID3NewArtist)) fields.push_back("artist");
    if (o.chkID3ChangeAlbum == 1 && lossy(o.txtID3NewAlbum)) fields.push_back("album");
    if (o.chkID3ChangeYear == 1 && lossy(o.txtID3NewYear)) fields.push_back("year");
    if (o.chkID3ChangeComment == 1 && lossy(o.txtID3NewComment)) fields.push_back("comment");
    return fields;
}

WriteOutcome WriteTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
                      const std::string& directory, TagImage& oldTag, TagImage& newTag,
                      const ErrorTrap& trap, const BeforeTagWrite& beforeWrite, platform::Error* readError) {
    // A tag that could not be read may be there all the same: one appended would be a second.
    if (platform::Error e = readTag(state, options, fileName, directory, oldTag, false)) {
        if (readError) *readError = std::move(e);
        return WriteOutcome::NotRead;
    }
    state.sharedRead.held = false;  // the file is about to change; its title number stays
    ID3Tag& tag = state.tag;
    // Only spaces are trimmed: NUL padding read from the file is written back as it was.
    for (const auto& spot : kFields)
        if (spot.field != &ID3Tag::Comment) {
            trimInPlace(tag.*spot.field);
            (tag.*spot.field).resize(spot.width, ' ');
        }
    toCommentToWrite(tag.Comment, trackOf(oldTag));
    fillImage(tag, newTag);

    const bool inPlace = tag.Header == "TAG";
    TagImage image = newTag;
    std::memcpy(image.data(), "TAG", 3);
    image[kGenreAt] = tag.Genre;
    if (!inPlace) tag.Header = "TAG";
    if (beforeWrite && beforeWrite(image, !inPlace)) return WriteOutcome::SkipFile;

    // Joined only where a call goes by path: the caller's handle mostly takes them all.
    const auto path = [&] { return directory + fileName; };
    // The caller's handle on this very file takes the attributes and the tag, and nothing goes
    // by the file's name, which may lead elsewhere by now: a handle open for reading only is
    // made one for writing once the attributes are cleared.
    platform::File own;
    const bool held = isPathOf(state.sharedRead.path, directory, fileName) && state.sharedRead.file != nullptr &&
                      state.sharedRead.file->isOpen();
    platform::File& file = held ? *state.sharedRead.file : own;
    enum class Step { Done, GoOn, Skip };
    // The trap decides after every failure; it, not this loop, bounds the retries. Our own
    // handle is closed first, so that a retry opens it again; the caller's stays.
    auto step = [&](auto&& attempt) {
        for (;;) {
            const platform::Error error = attempt();
            if (!error) return Step::Done;
            if (!held) file.close();
            switch (trap(error)) {
            case TrapAction::Retry: continue;
            case TrapAction::GoOn: return Step::GoOn;
            case TrapAction::SkipFile: return Step::Skip;
            }
        }
    };
    // A retried step opens the file again that the failure closed.
    auto reopen = [&]() -> platform::Error {
        if (held) return file.reopenForWriting();
        return file.isOpen() ? platform::Error{} : file.open(path(), platform::File::Mode::ReadWrite);
    };

    // Through the handle while it is open: a file already normal is not asked again.
    if (step([&] {
            return file.isOpen() ? file.setAttributes(platform::AttrNormal)
                                 : platform::setAttributes(path(), platform::AttrNormal);
        }) == Step::Skip)
        return WriteOutcome::SkipFile;
    const Step opened = step([&] { return reopen(); });
    if (opened == Step::Skip) return WriteOutcome::SkipFile;
    if (opened == Step::GoOn) return WriteOutcome::NotWritten;  // closed: no write can follow

    Step written;
    if (inPlace) {
        written = step([&]() -> platform::Error {
            if (auto e = reopen()) return e;
            std::uint64_t length = 0;
            if (auto e = file.length(length)) return e;
            if (length < kTagSize) return tagGone(path());
            // The header stays as it is; title to genre are rewritten in one go.
            return file.writeAt(length - kTagSize + kTitleAt, image.data() + kTitleAt, kTagSize - kTitleAt);
        });
    } else {
        bool measured = false;
        std::uint64_t oldLength = 0;
        written = step([&]() -> platform::Error {
            if (auto e = reopen()) return e;
            std::uint64_t length = 0;
            if (auto e = file.length(length)) return e;
            if (measured && length > oldLength) {
                // An earlier attempt left part of a tag that could not be cut then.
                if (auto e = file.truncate(oldLength)) return e;
            } else {
                measured = true;
                oldLength = length;
            }
            const platform::Error error = file.append(image.data(), image.size());
            if (error && file.truncate(oldLength) && !held) {
                // The handle may be what failed: cut back through a fresh one.
                file.close();
                if (!file.open(path(), platform::File::Mode::ReadWrite)) file.truncate(oldLength);
            }
            return error;
        });
    }
    if (written == Step::Skip) return WriteOutcome::SkipFile;
    return written == Step::Done ? WriteOutcome::Done : WriteOutcome::NotWritten;
}

platform::Error RestoreTag(const std::string& path, const TagImage& oldTag, const TagImage& newTag) {
    using Mode = platform::File::Mode;
    if (startsWithHeader(oldTag.data())) {
        // The file had a tag: header, fields and genre lie one after the other, so the old
        // image goes back over the last 128 bytes in one write, but only over the tag that was
        // written. The genre byte is not recorded, so it does not count.
        if (auto e = platform::setAttributes(path, platform::AttrNormal)) return e;
        platform::File file;
        if (auto e = file.open(path, Mode::ReadWrite)) return e;
        std::uint64_t length = 0;
        if (auto e = file.length(length)) return e;
        if (length < kTagSize) return tagGone(path);
        TagImage last{};
        if (auto e = file.readAt(length - kTagSize, last.data(), last.size())) return e;
        if (!startsWithHeader(last.data()) ||
            !std::equal(last.begin() + kTitleAt, last.begin() + kGenreAt, newTag.begin() + kTitleAt))
            return tagGone(path);
        return file.writeAt(length - kTagSize, oldTag.data(), oldTag.size());
    }

    // The run appended the tag: cut it off again, but only while it is still the tag written.
    // A file that opens for writing is checked and cut through one handle; a read-only one is
    // checked through a reading handle and opened again once it is writable.
    platform::File file;
    const bool writable = !file.open(path, Mode::ReadWrite);
    if (!writable) {
        if (auto e = file.open(path, Mode::Read)) return e;
    }
    std::uint64_t length = 0;
    if (auto e = file.length(length)) return e;
    if (length < kTagSize) return tagGone(path);
    TagImage last{};
    if (auto e = file.readAt(length - kTagSize, last.data(), last.size())) return e;
    if (!startsWithHeader(last.data()) ||
        !std::equal(last.begin() + kTitleAt, last.begin() + kGenreAt, newTag.begin() + kTitleAt))
        return tagGone(path);
    if (auto e = platform::setAttributes(path, platform::AttrNormal)) return e;
    if (!writable) {
        if (auto e = file.open(path, Mode::ReadWrite)) return e;
        std::uint64_t now = 0;
        if (auto e = file.length(now)) return e;
        if (now != length) return tagGone(path);
    }
    return file.truncate(length - kTagSize);
}

}  // namespace id3
