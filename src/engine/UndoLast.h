#pragma once
// Undo last: every file of the last run back under its old name and directory, with its old
// attributes and tag. Each file is checked before it is touched: it must be the file the run
// produced (same identity, or where identity does not last, the same content), and it is
// changed only once it is back under its old name; anything else keeps every byte and is
// reported. The run stays due until every file is back; once it has gone through, a second
// Undo changes nothing.
#include "engine/UndoJournal.h"
#include "engine/UserInterface.h"

#include <string>
#include <vector>

namespace engine {

struct UndoOutcome {
    std::vector<std::string> problems;  // one line per file that could not be put back
    std::uint32_t total = 0;            // files of the run
    std::uint32_t left = 0;             // not reached when cancelled
    std::uint32_t putBack = 0;          // back under their old names
    // Not every file is back (or Undo was cancelled): the log stays due for the next Undo.
    bool again = false;
    // The journal exists but cannot be read: nothing was moved, and both files are kept.
    bool journalDamaged = false;
};

// The caller holds the log's lock. ui hears of every file and may cancel between files.
UndoOutcome UndoLastRun(const std::string& undoLogPath, UserInterface& ui);

// Before a new run empties the journal: what the last run or undo left under a name of our
// own gets its name back or is removed. Lines for what could not be are added to problems.
void FinishTemporaryNames(UndoJournal& journal, std::vector<std::string>& problems);

}  // namespace engine
