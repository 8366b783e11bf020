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

// Header: magic, state, entry size, destination; then how many files the run has, whether it
// finished, a checksum of the whole header but for the state, the two flags and itself, and
// whether a temporary name was noted (GO reads the notes only then). A journal of an older
// build has zeros from the file count on, and no checksum.
constexpr std::size_t kStateAt = 8, kEntrySizeAt = 12, kDestinationAt = 16, kSlotsAt = 272, kFinishedAt = 276,
                      kChecksumAt = 280, kTemporariesAt = 288;
constexpr std::uint32_t kRunning = 1, kUndone = 2;

// Entry.
constexpr std::size_t kKindAt = 0, kFlagsAt = 1, kOldAttributesAt = 2, kFingerprintAt = 4, kKeyAt = 8,
                      kDeviceAt = 16, kInodeAt = 24, kSizeAt = 32, kModifiedAt = 40, kProducedDeviceAt = 48,
                      kProducedInodeAt = 56, kOldTagAt = 64, kWrittenTagAt = 192, kOldNameAt = 320,
                      kSourceDirAt = 575, kNewFileNameAt = 830, kCreatedAt = 1085, kExactNewFileNameAt = 1096;
constexpr std::uint8_t kBegun = 1, kPutBack = 2;

// Note: a mark no entry starts with, kind, the lengths of both paths, the slot, what tells
// the moved file again, a checksum of it all; then the paths.
constexpr std::uint8_t kNoteMark = 'N';
constexpr std::size_t kNoteKindAt = 1, kNoteFromLengthAt = 2, kNoteToLengthAt = 4, kNoteSlotAt = 8,
                      kNoteDeviceAt = 16, kNoteInodeAt = 24, kNoteSizeAt = 32, kNoteModifiedAt = 40,
                      kNoteCreatedAt = 48, kNoteChecksumAt = 56, kNoteHeaderSize = 64;
constexpr std::size_t kLongestNotePath = 0xffff;

// Where the log keeps every name as it is, an entry ends before the exact name: half the
// bytes a run writes to the journal.
std::size_t entrySize() {
    static const std::size_t size = platform::logKeepsEveryName() ? kExactNewFileNameAt : kLongestEntry;
    return size;
}

