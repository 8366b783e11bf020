#include "engine/UndoRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Field offsets of the record.
constexpr std::size_t kTagChanged = 0;
constexpr std::size_t kOldName = 2;
constexpr std::size_t kOldExt = 257;
constexpr std::size_t kSourceDir = 260;
constexpr std::size_t kOldAttributes = 515;
constexpr std::size_t kOldTag = 517;
constexpr std::size_t kNewFileName = 645;
constexpr std::size_t kNewExtension = 900;
constexpr std::size_t kNewDir = 903;
constexpr std::size_t kNewAttributeValue = 1158;
constexpr std::size_t kNewTag = 1160;
// Each field starts where the one before ends: written field by field, no byte is left out.
static_assert(kOldName == kTagChanged + 2 && kOldExt == kOldName + kNameFieldWidth && kSourceDir == kOldExt + 3 &&
                  kOldAttributes == kSourceDir + kNameFieldWidth && kOldTag == kOldAttributes + 2 &&
                  kNewFileName == kOldTag + id3::kTagSize && kNewExtension == kNewFileName + kNameFieldWidth &&
                  kNewDir == kNewExtension + 3 && kNewAttributeValue == kNewDir + kNameFieldWidth &&
                  kNewTag == kNewAttributeValue + 2 && kNewTag + id3::kTagSize == kUndoRecordSize,
              "the fields fill the record without gaps");

// The field's blanks, then the text over them: a fill of a width known here is a few wide
// stores, where a fill of the padding's length alone would be a loop a word.
void putText(UndoRecord::Bytes& b, std::size_t at, std::size_t width, std::string_view text) {
    std::memset(b.data() + at, ' ', width);
    std::memcpy(b.data() + at, text.data(), std::min(width, text.size()));
}

// Into the string's own room: a record read again and again allocates once.
void getText(const UndoRecord::Bytes& b, std::size_t at, std::size_t width, bool unpadded, std::string& text) {
    const std::string_view padded(reinterpret_cast<const char*>(b.data() + at), width);
    text.assign(padded.data(), unpadded ? UnpaddedLength(padded) : width);
}

void putInt(UndoRecord::Bytes& b, std::size_t at, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    b[at] = static_cast<std::uint8_t>(u & 0xff);
    b[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

std::int16_t getInt(const UndoRecord::Bytes& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

}  // namespace

std::size_t UnpaddedLength(std::string_view text) {
    // Names are short and their fields wide: the padding is passed four words at a time, then
    // a word at a time, each word read whole (what is not a blank stays after the xor).
    constexpr std::uint64_t kBlankWord = 0x2020202020202020ull;
    const char* p = text.data();
    const auto nonBlank = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        return w ^ kBlankWord;
    };
    std::size_t n = text.size();
    if (n == 0 || p[n - 1] != ' ') return n;  // no padding: a run's own names, as the journal's key takes them
    while (n >= 32 && (nonBlank(n - 32) | nonBlank(n - 24) | nonBlank(n - 16) | nonBlank(n - 8)) == 0) n -= 32;
    while (n >= 8 && nonBlank(n - 8) == 0) n -= 8;
    while (n > 0 && p[n - 1] == ' ') --n;
    return n;
}

UndoRecord::Bytes UndoRecord::serialize() const {
    Bytes b;
    serializeInto(b);
    return b;
}

void UndoRecord::serializeInto(Bytes& b, const Texts& t) const {
    // The fields lie without gaps, so each is written whole, the texts with their padding:
    // no whole record of blanks is copied first.
    putInt(b, kTagChanged, tagChanged);
    putText(b, kOldName, kNameFieldWidth, t.oldName);
    putText(b, kOldExt, 3, t.oldExt);
    putText(b, kSourceDir, kNameFieldWidth, t.sourceDir);
    putInt(b, kOldAttributes, oldAttributes);
    std::memcpy(b.data() + kOldTag, oldTag.data(), oldTag.size());
    putText(b, kNewFileName, kNameFieldWidth, t.newFileName);
    putText(b, kNewExtension, 3, t.newExtension);
    putText(b, kNewDir, kNameFieldWidth, t.newDir);
    putInt(b, kNewAttributeValue, newAttributeValue);
    std::memcpy(b.data() + kNewTag, newTag.data(), newTag.size());
}

void UndoRecord::parseInto(const Bytes& b, UndoRecord& r, bool unpadded) {
    r.tagChanged = getInt(b, kTagChanged);
    getText(b, kOldName, kNameFieldWidth, unpadded, r.oldName);
    getText(b, kOldExt, 3, unpadded, r.oldExt);
    getText(b, kSourceDir, kNameFieldWidth, unpadded, r.sourceDir);
    r.oldAttributes = getInt(b, kOldAttributes);
    std::copy(b.begin() + kOldTag, b.begin() + kOldTag + id3::kTagSize, r.oldTag.begin());
    getText(b, kNewFileName, kNameFieldWidth, unpadded, r.newFileName);
    getText(b, kNewExtension, 3, unpadded, r.newExtension);
    getText(b, kNewDir, kNameFieldWidth, unpadded, r.newDir);
    r.newAttributeValue = getInt(b, kNewAttributeValue);
    std::copy(b.begin() + kNewTag, b.begin() + kNewTag + id3::kTagSize, r.newTag.begin());
}

UndoRecord UndoRecord::parse(const Bytes& b) {
    UndoRecord r;
    parseInto(b, r, false);
    return r;
}

}  // namespace engine
