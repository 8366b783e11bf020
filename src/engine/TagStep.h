#pragma once
// The tag step of a run: the file's tag read and written through the one handle the run
// checked, every change noted for undo before the file is touched.
#include "engine/FileActions.h"
#include "engine/RenameOptions.h"
#include "engine/UndoJournal.h"
#include "engine/UndoRecord.h"
#include "id3/ID3v2Writer.h"
#include "id3/modCode.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the tag step asks of the run about the file in hand.
class RunOfFile {
public:
    virtual ~RunOfFile() = default;
    // A line of the run's report about the file.
    virtual void report(const std::string& what) = 0;
    // Undo learns of a change (JournalEntry flags) before it is made; an error stops the run.
    virtual platform::Error noteChange(std::uint8_t journalFlags) = 0;
    // The same where nothing of the entry but its flags changed since it was noted.
    virtual platform::Error noteFlags(std::uint8_t journalFlags) = 0;
    // Through the file's checked handle.
    virtual platform::Error setAttributes(std::uint16_t attributes) = 0;
    // The ID3v2 tag region the file has and the one the run writes over it (through
    // temporary, where the file is rewritten), noted for undo before the file is touched; an
    // error stops the run.
    virtual platform::Error noteTagRegion(const std::vector<std::uint8_t>& oldRegion,
                                          const std::vector<std::uint8_t>& image, const std::string& temporary) = 0;
    // The file is rewritten into temporary: noted before it is made (made null) and once it
    // is there, with what tells the new file. An error stops the run.
    virtual platform::Error noteRewrite(const std::string& temporary, const platform::FileStatus* made) = 0;
};

// The file in hand as the run holds it; the tag step fills the tag fields of its record and entry.
struct FileInHand {
    const std::string& fileName;
    const std::string& directory;
    const std::string& source;  // directory and name joined
    platform::File& handle;      // on the file checked, and on no other
    // The identity of the file that took its place when its tag was rewritten; else empty.
    platform::FileId& rewrittenAs;
    platform::Error& openError;  // why the handle did not open
    JournalEntry& entry;
    UndoRecord& record;
};

class TagStep {
public:
    TagStep(id3::TagState& state, const RenameOptions& options, FileActions& actions, RunOfFile& run,
            FileInHand file)
        : state_(state), o_(options), act_(actions), run_(run), file_(file) {}

    // Before the name parts: the handle the tag is read (and written) through. A file that
    // does not open for writing (read-only) is read through a reading handle, and the write
    // opens it again once its attributes are cleared.
    void open();
    // The write of "Change ID3". False: the file is skipped.
    bool write();
    // The tag was written (or a dry run would write it).
    bool written() const { return written_; }
    // In a dry run: the tags the file would get ("ID3v1", "ID3v1 and ID3v2"); empty: none.
    const std::string& plannedTags() const { return plannedTags_; }
    void startFile() {
        written_ = false;
        plannedTags_.clear();
    }

private:
    id3::TrapAction trap(const platform::Error& e, int& retries);
    // The file's ID3v2 tag, given what went into its ID3v1 tag. A file without one gets none.
    void writeV2();
    // What the dry run says of the file's tags.
    void tellTags();
    const id3::ID3v2Changes& v2Changes();

    id3::TagState& state_;
    const RenameOptions& o_;
    FileActions& act_;
    RunOfFile& run_;
    FileInHand file_;
    bool written_ = false;
    std::string plannedTags_;
    std::optional<id3::ID3v2Changes> v2Changes_;  // the same for every file, but the numbered title
    id3::ID3v2Write v2Plan_;  // of the file in hand; its buffers serve the next file
};

}  // namespace engine