// Little-endian integers of a fixed width: on a little-endian machine the bytes as they are.
template <std::size_t Bytes>
void putInt(std::uint8_t* b, std::size_t at, std::uint64_t v) {
    static_assert(Bytes <= sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(b + at, &v, Bytes);
    } else {
        for (std::size_t i = 0; i < Bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
template <std::size_t Bytes>
std::uint64_t getInt(const std::uint8_t* b, std::size_t at) {
    static_assert(Bytes <= sizeof(std::uint64_t));
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, b + at, Bytes);
    } else {
        for (std::size_t i = 0; i < Bytes; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
    }
    return v;
}
template <std::size_t Bytes, std::size_t N>
void putInt(std::array<std::uint8_t, N>& b, std::size_t at, std::uint64_t v) {
    putInt<Bytes>(b.data(), at, v);
}
template <std::size_t Bytes, std::size_t N>
std::uint64_t getInt(const std::array<std::uint8_t, N>& b, std::size_t at) {
    return getInt<Bytes>(b.data(), at);
}
// The field's blanks, then the text over them (a fill of a known width is a few wide stores).
void putText(std::uint8_t* b, std::size_t at, std::string_view text, std::size_t width = kNameWidth) {
    std::memset(b + at, ' ', width);
    std::memcpy(b + at, text.data(), std::min(width, text.size()));
}
// Into the string's own room, without the padding.
void getText(const std::uint8_t* b, std::size_t at, std::string& text, std::size_t width = kNameWidth) {
    const std::string_view padded(reinterpret_cast<const char*>(b + at), width);
    text.assign(padded.data(), UnpaddedLength(padded));
}

// FNV-1a, 64 bits.
constexpr std::uint64_t kFnvStart = 14695981039346656037ull;
std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size) {
    constexpr std::uint64_t kPrime = 1099511628211ull;
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    // Byte after byte as ever, four to a turn: the loop costs less than the bytes.
    for (; i + 4 <= size; i += 4) {
        h = (h ^ p[i]) * kPrime;
        h = (h ^ p[i + 1]) * kPrime;
        h = (h ^ p[i + 2]) * kPrime;
        h = (h ^ p[i + 3]) * kPrime;
    }
    for (; i < size; ++i) h = (h ^ p[i]) * kPrime;
    return h;
}

// Never 0, which marks a header of an older build.
std::uint64_t headerChecksum(std::array<std::uint8_t, kHeaderSize> h) {
    putInt<4>(h, kStateAt, 0);
    putInt<4>(h, kFinishedAt, 0);
    putInt<8>(h, kChecksumAt, 0);
    putInt<4>(h, kTemporariesAt, 0);
    const std::uint64_t sum = fnv(kFnvStart, h.data(), h.size());
    return sum == 0 ? 1 : sum;
}

struct Header {
    bool sound = false;
    std::uint32_t state = 0, slots = 0, finished = 0, temporaries = 0;
};

Header parseHeader(const std::array<std::uint8_t, kHeaderSize>& h) {
    Header r;
    r.state = static_cast<std::uint32_t>(getInt<4>(h, kStateAt));
    r.slots = static_cast<std::uint32_t>(getInt<4>(h, kSlotsAt));
    r.finished = static_cast<std::uint32_t>(getInt<4>(h, kFinishedAt));
    r.temporaries = static_cast<std::uint32_t>(getInt<4>(h, kTemporariesAt));
    const std::uint64_t checksum = getInt<8>(h, kChecksumAt);
    const bool whole = checksum != 0 ? checksum == headerChecksum(h)
                                     : std::all_of(h.begin() + kSlotsAt, h.end(), [](std::uint8_t b) { return b == 0; });
    r.sound = std::memcmp(h.data(), kMagic, 8) == 0 && getInt<4>(h, kEntrySizeAt) == entrySize() && whole &&
              (r.state == kRunning || r.state == kUndone) && r.finished <= 1 && r.temporaries <= 1;
    return r;
}

Header headerOf(platform::File& file) {
    std::array<std::uint8_t, kHeaderSize> h{};
    if (!file.isOpen() || file.readAt(0, h.data(), h.size())) return {};
    return parseHeader(h);
}

std::uint64_t offsetOf(std::uint32_t number) { return kHeaderSize + std::uint64_t{number - 1} * entrySize(); }

void putStatus(std::uint8_t* b, std::size_t deviceAt, std::size_t inodeAt, std::size_t sizeAt, std::size_t modifiedAt,
               std::size_t createdAt, const platform::FileStatus& st) {
    putInt<8>(b, deviceAt, st.id.device);
    putInt<8>(b, inodeAt, st.id.inode);
    putInt<8>(b, sizeAt, st.size);
    putInt<8>(b, modifiedAt, static_cast<std::uint64_t>(st.modified));
    putInt<8>(b, createdAt, static_cast<std::uint64_t>(st.created));
}
platform::FileStatus getStatus(const std::uint8_t* b, std::size_t deviceAt, std::size_t inodeAt, std::size_t sizeAt,
                               std::size_t modifiedAt, std::size_t createdAt) {
    platform::FileStatus st;
    st.id.device = getInt<8>(b, deviceAt);
    st.id.inode = getInt<8>(b, inodeAt);
    st.size = getInt<8>(b, sizeAt);
    st.modified = static_cast<std::int64_t>(getInt<8>(b, modifiedAt));
    st.created = static_cast<std::int64_t>(getInt<8>(b, createdAt));
    return st;
}

std::uint64_t noteChecksum(const std::uint8_t* head, const std::string& from, const std::string& to) {
    std::uint64_t h = fnv(kFnvStart, head, kNoteChecksumAt);
    h = fnv(h, from.data(), from.size());
    return fnv(h, to.data(), to.size());
}

}  // namespace

std::uint64_t JournalEntry::keyOf(std::string_view oldName, std::string_view sourceDir) {
    // FNV-1a over both texts without their padding.
    std::uint64_t h = kFnvStart;
    auto add = [&](std::string_view s) {
        h = fnv(h, s.data(), UnpaddedLength(s));
        h = (h ^ 0xff) * 1099511628211ull;
    };
    add(oldName);
    add(sourceDir);
    return h;
}

const std::array<std::string JournalEntry::*, 4> JournalEntry::kNames = {
    &JournalEntry::oldName, &JournalEntry::sourceDir, &JournalEntry::newFileName, &JournalEntry::exactNewFileName};

