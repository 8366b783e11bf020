#pragma once
// The ID3v2 tag regions of the last run, beside undo.dat in undo.dat.id3v2, so that undo.dat and
// the journal keep their formats: for every file whose ID3v2 tag the run writes, noted before
// the file is touched, the region it had and the one the run writes. Undo writes the old one
// back only over the one the run wrote.
#include "platform/Error.h"
#include "platform/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ID3v2UndoEntry {
    std::uint32_t number = 0;  // of the file's record
    std::uint64_t key = 0;     // JournalEntry::keyOf its old name and directory
    std::vector<std::uint8_t> oldRegion;
    std::vector<std::uint8_t> image;
    std::string temporary;  // the name a rewrite makes the new file under; empty in place
    std::uint64_t at = 0;   // where its bytes are in the store
    // Loaded for a write in place: oldRegion and image hold only the bytes from spanAt on
    // where the two differ, all that Undo checks and writes back.
    bool spanOnly = false;
    std::uint32_t spanAt = 0;
};

class ID3v2UndoStore {
public:
    static std::string pathFor(const std::string& undoLogPath) { return undoLogPath + ".id3v2"; }

    // Empties the store for a new run and keeps it open for its entries.
    platform::Error begin(const std::string& path);
    // The entry of the file of record `number` (`key` JournalEntry::keyOf its old name and
    // directory): the region it has, the one the run writes and, for a rewrite, the name of the
    // new file. Appended whole before the file is touched. A run killed while appending leaves
    // a cut entry, which reading drops: its file was not touched yet.
    platform::Error add(std::uint32_t number, std::uint64_t key, const std::vector<std::uint8_t>& oldRegion,
                        const std::vector<std::uint8_t>& image, const std::string& temporary);
    void close() { file_.close(); }

    // Undo: the store at path, for reading. Every whole entry, without its bytes (a run's
    // regions together may be far larger than memory); none when it is missing or foreign.
    std::vector<ID3v2UndoEntry> index(const std::string& path);
    // The bytes of an entry of the index: of a write in place only the span that differs.
    platform::Error load(ID3v2UndoEntry& entry);
    // An entry's bytes are done with: their buffers serve the next load.
    void release(ID3v2UndoEntry& entry);

private:
    platform::File file_;
    std::vector<std::uint8_t> entryBytes_;  // the entry add writes
    std::vector<std::uint8_t> spareOld_, spareImage_;  // buffers a released entry gave back
};

}  // namespace engine
