#pragma once
// The rename engine: GO over the conversion list, one file at a time, and Undo last.
#include "engine/ConversionList.h"
#include "engine/DryRun.h"
#include "engine/RenameOptions.h"
#include "engine/TagCache.h"
#include "engine/UndoRecord.h"
#include "engine/UserInterface.h"
#include "id3/modCode.h"

#include <cstdint>
#include <string>

namespace engine {

class RenameEngine {
public:
    // undoLogPath: the full path of undo.dat.
    RenameEngine(UserInterface& ui, std::string undoLogPath);

    // The work of the GO button; the busy pointer shows through ui while it runs.
    void Go(const RenameOptions& options, ConversionList& list);
    // What Go would do with every file, by the same steps, changing nothing: it reads tags
    // and directory entries only. spent: a result no longer needed, whose storage the new one
    // takes over (a dry run after every change would otherwise make and free it all anew).
    DryRunResult DryRun(const RenameOptions& options, const ConversionList& list, DryRunResult spent = {});
    // The work of "Undo last".
    void UndoLast();

    bool undoEnabled() const { return undoEnabled_; }
    const std::string& undoLogPath() const { return undoLogPath_; }
    const id3::TagState& tagState() const { return tagState_; }

private:
    struct Run;
    // Undo last, with the log's lock held.
    void undoLocked();
    UserInterface& ui_;
    std::string undoLogPath_;
    bool undoEnabled_ = false;
    id3::TagState tagState_;
    TagCache dryRunTags_;  // what the dry runs read, for the next one
};

}  // namespace engine
