#pragma once
// What Undo needs beyond the records of undo.dat, kept beside it in undo.dat.journal so that
// undo.dat keeps its format: for every file, written before the run touches it, where it was
// and where it goes, what tells it again (identity, length, time, a fingerprint of its
// content), its old attributes and tag and the tag the run writes; and whether the run has
// been undone. After the files' places come notes of other files the run or an undo moved:
// a file set aside from a name the run's file takes, and every name of our own a move goes
// through.
//
// A file the journal has an entry for and undo.dat no record of is one the run was stopped
// on (killed, or the log failed): Undo takes what it knows from the entry alone.
#include "id3/modCode.h"
#include "platform/Files.h"
#include "platform/TemporaryNames.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The names an entry is written with. A run keeps them where it made them (its records and
// its plan): the entry is written from there, not from copies.
struct JournalNames {
    std::string_view oldName, sourceDir, newFileName, exactNewFileName;
};

struct JournalEntry {
    enum Flag : std::uint8_t {
        AttributesChanged = 1,  // by the attribute step, the tag step or a retry
        TagPlanned = 2,         // writtenTag is the tag the run writes (or wrote)
        TagAppended = 4,        // ... at the end of the file, which had none
        OtherVolume = 8,        // the move copies the file to another volume
        // Its old ID3v2 tag region is in undo.dat.id3v2: the run writes a new one.
        ID3v2Planned = 16,
        // The file kept no attribute value beyond its permission bits (no user.DOSATTRIB):
        // Undo removes the one the run gave it.
        AttributesUnstored = 128,
    };
    std::uint8_t flags = 0;
    // Undo has put the file back. Only noted for moves to another volume: elsewhere the file
    // tells it by its identity, but a copy brought back is a new file.
    bool putBack = false;
    std::int16_t oldAttributes = 0;
    platform::FileStatus source;  // before the run touched it
    platform::FileId produced;    // of the copy a move to another volume made, once it is there
    // Of the file's content outside its tag, where identity alone cannot tell it again (a
    // move to another volume, FAT): 0 when none was taken.
    std::uint32_t fingerprint = 0;
    id3::TagImage oldTag{};
    id3::TagImage writtenTag{};
    // Log forms, as undo.dat holds them. An entry read has them; one written may be given
    // them apart (JournalNames).
    std::string oldName;
    std::string sourceDir;
    std::string newFileName;  // in the run's destination
    // The new name itself where the code page cannot hold it (names from ID3v2 tags often
    // hold such characters): undo.dat has its ANSI form, with "?" for what the page lacks.
    std::string exactNewFileName;
    // The new name as the file system has it, for the log form the record or entry holds.
    std::string newNameFor(const std::string& logForm) const;
    // How many bytes at the file's start the run leaves as they were: all but a tag it
    // rewrites in place.
    std::uint64_t untaggedLength() const;

    // As a new entry, keeping the names' buffers: an entry is reused from file to file. A
    // member added above is reset in clear and exchanged in swap too.
    void clear();
    // Members change hands; the names' buffers go with them, uncopied.
    void swap(JournalEntry& other) noexcept;
    static const std::array<std::string JournalEntry::*, 4> kNames;  // clear and swap keep their buffers
    bool operator==(const JournalEntry&) const = default;
    JournalNames names() const { return {oldName, sourceDir, newFileName, exactNewFileName}; }

    // The key that ties an entry to its record: the record's oldName and sourceDir.
    static std::uint64_t keyOf(std::string_view oldName, std::string_view sourceDir);
};

// A file moved out of the way, noted before it moves.
struct JournalNote {
    enum Kind : std::uint8_t {
        // Not a file of the run: it left `from` for `to` so that the run's file could take
        // `from`. Undo puts it back once the run's file has left that name.
        SetAside = 1,
        // A file renamed from `from` to a name of our own, `to`, on its way elsewhere: the
        // next Undo or GO gives it `from` back if it is still there.
        TemporaryName = 2,
        // `to` is a copy of `from` in the making: the next Undo or GO removes what is left.
        TemporaryCopy = 3,
        // As SetAside, to the desktop's trash: `to` is its place there, whose description is
        // written before the move. Undo fetches it back from there.
        Trashed = 4,
        // The file of entry `slot` at `from` is rewritten into `to`, which then takes its
        // place. Noted before `to` is made (`moved` empty), and again once it exists, still
        // empty, with what tells the new file: its identity and the length it will have. Undo
        // takes a file so known for the run's, and the next Undo or GO removes `to` where it
        // is still that file, or empty.
        Rewritten = 5,
    };
    Kind kind = SetAside;
    // Undo gives the file its name back once the run's file has left it.
    bool setsAside() const { return kind == SetAside || kind == Trashed; }
    std::uint32_t slot = 0;      // the entry of the run's file it is for; 0 none
    platform::FileStatus moved;  // what tells the moved file again (not for a copy)
    std::string from, to;        // paths as the file system has them
};