std::string JournalEntry::newNameFor(const std::string& logForm) const {
    const std::size_t length = UnpaddedLength(logForm);
    // Only the name this entry planned has an exact form; a record may say otherwise (a name
    // the file was left under).
    if (!exactNewFileName.empty() && std::string_view(logForm).substr(0, length) == newFileName)
        return exactNewFileName;
    return platform::fileNameFromLog(length == logForm.size() ? logForm : logForm.substr(0, length));
}

void JournalEntry::clear() {
    flags = 0;
    putBack = false;
    oldAttributes = 0;
    source = {};
    produced = {};
    fingerprint = 0;
    oldTag = {};  // a fill of a known size: a few wide stores, not a call
    writtenTag = {};
    for (std::string JournalEntry::*name : kNames) (this->*name).clear();
}

void JournalEntry::swap(JournalEntry& other) noexcept {
    std::swap(flags, other.flags);
    std::swap(putBack, other.putBack);
    std::swap(oldAttributes, other.oldAttributes);
    std::swap(source, other.source);
    std::swap(produced, other.produced);
    std::swap(fingerprint, other.fingerprint);
    // Whole copies: array::swap goes byte by byte.
    for (id3::TagImage JournalEntry::*tag : {&JournalEntry::oldTag, &JournalEntry::writtenTag}) {
        const id3::TagImage kept = this->*tag;
        this->*tag = other.*tag;
        other.*tag = kept;
    }
    for (std::string JournalEntry::*name : kNames) (this->*name).swap(other.*name);
}

std::uint64_t JournalEntry::untaggedLength() const {
    const bool inPlace = (flags & TagPlanned) && !(flags & TagAppended);
    return inPlace && source.size >= id3::kTagSize ? source.size - id3::kTagSize : source.size;
}

Error UndoJournal::open(const std::string& path) {
    Error e = openExisting(path);
    if (e.number == platform::ErrFileNotFound) e = file_.open(path, platform::File::Mode::CreateOrEmpty);
    return e;
}

Error UndoJournal::openExisting(const std::string& path) {
    slots_ = 0;
    notesEnd_ = 0;
    temporariesNoted_ = false;
    batchCount_ = 0;
    return file_.open(path, platform::File::Mode::ReadWrite);
}

bool UndoJournal::readHeader() {
    const Header h = headerOf(file_);
    slots_ = h.sound ? h.slots : 0;
    temporariesNoted_ = h.sound && h.temporaries == 1;
    return h.sound;
}

bool UndoJournal::valid() { return readHeader(); }

Error UndoJournal::begin(const std::string& destinationLog, std::uint32_t files) {
    std::array<std::uint8_t, kHeaderSize> h{};
    std::memcpy(h.data(), kMagic, 8);
    putInt<4>(h, kStateAt, kRunning);
    putInt<4>(h, kEntrySizeAt, entrySize());
    putText(h.data(), kDestinationAt, destinationLog);
    putInt<4>(h, kSlotsAt, files);
    putInt<8>(h, kChecksumAt, headerChecksum(h));
    slots_ = files;
    notesEnd_ = offsetOf(files + 1);
    temporariesNoted_ = false;
    batchCount_ = 0;
    // Every place is there before the header says so: a journal shorter than that was cut.
    if (Error e = file_.truncate(0)) return e;
    if (Error e = file_.truncate(notesEnd_)) return e;
    return file_.writeAt(0, h.data(), h.size());
}

Error UndoJournal::finish() {
    std::array<std::uint8_t, 4> finished{};
    putInt<4>(finished, 0, 1);
    return file_.writeAt(kFinishedAt, finished.data(), finished.size());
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
    std::string destination;
    getText(h.data(), kDestinationAt, destination);
    return destination;
}

std::uint32_t UndoJournal::entryCount() {
    if (slots_ > 0) return slots_;
    std::uint64_t length = 0;
    if (file_.length(length) || length < kHeaderSize) return 0;
    return static_cast<std::uint32_t>((length - kHeaderSize) / entrySize());
}

