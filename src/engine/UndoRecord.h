#pragma once
// One 1288-byte record of the undo log per conversion entry of the last run.
// Integers are 16-bit little-endian; texts are fixed-width, space-padded, cut to width.
#include "id3/modCode.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::size_t kUndoRecordSize = 1288;
inline constexpr std::size_t kNameFieldWidth = 255;
// oldAttributes of a file whose attributes the run could not read: undo leaves them alone.
// No attribute value has the top bit.
inline constexpr std::int16_t kAttributesUnknown = -1;

// The length of a text of the log without its blank padding.
std::size_t UnpaddedLength(std::string_view text);

struct UndoRecord {
    std::int16_t tagChanged = 0;
    std::string oldName;
    std::string oldExt;
    std::string sourceDir;
    std::int16_t oldAttributes = 0;
    id3::TagImage oldTag{};
    std::string newFileName;
    std::string newExtension;
    std::string newDir;
    std::int16_t newAttributeValue = 0;
    id3::TagImage newTag{};

    using Bytes = std::array<std::uint8_t, kUndoRecordSize>;
    Bytes serialize() const;
    void serializeInto(Bytes& bytes) const { serializeInto(bytes, texts()); }  // a batch's records are built in place
    // The texts a record is written with: a run reads them where it keeps them.
    struct Texts {
        std::string_view oldName, oldExt, sourceDir, newFileName, newExtension, newDir;
    };
    Texts texts() const { return {oldName, oldExt, sourceDir, newFileName, newExtension, newDir}; }
    // The numbers and tags of this record, with those texts.
    void serializeInto(Bytes& bytes, const Texts& texts) const;
    static UndoRecord parse(const Bytes& bytes);  // text fields come back space-padded
    // Into a record's own strings; unpadded: without the blank padding of the texts.
    static void parseInto(const Bytes& bytes, UndoRecord& record, bool unpadded);
};

}  // namespace engine
