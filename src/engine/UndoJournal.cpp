#include "engine/UndoJournal.h"

#include "engine/UndoRecord.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace engine {
namespace {

using platform::Error;

constexpr char kMagic[8] = {'B', 'M', 'X', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kLongestEntry = 2120;
constexpr std::size_t kNameWidth = 255;
// UTF-8 of up to 246 characters and an extension, each up to four bytes.
constexpr std::size_t kExactNameWidth = 1024;

// Header: magic, state, entry size, destination.
constexpr std::size_t kStateAt = 8, kEntrySizeAt = 12, kDestinationAt = 16;
constexpr std::uint32_t kRunning = 1, kUndone = 2;

// Entry.
constexpr std::size_t kKindAt = 0, kFlagsAt = 1, kOldAttributesAt = 2, kKeyAt = 8, kDeviceAt = 16, kInodeAt = 24,
                      kSizeAt = 32, kModifiedAt = 40, kProducedDeviceAt = 48, kProducedInodeAt = 56, kOldTagAt = 64,
                      kWrittenTagAt = 192, kOldNameAt = 320, kSourceDirAt = 575, kNewFileNameAt = 830,
                      kCreatedAt = 1085, kExactNewFileNameAt = 1096;
constexpr std::uint8_t kBegun = 1, kPutBack = 2;

// Where the log keeps every name as it is, an entry ends before the exact name: half the
// bytes a run writes to the journal.
std::size_t entrySize() {
    static const std::size_t size = platform::logKeepsEveryName() ? kExactNewFileNameAt : kLongestEntry;
    return size;
}

// Little-endian integers of a fixed width: on a little-endian machine the bytes as they are.
template <std::size_t Bytes, std::size_t N>
void putInt(std::array<std::uint8_t, N>& b, std::size_t at, std::uint64_t v) {
    static_assert(Bytes <= sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b.data() + at, &v, Bytes);
    } else {
        for (std::size_t i = 0; i < Bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
template <std::size_t Bytes, std::size_t N>
std::uint64_t getInt(const std::array<std::uint8_t, N>& b, std::size_t at) {
    static_assert(Bytes <= sizeof(std::uint64_t));
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, b.data() + at, Bytes);
    } else {
        for (std::size_t i = 0; i < Bytes; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
    }
    return v;
}
template <std::size_t N>
void putText(std::array<std::uint8_t, N>& b, std::size_t at, const std::string& text,
             std::size_t width = kNameWidth) {
    const std::size_t n = std::min(width, text.size());
    std::memcpy(b.data() + at, text.data(), n);
    std::memset(b.data() + at + n, ' ', width - n);
}
template <std::size_t N>
std::string getText(const std::array<std::uint8_t, N>& b, std::size_t at, std::size_t width = kNameWidth) {
    const std::string_view padded(reinterpret_cast<const char*>(b.data() + at), width);
    return std::string(padded.substr(0, UnpaddedLength(padded)));
}

std::uint64_t offsetOf(std::uint32_t number) { return kHeaderSize + std::uint64_t{number - 1} * entrySize(); }

}  // namespace

std::uint64_t JournalEntry::keyOf(const std::string& oldName, const std::string& sourceDir) {
    // FNV-1a over both texts without their padding.
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&](const std::string& s) {
        const std::size_t end = UnpaddedLength(s);
        for (std::size_t i = 0; i < end; ++i) h = (h ^ static_cast<std::uint8_t>(s[i])) * 1099511628211ull;
        h = (h ^ 0xff) * 1099511628211ull;
    };
    add(oldName);
    add(sourceDir);
    return h;
}

std::string JournalEntry::newNameFor(const std::string& logForm) const {
    const std::size_t length = UnpaddedLength(logForm);
    // Only the name this entry planned has an exact form; a record may say otherwise (a name
    // the file was left under).
    if (!exactNewFileName.empty() && std::string_view(logForm).substr(0, length) == newFileName)
        return exactNewFileName;
    return platform::fileNameFromLog(length == logForm.size() ? logForm : logForm.substr(0, length));
}

Error UndoJournal::open(const std::string& path) {
    Error e = file_.open(path, platform::File::Mode::ReadWrite);
    if (e.number == platform::ErrFileNotFound) e = file_.open(path, platform::File::Mode::CreateOrEmpty);
    return e;
}

bool UndoJournal::valid() {
    std::array<std::uint8_t, kHeaderSize> h{};
    return file_.isOpen() && !file_.readAt(0, h.data(), h.size()) && std::memcmp(h.data(), kMagic, 8) == 0 &&
           getInt<4>(h, kEntrySizeAt) == entrySize();
}

Error UndoJournal::begin(const std::string& destinationLog) {
    std::array<std::uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), kMagic, 8);
    putInt<4>(h, kStateAt, kRunning);
    putInt<4>(h, kEntrySizeAt, entrySize());
    putText(h, kDestinationAt, destinationLog);
    if (Error e = file_.truncate(0)) return e;
    return file_.writeAt(0, h.data(), h.size());
}

Error UndoJournal::markUndone() {
    std::array<std::uint8_t, 4> state{};
    putInt<4>(state, 0, kUndone);
    return file_.writeAt(kStateAt, state.data(), state.size());
}