// Each field is written whole, the texts with their padding, and the one gap zeroed: no blank
// entry is copied first only to be written over. Nothing past the entry is written.
static_assert(kFlagsAt == kKindAt + 1 && kOldAttributesAt == kFlagsAt + 1 && kFingerprintAt == kOldAttributesAt + 2 &&
                  kKeyAt == kFingerprintAt + 4 && kDeviceAt == kKeyAt + 8 && kInodeAt == kDeviceAt + 8 &&
                  kSizeAt == kInodeAt + 8 && kModifiedAt == kSizeAt + 8 && kProducedDeviceAt == kModifiedAt + 8 &&
                  kProducedInodeAt == kProducedDeviceAt + 8 && kOldTagAt == kProducedInodeAt + 8 &&
                  kWrittenTagAt == kOldTagAt + id3::kTagSize && kOldNameAt == kWrittenTagAt + id3::kTagSize &&
                  kSourceDirAt == kOldNameAt + kNameWidth && kNewFileNameAt == kSourceDirAt + kNameWidth &&
                  kCreatedAt == kNewFileNameAt + kNameWidth && kLongestEntry == kExactNewFileNameAt + kExactNameWidth,
              "only the gap before the exact name lies between the fields");
void UndoJournal::encode(const JournalEntry& entry, const JournalNames& names, std::uint8_t* b) const {
    b[kKindAt] = entry.putBack ? kPutBack : kBegun;
    b[kFlagsAt] = entry.flags;
    putInt<2>(b, kOldAttributesAt, static_cast<std::uint16_t>(entry.oldAttributes));
    putInt<4>(b, kFingerprintAt, entry.fingerprint);
    putInt<8>(b, kKeyAt, JournalEntry::keyOf(names.oldName, names.sourceDir));
    putStatus(b, kDeviceAt, kInodeAt, kSizeAt, kModifiedAt, kCreatedAt, entry.source);
    putInt<8>(b, kProducedDeviceAt, entry.produced.device);
    putInt<8>(b, kProducedInodeAt, entry.produced.inode);
    std::memcpy(b + kOldTagAt, entry.oldTag.data(), entry.oldTag.size());
    std::memcpy(b + kWrittenTagAt, entry.writtenTag.data(), entry.writtenTag.size());
    putText(b, kOldNameAt, names.oldName);
    putText(b, kSourceDirAt, names.sourceDir);
    putText(b, kNewFileNameAt, names.newFileName);
    std::memset(b + kCreatedAt + 8, 0, kExactNewFileNameAt - (kCreatedAt + 8));
    if (entrySize() > kExactNewFileNameAt) putText(b, kExactNewFileNameAt, names.exactNewFileName, kExactNameWidth);
}

Error UndoJournal::write(std::uint32_t number, const JournalEntry& entry, const JournalNames& names) {
    const JournalEntry* one = &entry;
    return write(number, &one, &names, 1);
}

Error UndoJournal::write(std::uint32_t first, const JournalEntry* const* entries, const JournalNames* names,
                         std::uint32_t count) {
    batchCount_ = 0;  // what was read may be changed now
    const std::size_t size = entrySize();
    batch_.resize(std::size_t{count} * size);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* b = batch_.data() + std::size_t{i} * size;
        if (entries[i]) encode(*entries[i], names[i], b);
        else std::memset(b, 0, size);  // as begin left it
    }
    return file_.writeAt(offsetOf(first), batch_.data(), batch_.size());
}

Error UndoJournal::markPutBack(std::uint32_t number) {
    batchCount_ = 0;
    const std::uint8_t kind = kPutBack;
    return file_.writeAt(offsetOf(number) + kKindAt, &kind, 1);
}

Error UndoJournal::writeFlags(std::uint32_t number, std::uint8_t flags) {
    batchCount_ = 0;
    return file_.writeAt(offsetOf(number) + kFlagsAt, &flags, 1);
}

// The aligned block of places the entry is in, read whole where it can be; else the entry
// alone. Null when it cannot be read (e says why).
const std::uint8_t* UndoJournal::readAround(std::uint32_t number, Error& e) {
    constexpr std::uint32_t kBlock = 64;
    const std::size_t size = entrySize();
    if (batchCount_ == 0 || number < batchFirst_ || number >= batchFirst_ + batchCount_) {
        batchFirst_ = (number - 1) / kBlock * kBlock + 1;
        batchCount_ = slots_ > 0 ? std::min(kBlock, slots_ - batchFirst_ + 1) : 0;
        batch_.resize(std::size_t{kBlock} * size);
        if (batchCount_ == 0 || file_.readAt(offsetOf(batchFirst_), batch_.data(), std::size_t{batchCount_} * size)) {
            batchFirst_ = number;
            batchCount_ = 0;
            if ((e = file_.readAt(offsetOf(number), batch_.data(), size))) return nullptr;
            return batch_.data();
        }
    }
    return batch_.data() + std::size_t{number - batchFirst_} * size;
}

