#pragma once
// What Undo needs beyond the records of undo.dat, kept beside it in undo.dat.journal so that
// undo.dat keeps its format: for every file, written before the run touches it, where it was
// and where it goes, what tells it again (identity, length, time), its old attributes and
// tag and the tag the run writes; and whether the run has been undone.
//
// A file the journal has an entry for and undo.dat no record of is one the run was stopped
// on (killed, or the log failed): Undo takes what it knows from the entry alone.
#include "id3/modCode.h"
#include "platform/Files.h"

#include <cstdint>
#include <string>

namespace engine {

struct JournalEntry {
    enum Flag : std::uint8_t {
        AttributesChanged = 1,  // by the attribute step, the tag step or a retry
        TagPlanned = 2,         // writtenTag is the tag the run writes (or wrote)
        TagAppended = 4,        // ... at the end of the file, which had none
        OtherVolume = 8,        // the move copies the file to another volume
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
    id3::TagImage oldTag{};
    id3::TagImage writtenTag{};
    // Log forms, as undo.dat holds them.
    std::string oldName;
    std::string sourceDir;
    std::string newFileName;  // in the run's destination
    // The new name itself where the code page cannot hold it (names from ID3v2 tags often
    // hold such characters): undo.dat has its ANSI form, with "?" for what the page lacks.
    std::string exactNewFileName;
    // The new name as the file system has it, for the log form the record or entry holds.
    std::string newNameFor(const std::string& logForm) const;

    // The key that ties an entry to its record: the record's oldName and sourceDir.
    static std::uint64_t keyOf(const std::string& oldName, const std::string& sourceDir);
};

class UndoJournal {
public:
    static std::string pathFor(const std::string& undoLogPath) { return undoLogPath + ".journal"; }

    // Created when missing, never emptied here.
    platform::Error open(const std::string& path);
    void close() { file_.close(); }

    // A header of this build's form: false for a missing, empty or foreign file.
    bool valid();
    // Empties the journal for a new run into the destination (its log form).
    platform::Error begin(const std::string& destinationLog);
    platform::Error markUndone();
    bool undone();
    std::string destination();  // log form, as begin took it
    std::uint32_t entryCount();  // including the places of files that were never touched

    platform::Error write(std::uint32_t number, const JournalEntry& entry);
    platform::Error markPutBack(std::uint32_t number);
    // Drops the entries after the first `count`.
    platform::Error keepEntries(std::uint32_t count);
    // False when there is no entry at that number (the file was not touched).
    bool read(std::uint32_t number, JournalEntry& entry);

private:
    platform::File file_;
};

// Whether the undo log at this path holds a run that Undo can still put back.
bool UndoPending(const std::string& undoLogPath);

}  // namespace engine