// The state of one entry's place.
enum class EntryState { Absent, Present, Damaged };

class UndoJournal {
public:
    static std::string pathFor(const std::string& undoLogPath) { return undoLogPath + ".journal"; }

    // Created when missing, never emptied here.
    platform::Error open(const std::string& path);
    // Opens an existing journal: 53 when there is none.
    platform::Error openExisting(const std::string& path);
    void close() { file_.close(); }

    // A header of this build's form, whole: false for an empty, cut, changed or foreign one.
    bool valid();
    // Empties the journal for a new run of `files` files into the destination (its log form).
    platform::Error begin(const std::string& destinationLog, std::uint32_t files);
    // The run went through to its end (or was stopped by the user): not cut short.
    platform::Error finish();
    platform::Error markUndone();
    bool undone();
    std::string destination();  // log form, as begin took it
    std::uint32_t entryCount();  // including the places of files that were never touched

    platform::Error write(std::uint32_t number, const JournalEntry& entry) { return write(number, entry, entry.names()); }
    platform::Error write(std::uint32_t number, const JournalEntry& entry, const JournalNames& names);
    // The entries of `count` places from `first` on in one write, each with its names; a null
    // one leaves its place empty.
    platform::Error write(std::uint32_t first, const JournalEntry* const* entries, const JournalNames* names,
                          std::uint32_t count);
    platform::Error markPutBack(std::uint32_t number);
    // The flags of an entry written already, and nothing else of it: one byte.
    platform::Error writeFlags(std::uint32_t number, std::uint8_t flags);
    // Reads the places around it too, in one go: the next ones asked for, up or down, are
    // mostly there already.
    EntryState read(std::uint32_t number, JournalEntry& entry);

    // Notes go after the places of the entries, each whole before the move it announces.
    platform::Error addNote(const JournalNote& note);
    // False when a note cannot be read: the ones before it are in notes.
    bool readNotes(std::vector<JournalNote>& notes);
    // Whether the notes hold a temporary name or a place in the trash, which GO finishes (the
    // header says so, as valid read it).
    bool temporariesNoted() const { return temporariesNoted_; }
    // Notes every name of our own that a move of the file of this entry makes.
    platform::TemporaryNameNote temporaryNames(std::uint32_t slot);
    // One such name, for the file of entry slot.
    platform::Error noteTemporaryName(std::uint32_t slot, const std::string& from, const std::string& temporary,
                                      bool copy);

private:
    platform::File file_;
    std::uint32_t slots_ = 0;      // as the header says; 0 for a journal of an older build
    std::uint64_t notesEnd_ = 0;   // where the next note goes; 0 not yet known
    bool temporariesNoted_ = false;
    std::vector<std::uint8_t> batch_;  // entries encoded for one write, or read in one
    std::uint32_t batchFirst_ = 0, batchCount_ = 0;  // the places batch_ holds as read
    bool readHeader();
    void encode(const JournalEntry& entry, const JournalNames& names, std::uint8_t* b) const;
    const std::uint8_t* readAround(std::uint32_t number, platform::Error& e);
};

// Fingerprint of the first `length` bytes of the file (their start and end): 0 when it cannot
// be read.
std::uint32_t FingerprintOf(const std::string& path, std::uint64_t length);

// Whether the undo log at this path holds a run that Undo can still put back: not undone, or
// with a journal that is damaged (Undo then says so and keeps both).
bool UndoPending(const std::string& undoLogPath);
// ... and whether that run was cut short: GO asks before it drops it.
bool UndoCutShort(const std::string& undoLogPath);

}  // namespace engine
