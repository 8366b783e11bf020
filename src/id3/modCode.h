#pragma once
// The ID3v1 tag: one working record, read for name parts and written by "Change ID3".
// Field texts are kept as the bytes read (single-byte code page); conversion happens at the
// edges (FieldForName, and the typed new values in ApplyTagChanges).
#include "platform/Error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace id3 {

// Numeric reading of a text field or caption: the decimal number at its start, blanks, tabs
// and line feeds anywhere skipped; empty or non-numeric text gives 0.
double NumericValue(std::string_view text);
// Round half to even into 16 bits; false when the value does not fit.
bool ToInt16(double value, std::int16_t& out);

// Old base name = all but the last four characters, old extension = the last three.
// False (both empty) for a name shorter than four characters.
bool SplitOldName(const std::string& fileName, std::string& oldBaseName, std::string& oldExt);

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
};

// On-disk layout, offsets from the first tag byte.
inline constexpr std::size_t kTagSize = 128;
using TagImage = std::array<std::uint8_t, kTagSize>;

struct ID3Tag {
    std::string Header;
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Comment;
    std::uint8_t Genre = 0;  // never cleared by ReadTag: it carries over from file to file
};

// What the tag operations keep for the life of the engine.
struct TagState {
    ID3Tag tag;
    std::int16_t titleNumber = 0;
    // The last 128 bytes of one file, read once for all the reads of its tag while the engine
    // works on it (a name part, then WriteTag): nothing writes them in between.
    struct SharedRead {
        std::string path;  // empty: every read goes to the file
        bool held = false;
        TagImage image{};
    } sharedRead;
};

// From now on the tag reads of path (directory + file name) share one read of the file, until
// WriteTag writes it or the next call; an empty path lets every read go to the file again.
void ShareTagReads(TagState& state, const std::string& path);

// A tag field as it goes into a file name: up to its first NUL, spaces trimmed, as UTF-8.
std::string FieldForName(const std::string& field);

// Reads the tag of directory + fileName (directory ends with the separator) into state.tag,
// stores the old tag image, then applies the chosen changes. Never fails.
void ReadTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
             const std::string& directory, TagImage& oldTag);
void ApplyTagChanges(TagState& state, const TagChangeOptions& options);

// The caller's error trap decides what a failed step of WriteTag does next.
enum class TrapAction { Retry, GoOn, SkipFile };
using ErrorTrap = std::function<TrapAction(const platform::Error&)>;

enum class WriteOutcome { Done, SkipFile };

// ReadTag, normalise, clear attributes, write in place or append. newTag receives the
// normalised header and text fields (its genre byte is left as it was).
WriteOutcome WriteTag(TagState& state, const TagChangeOptions& options, const std::string& fileName,
                      const std::string& directory, TagImage& oldTag, TagImage& newTag,
                      const ErrorTrap& trap);

// Undo of a written tag at path. A file that had a tag gets the old image back in place; a
// file to which the tag was appended is cut back to its old length, but only when its last
// 128 bytes are still the tag that was written (newTag), so nothing else is ever cut.
// It clears the file's attributes before writing: without an error they are normal.
platform::Error RestoreTag(const std::string& path, const TagImage& oldTag, const TagImage& newTag);

}  // namespace id3