EntryState UndoJournal::read(std::uint32_t number, JournalEntry& entry) {
    if (number == 0 || (slots_ > 0 && number > slots_)) return EntryState::Absent;
    Error e;
    const std::uint8_t* b = readAround(number, e);  // the entry's size, or nothing
    if (!b) {
        // Past the end of an older build's journal: the file was not touched. Every place of
        // this build's is there from the start.
        return e.number == platform::ErrInputPastEnd && slots_ == 0 ? EntryState::Absent : EntryState::Damaged;
    }
    if (b[kKindAt] == 0 && getInt<8>(b, kKeyAt) == 0) return EntryState::Absent;
    if (b[kKindAt] != kBegun && b[kKindAt] != kPutBack) return EntryState::Damaged;
    entry.putBack = b[kKindAt] == kPutBack;
    entry.flags = b[kFlagsAt];
    entry.oldAttributes = static_cast<std::int16_t>(getInt<2>(b, kOldAttributesAt));
    entry.fingerprint = static_cast<std::uint32_t>(getInt<4>(b, kFingerprintAt));
    entry.source = getStatus(b, kDeviceAt, kInodeAt, kSizeAt, kModifiedAt, kCreatedAt);
    entry.produced.device = getInt<8>(b, kProducedDeviceAt);
    entry.produced.inode = getInt<8>(b, kProducedInodeAt);
    std::copy(b + kOldTagAt, b + kOldTagAt + id3::kTagSize, entry.oldTag.begin());
    std::copy(b + kWrittenTagAt, b + kWrittenTagAt + id3::kTagSize, entry.writtenTag.begin());
    getText(b, kOldNameAt, entry.oldName);
    getText(b, kSourceDirAt, entry.sourceDir);
    getText(b, kNewFileNameAt, entry.newFileName);
    if (entrySize() > kExactNewFileNameAt) getText(b, kExactNewFileNameAt, entry.exactNewFileName, kExactNameWidth);
    // A torn or foreign entry does not pass for one.
    return getInt<8>(b, kKeyAt) == JournalEntry::keyOf(entry.oldName, entry.sourceDir) ? EntryState::Present
                                                                                      : EntryState::Damaged;
}

Error UndoJournal::addNote(const JournalNote& note) {
    if (note.from.size() > kLongestNotePath || note.to.size() > kLongestNotePath)
        return platform::makeError(platform::ErrBadFileName, note.to);
    if (notesEnd_ == 0) {
        std::vector<JournalNote> ignored;
        readNotes(ignored);
    }
    if (note.kind != JournalNote::SetAside && !temporariesNoted_) {
        std::array<std::uint8_t, 4> noted{};
        putInt<4>(noted, 0, 1);
        if (Error e = file_.writeAt(kTemporariesAt, noted.data(), noted.size())) return e;
        temporariesNoted_ = true;
    }
    std::vector<std::uint8_t> b(kNoteHeaderSize + note.from.size() + note.to.size(), 0);
    b[0] = kNoteMark;
    b[kNoteKindAt] = note.kind;
    putInt<2>(b.data(), kNoteFromLengthAt, note.from.size());
    putInt<2>(b.data(), kNoteToLengthAt, note.to.size());
    putInt<4>(b.data(), kNoteSlotAt, note.slot);
    putStatus(b.data(), kNoteDeviceAt, kNoteInodeAt, kNoteSizeAt, kNoteModifiedAt, kNoteCreatedAt, note.moved);
    putInt<8>(b.data(), kNoteChecksumAt, noteChecksum(b.data(), note.from, note.to));
    std::memcpy(b.data() + kNoteHeaderSize, note.from.data(), note.from.size());
    std::memcpy(b.data() + kNoteHeaderSize + note.from.size(), note.to.data(), note.to.size());
    if (Error e = file_.writeAt(notesEnd_, b.data(), b.size())) return e;
    notesEnd_ += b.size();
    return {};
}

