#pragma once
// The ID3v1 tag: one working record, read for name parts and written by "Change ID3".
// Field texts are kept as the bytes read (single-byte code page); conversion happens at the
// edges (FieldForName, and the typed new values in ApplyTagChanges).
#include "id3/ID3v2Tag.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace id3 {

// The number a caption or text box holds. Users type "1 000" and captions may carry blanks,
// so whitespace never counts; anything that is not a number counts as 0, never as an error.
double NumericValue(std::string_view text);
// Halves go to the even neighbour, so "2.5" and "3.5" do not both round up; false when the
// value does not fit 16 bits.
bool ToInt16(double value, std::int16_t& out);

// Base name and extension of a listed file name; false when it has no dot (then the whole
// name is the base). "x.mp3" style names split before their last four characters, even where
// the extension itself holds a dot; any other name at its last dot.
bool SplitOldName(const std::string& fileName, std::string& oldBaseName, std::string& oldExt);
// The same as views of fileName, for callers that only look at the parts.
bool SplitOldName(std::string_view fileName, std::string_view& oldBaseName, std::string_view& oldExt);
// Whether an extension names an MP3 file: letter case does not count, as on Windows.
bool IsMp3Extension(std::string_view ext);

// The "Mp3 options" controls, under their control names. Texts are UTF-8 as typed.
struct TagChangeOptions {
    int chkID3ChangeTitle = 0;
    bool optID3Text = true;
    std::string txtID3NewTitle;
    bool optID3Num = false;
    std::string txtID3NumStart;
    bool optID3NumAsc = true;
    bool optID3NumDesc = false;
    std::string ldlID3NumStep = "1";
    int chkID3ChangeArtist = 0;
    std::string txtID3NewArtist;
    int chkID3ChangeAlbum = 0;
    std::string txtID3NewAlbum;
    int chkID3ChangeYear = 0;
    std::string txtID3NewYear;
    int chkID3ChangeComment = 0;
    std::string txtID3NewComment;
    int chkID3ChangeGenre = 0;
    int cboID3NewGenre = 0;  // selected list position
    // Where name parts take tag fields from: the ID3v1 tag alone, or the ID3v2 tag with the
    // ID3v1 tag for the fields it lacks.
    bool optID3ReadV1 = true;
    bool optID3ReadV2 = false;
};

// On-disk layout, offsets from the first tag byte.
inline constexpr std::size_t kTagSize = 128;
using TagImage = std::array<std::uint8_t, kTagSize>;
// The genre byte of a file that has none: readers show no genre for it.
inline constexpr std::uint8_t kNoGenre = 255;

struct ID3Tag {
    std::string Header;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    std::uint8_t Genre = kNoGenre;
};

// The tag fields a name part can take, as UTF-8 with spaces trimmed: read by ReadTag from the
// tag the options choose, a field being changed taken as it is changed.
struct NameFields {
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Comment;
    std::string Genre;  // ID3v1 only: the genre byte as a number; ID3v2 first: the genre's name
    std::string Track;  // at least two digits; empty without one
    std::string Year;
};

// What the tag operations keep for the life of the engine.
struct TagState {
    ID3Tag tag;
    NameFields names;
    std::int16_t titleNumber = 0;
    // The file the engine works on. All reads of its tag (name parts, then WriteTag) share one
    // read of its last 128 bytes, since nothing writes them in between, and one title number,
    // since a file is one track however many parts look at its tag.
    struct SharedRead {
        std::string path;  // empty: every read goes to the file and numbers a title of its own
        platform::File* file = nullptr;  // the caller's handle on path, when open: reads and writes use it
        bool held = false;
        TagImage image{};
        bool titled = false;
        std::string title;
        bool v2Held = false;
        ID3v2Fields v2;
    } sharedRead;
};

// From now on the tag reads of path (directory + file name) share one read of the file, until
// WriteTag writes it, and one title number, until the next call; an empty path lets every
// read go to the file again.
// With an open file on path (the caller's, open while they read and write), the reads go
// through it, and WriteTag writes through it where it is open for writing.
void ShareTagReads(TagState& state, const std::string& path, platform::File* file = nullptr);

// A tag field as it goes into a file name: up to its first NUL, spaces trimmed, as UTF-8.
std::string FieldForName(const std::string& field);

// Reads the tag of directory + fileName (directory ends with the separator) into state.tag,
// stores the old tag image, then applies the chosen changes and fills state.names. Never
// fails. Without a tag the record starts empty with kNoGenre: nothing of the file read
// before may reach this one.
void ReadTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
             const std::string& directory, TagImage& oldTag);
// Every call numbers a title of its own (ReadTag keeps one number per shared file).
void ApplyTagChanges(TagState& state, const TagChangeOptions& options);
// The fields ("title", "artist", ...) whose new value, as typed, has characters the tag's code
// page cannot hold: they are written as '?', which the user should hear of.
std::vector<std::string> LossyNewValues(const TagChangeOptions& options);

// The caller's error trap decides what a failed step of WriteTag does next.
enum class TrapAction { Retry, GoOn, SkipFile };
using ErrorTrap = std::function<TrapAction(const platform::Error&)>;

// Done: the tag is in the file. NotWritten: the trap went on without it, the file as before.
// NotRead: the file's tag could not be read; nothing was written, and the trap was not asked.
enum class WriteOutcome { Done, SkipFile, NotWritten, NotRead };

// Called once the tag to write is known, before the file is touched (its attributes cleared,
// the tag written), so that the caller can note it for undo first. written is the whole
// image, header and genre included. An error leaves the file untouched.
using BeforeTagWrite = std::function<platform::Error(const TagImage& written, bool appended)>;

// Reads the file's tag again (the changes apply to what is there now), then writes it over
// the old tag or appends it where there is none. Attributes are cleared first, as a read-only
// file must still take its tag. newTag receives the header and text fields as written (its
// genre byte is left as it was). The track number of an ID3v1.1 tag stays as long as the
// comment leaves room for it. A failure to read the tag comes back in readError (NotRead).
// With the caller's handle shared on the file (ShareTagReads), everything goes through it.
WriteOutcome WriteTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
                      const std::string& directory, TagImage& oldTag, TagImage& newTag,
                      const ErrorTrap& trap, const BeforeTagWrite& beforeWrite = {},
                      platform::Error* readError = nullptr);

// Undo of a written tag at path, only while its last 128 bytes are still the tag that was
// written (newTag, genre aside), so that nothing else is ever overwritten or cut: a file that
// had a tag gets the old image back in place; one to which the tag was appended is cut back
// to its old length.
// It clears the file's attributes before writing: without an error they are normal.
platform::Error RestoreTag(const std::string& path, const TagImage& oldTag, const TagImage& newTag);

}  // namespace id3