bool UndoJournal::undone() {
    std::array<std::uint8_t, 4> state{};
    return file_.readAt(kStateAt, state.data(), state.size()) || getInt<4>(state, 0) == kUndone;
}

std::string UndoJournal::destination() {
    std::array<std::uint8_t, kHeaderSize> h{};
    if (file_.readAt(0, h.data(), h.size())) return {};
    return getText(h, kDestinationAt);
}

std::uint32_t UndoJournal::entryCount() {
    std::uint64_t length = 0;
    if (file_.length(length) || length < kHeaderSize) return 0;
    return static_cast<std::uint32_t>((length - kHeaderSize) / entrySize());
}

Error UndoJournal::write(std::uint32_t number, const JournalEntry& entry) {
    std::array<std::uint8_t, kLongestEntry> b;
    std::memset(b.data(), 0, entrySize());  // the gaps between the fields; nothing past the entry is written
    b[kKindAt] = entry.putBack ? kPutBack : kBegun;
    b[kFlagsAt] = entry.flags;
    putInt<2>(b, kOldAttributesAt, static_cast<std::uint16_t>(entry.oldAttributes));
    putInt<8>(b, kKeyAt, JournalEntry::keyOf(entry.oldName, entry.sourceDir));
    putInt<8>(b, kDeviceAt, entry.source.id.device);
    putInt<8>(b, kInodeAt, entry.source.id.inode);
    putInt<8>(b, kSizeAt, entry.source.size);
    putInt<8>(b, kModifiedAt, static_cast<std::uint64_t>(entry.source.modified));
    putInt<8>(b, kCreatedAt, static_cast<std::uint64_t>(entry.source.created));
    putInt<8>(b, kProducedDeviceAt, entry.produced.device);
    putInt<8>(b, kProducedInodeAt, entry.produced.inode);
    std::copy(entry.oldTag.begin(), entry.oldTag.end(), b.begin() + kOldTagAt);
    std::copy(entry.writtenTag.begin(), entry.writtenTag.end(), b.begin() + kWrittenTagAt);
    putText(b, kOldNameAt, entry.oldName);
    putText(b, kSourceDirAt, entry.sourceDir);
    putText(b, kNewFileNameAt, entry.newFileName);
    if (entrySize() > kExactNewFileNameAt) putText(b, kExactNewFileNameAt, entry.exactNewFileName, kExactNameWidth);
    return file_.writeAt(offsetOf(number), b.data(), entrySize());
}

Error UndoJournal::markPutBack(std::uint32_t number) {
    const std::uint8_t kind = kPutBack;
    return file_.writeAt(offsetOf(number) + kKindAt, &kind, 1);
}

Error UndoJournal::keepEntries(std::uint32_t count) {
    if (count >= entryCount()) return {};
    return file_.truncate(kHeaderSize + std::uint64_t{count} * entrySize());
}

bool UndoJournal::read(std::uint32_t number, JournalEntry& entry) {
    std::array<std::uint8_t, kLongestEntry> b;  // filled up to the entry's size, or the read fails
    if (number == 0 || file_.readAt(offsetOf(number), b.data(), entrySize()) ||
        (b[kKindAt] != kBegun && b[kKindAt] != kPutBack))
        return false;
    entry.putBack = b[kKindAt] == kPutBack;
    entry.flags = b[kFlagsAt];
    entry.oldAttributes = static_cast<std::int16_t>(getInt<2>(b, kOldAttributesAt));
    entry.source.id.device = getInt<8>(b, kDeviceAt);
    entry.source.id.inode = getInt<8>(b, kInodeAt);
    entry.source.size = getInt<8>(b, kSizeAt);
    entry.source.modified = static_cast<std::int64_t>(getInt<8>(b, kModifiedAt));
    entry.source.created = static_cast<std::int64_t>(getInt<8>(b, kCreatedAt));
    entry.produced.device = getInt<8>(b, kProducedDeviceAt);
    entry.produced.inode = getInt<8>(b, kProducedInodeAt);
    std::copy(b.begin() + kOldTagAt, b.begin() + kOldTagAt + id3::kTagSize, entry.oldTag.begin());
    std::copy(b.begin() + kWrittenTagAt, b.begin() + kWrittenTagAt + id3::kTagSize, entry.writtenTag.begin());
    entry.oldName = getText(b, kOldNameAt);
    entry.sourceDir = getText(b, kSourceDirAt);
    entry.newFileName = getText(b, kNewFileNameAt);
    if (entrySize() > kExactNewFileNameAt) entry.exactNewFileName = getText(b, kExactNewFileNameAt, kExactNameWidth);
    // A torn or foreign entry does not pass for one.
    return getInt<8>(b, kKeyAt) == JournalEntry::keyOf(entry.oldName, entry.sourceDir);
}

bool UndoPending(const std::string& undoLogPath) {
    platform::File file;
    if (file.open(UndoJournal::pathFor(undoLogPath), platform::File::Mode::Read)) return false;
    std::array<std::uint8_t, kHeaderSize> h{};
    std::uint64_t length = 0;
    return !file.readAt(0, h.data(), h.size()) && std::memcmp(h.data(), kMagic, 8) == 0 &&
           getInt<4>(h, kEntrySizeAt) == entrySize() && getInt<4>(h, kStateAt) == kRunning && !file.length(length) &&
           length > kHeaderSize;
}

}  // namespace engine