bool UndoJournal::readNotes(std::vector<JournalNote>& notes) {
    notes.clear();
    const std::uint64_t start = offsetOf(entryCount() + 1);
    std::uint64_t length = 0;
    if (file_.length(length)) return false;
    // A new note never goes over one that cannot be read, nor over the places of entries.
    notesEnd_ = std::max(start, length);
    if (length <= start) return true;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(length - start));  // all of them in one read
    if (file_.readAt(start, b.data(), b.size())) return false;
    std::size_t at = 0;
    while (at < b.size()) {
        const std::uint8_t* head = b.data() + at;
        if (b.size() - at < kNoteHeaderSize || head[0] != kNoteMark) return false;
        const std::size_t fromLength = getInt<2>(head, kNoteFromLengthAt), toLength = getInt<2>(head, kNoteToLengthAt);
        if (b.size() - at - kNoteHeaderSize < fromLength + toLength) return false;
        JournalNote note;
        note.kind = static_cast<JournalNote::Kind>(head[kNoteKindAt]);
        note.slot = static_cast<std::uint32_t>(getInt<4>(head, kNoteSlotAt));
        note.moved = getStatus(head, kNoteDeviceAt, kNoteInodeAt, kNoteSizeAt, kNoteModifiedAt, kNoteCreatedAt);
        const char* paths = reinterpret_cast<const char*>(head + kNoteHeaderSize);
        note.from.assign(paths, fromLength);
        note.to.assign(paths + fromLength, toLength);
        if (getInt<8>(head, kNoteChecksumAt) != noteChecksum(head, note.from, note.to) ||
            note.kind < JournalNote::SetAside || note.kind > JournalNote::Rewritten)
            return false;
        notes.push_back(std::move(note));
        at += kNoteHeaderSize + fromLength + toLength;
    }
    notesEnd_ = start + at;
    return true;
}

platform::TemporaryNameNote UndoJournal::temporaryNames(std::uint32_t slot) {
    return [this, slot](const std::string& from, const std::string& temporary, bool copy) {
        return noteTemporaryName(slot, from, temporary, copy);
    };
}

Error UndoJournal::noteTemporaryName(std::uint32_t slot, const std::string& from, const std::string& temporary,
                                     bool copy) {
    JournalNote note;
    note.kind = copy ? JournalNote::TemporaryCopy : JournalNote::TemporaryName;
    note.slot = slot;
    note.from = from;
    note.to = temporary;
    if (!copy) platform::fileStatus(from, note.moved);
    return addNote(note);
}

std::uint32_t FingerprintOf(const std::string& path, std::uint64_t length) {
    constexpr std::size_t kPiece = 1 << 16;
    platform::File file;
    if (file.open(path, platform::File::Mode::Read)) return 0;
    std::vector<std::uint8_t> piece(kPiece);
    std::uint64_t h = fnv(kFnvStart, &length, sizeof length);
    // The start, and the end where the file is longer: where files of one length differ.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(length, kPiece));
    if (first > 0 && file.readAt(0, piece.data(), first)) return 0;
    h = fnv(h, piece.data(), first);
    if (length > kPiece) {
        const std::size_t last = static_cast<std::size_t>(std::min<std::uint64_t>(length - kPiece, kPiece));
        if (file.readAt(length - last, piece.data(), last)) return 0;
        h = fnv(h, piece.data(), last);
    }
    const auto print = static_cast<std::uint32_t>(h ^ (h >> 32));
    return print == 0 ? 1 : print;
}

namespace {
// What a new start of the program learns of the last run.
struct LastRun {
    bool pending = false, cutShort = false;
};
LastRun lastRunOf(const std::string& undoLogPath) {
    platform::File file;
    if (file.open(UndoJournal::pathFor(undoLogPath), platform::File::Mode::Read)) return {};
    const Header h = headerOf(file);
    if (!h.sound) {
        // Damaged: Undo says so, and keeps both for another try.
        std::uint64_t records = 0;
        return {!platform::fileLength(undoLogPath, records) && records > 0, false};
    }
    std::uint64_t length = 0;
    const bool pending = h.state == kRunning && !file.length(length) && length > kHeaderSize;
    return {pending, pending && h.slots > 0 && h.finished == 0};
}
}  // namespace

bool UndoPending(const std::string& undoLogPath) { return lastRunOf(undoLogPath).pending; }
bool UndoCutShort(const std::string& undoLogPath) { return lastRunOf(undoLogPath).cutShort; }

}  // namespace engine
