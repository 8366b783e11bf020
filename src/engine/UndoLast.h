#pragma once
// Undo last: every file of the last run back under its old name and directory, with its old
// attributes and tag. Each file is checked before it is touched: it must be the file the run
// produced (same identity), and its last 128 bytes the tag the run wrote; anything else keeps
// every byte and is reported. Undo may be run again after it was stopped and ends exact; once
// it has gone through, a second one changes nothing.
#include "engine/UndoJournal.h"
#include "engine/UserInterface.h"
#include "platform/RecordFile.h"

#include <string>
#include <vector>

namespace engine {

struct UndoOutcome {
    std::vector<std::string> problems;  // one line per file that could not be put back
    std::uint32_t total = 0;            // files of the run
    std::uint32_t left = 0;             // not reached when cancelled
    std::uint32_t putBack = 0;          // back under their old names
    bool keptRest = false;              // ... and the log still holds them for the next Undo
    bool again = false;                 // a file was left under a temporary name: Undo stays due
};

// The caller holds the log's lock. ui hears of every file and may cancel between files.
UndoOutcome UndoLastRun(const std::string& undoLogPath, UserInterface& ui);

// Removes the temporary copy that a move to another volume, killed midway, left for the file
// the run stopped on: only a copy of that file, never another.
void RemoveMoveLeftovers(platform::RecordFile& log, UndoJournal& journal);

}  // namespace engine
