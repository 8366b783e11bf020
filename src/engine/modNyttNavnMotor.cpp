#include "engine/modNyttNavnMotor.h"

#include "engine/FileActions.h"
#include "engine/FileIdSet.h"
#include "engine/ID3v2UndoStore.h"
#include "engine/NewName.h"
#include "engine/Report.h"
#include "engine/TagStep.h"
#include "engine/UndoJournal.h"
#include "engine/UndoLast.h"
#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/RecordFile.h"
#include "platform/TemporaryNames.h"
#include "platform/Trash.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {
namespace {

using platform::Error;

constexpr std::size_t kNewNameLimit = 246;
const char* const kNoNameCreated = "No filename created. Please select a part to include.";
const char* const kNoFiles = "There are no files to convert.";
const char* const kCutShortQuestion = "The last run was cut short and has not been undone. Undo it now?";
const char* const kCutShortUndone = "Nothing of the list was renamed: press GO! again to rename it.";
const char* const kPartNames[kPartCount] = {"First Part", "Second Part", "Middle", "Fourth Part",
                                            "Last Part"};

std::string join(const std::string& storedDirectory, const std::string& name) {
    std::string path;
    path.reserve(storedDirectory.size() + name.size());  // one allocation, not two
    path.append(storedDirectory).append(name);
    return path;
}

// A second instance of the program holds the undo log: it is running GO or Undo.
std::string lockRefusal(const Error& e) {
    if (e.number == platform::ErrFileAlreadyOpen)
        return "Another Brindlemoxel window is renaming or undoing files right now, with the same undo log. "
               "Try again when it has finished.";
    return "The undo log cannot be locked (" + e.description + ").";
}

// Undo reads the record's texts with their blank padding trimmed off: a text that ends in a
// blank itself would not come back.
bool Recordable(std::string_view logText) {
    return logText.size() <= kNameFieldWidth && (logText.empty() || logText.back() != ' ');
}

// Attributes cleared so that a step may be retried; they go back onto the file unless the
// retried step got through (keep). Both through the file's checked handle, which follows the
// file wherever its name goes.
class ClearedAttributes {
public:
    ClearedAttributes() = default;
    ~ClearedAttributes() {
        if (known_ && file_->isOpen()) file_->setAttributes(before_);
    }
    ClearedAttributes(const ClearedAttributes&) = delete;
    ClearedAttributes& operator=(const ClearedAttributes&) = delete;

    Error clear(platform::File& file) {
        file_ = &file;
        file.forgetAttributes();
        known_ = !file.getAttributes(before_);
        return file.setAttributes(platform::AttrNormal);
    }
    void keep() { known_ = false; }

private:
    platform::File* file_ = nullptr;
    std::uint16_t before_ = 0;
    bool known_ = false;
};

}  // namespace

// One file of a run from its planning to its record: what the planning found, and the report
// lines it gave, which go out when the file's turn comes.
struct FileSlot {
    bool changes = false;  // its actions are due
    std::uint32_t number = 0;  // of its record
    // The list's own: it stays as it is through the run.
    const std::string* fileName = nullptr;
    const std::string* directory = nullptr;
    std::string sourcePath;  // the two joined, once: every step asks for it
    std::string newName;
    // The extensions are views of the list's name or of the options: both stay for the run.
    std::string_view newExt;
    bool newDot = true;  // a kept extension of a name without a dot gets none
    std::string plannedName;  // its new name, checked
    std::string targetPath;  // the destination and the planned name, joined once
    // The log forms of its names: views of the names themselves where the log keeps their
    // bytes, else of the conversions below. Neither the list's names nor the slots move.
    std::string_view oldNameLog, sourceDirLog, plannedNameLog;
    std::string oldNameConverted, sourceDirConverted, plannedNameConverted;
    bool isLink = false;  // renamed as a link; nothing is changed through it
    bool composedEmpty = false;  // the parts gave no name, before the find-and-replace
    // Where its record puts it once its steps are done: the texts are read from where the run
    // keeps them, uncopied.
    enum class Recorded : std::uint8_t { PassedOver, WhereItWas, Moved, Stranded };
    Recorded recorded = Recorded::PassedOver;
    std::string_view oldExt, newExtension;  // the record's
    // Its attributes were not read: nothing of the run changes them, unless a retry clears them.
    bool attributesUnread = false;
    JournalEntry entry;
    UndoRecord record;
    std::vector<std::string> lines;
};

// One GO: the run state and the per-file pipeline.
struct RenameEngine::Run : RunOfFile {
    RenameEngine& engine;
    const RenameOptions& o;
    const ConversionList& list;
    FileActions& act;

    PerPart<std::int16_t> runningNumber{};
    PerPart<int> numberStep{};  // read from its caption once a run
    std::uint16_t newAttributes = 0;

    std::string destination;  // stored form of the destination directory
    std::string destinationLog;
    bool destinationOtherDevice = false;
    // Identity of every file of this run: a taken target that is one of them is never
    // deleted or renamed aside. Under "Don't rename file" nothing is, so it stays empty.
    FileIdSet runFiles;
    // The same by case-folded path, for directories that ignore letter case: exFAT or FAT
    // through FUSE gives every spelling of a name an identity of its own.
    std::unordered_set<std::string> runNames;
    bool guardRunFiles = false;
    bool destinationIgnoresCase = false;
    std::unordered_map<std::string, bool> directoryIgnoresCase;
    std::unordered_map<std::string, bool> directoryKeepsIdentity;
    std::vector<std::string> problems;
    UndoJournal journal;
    ID3v2UndoStore tagRegions;
    platform::FileId destinationId;
    // The journal could not be written: the file is left as it is and the run stops.
    Error journalFailure;
    // Why no file can be renamed into the destination; empty when it can be written.
    std::string unwritableDestination;
    // Files left without a name, each with why: said once, in the run's report.
    std::vector<std::string> emptyNames;

    bool tagsUsed = false;  // the run reads or writes tags
    bool lastTaken = false;  // the last new name was taken already
    // A new name was found taken: the destination's names are known from its listing since,
    // and a name found taken there is handled as taken without a rename that fails first.
    bool namesTaken = false;
    platform::Trash trash;  // where "Delete Existing File" takes a taken target
    bool asideInTrash = false;  // the file that made room went to the trash

    // Per file. A batch plans its files into slots, each kept with its buffers from batch to
    // batch, then acts on them in turn: `in` is the slot of the file in hand. Files planned
    // and acted on one at a time (tags, dry run) go through the first slot, which is the one
    // the tag step holds.
    std::deque<FileSlot> slots{1};  // grown at the back: a slot never moves
    FileSlot* in = &slots.front();
    std::string tagFileName, tagDirectory;  // the tag step's copies of the names, where tags are used
    platform::FileStatus tagStatus;  // what the dry run saw of it before its tag was read
    std::string emptyTagFields;  // the tag fields its name parts found empty, for the report
    // The file's handle, opened once its entry was checked and only on the file checked (its
    // identity is entry.source's): the tag is read and written and the attributes are set
    // through it, never by the name, which another file or a link may have taken meanwhile.
    platform::File tagFile;
    Error tagOpenError;  // why it did not open for the tag
    platform::FileId rewrittenAs;  // the file that took its place when its tag was rewritten
    bool entryWritten = false;

    // What the last file came to, for the dry run: every line the report has for it, and
    // what the chosen handling did to a taken target.
    std::vector<std::string> fileNotes;
    bool moved = false;

    TagStep tags{engine.tagState_, o, act, *this,
                 FileInHand{tagFileName, tagDirectory, slots.front().sourcePath, tagFile, rewrittenAs, tagOpenError,
                            slots.front().entry, slots.front().record}};

    Run(RenameEngine& e, const RenameOptions& options, const ConversionList& l, FileActions& actions)
        : engine(e), o(options), list(l), act(actions) {}

    // Undo must learn of a change before it is made: the file's journal entry is written
    // whenever it gains something, and only then is the file touched. The kernel keeps our
    // writes in order for every later reader, so a run killed at any point leaves the entry
    // before the change it announces, and undo.dat's record (written after the file's last
    // step) tells the files that were done from the one the run stopped on.
    Error noteChange(std::uint8_t flags) override {
        if (act.pretends()) return {};
        if (entryWritten && (in->entry.flags | flags) == in->entry.flags) return {};
        in->entry.flags |= flags;
        if (Error e = journal.write(in->number, in->entry, entryNames(*in))) {
            journalFailure = e;
            return e;
        }
        entryWritten = true;
        return {};
    }

    // The entry on disk is the one in hand but for its flags: they alone are written.
    Error noteFlags(std::uint8_t flags) override {
        if (act.pretends() || !entryWritten) return noteChange(flags);
        if ((in->entry.flags | flags) == in->entry.flags) return {};
        in->entry.flags |= flags;
        if (Error e = journal.writeFlags(in->number, in->entry.flags)) {
            journalFailure = e;
            return e;
        }
        return {};
    }

    Error noteTagRegion(const std::vector<std::uint8_t>& oldRegion, const std::vector<std::uint8_t>& image,
                        const std::string& temporary) override {
        if (act.pretends()) return {};
        const std::uint64_t key = JournalEntry::keyOf(in->oldNameLog, in->sourceDirLog);
        if (Error e = tagRegions.add(in->number, key, oldRegion, image, temporary)) {
            journalFailure = e;
            return e;
        }
        return {};
    }

    Error noteRewrite(const std::string& temporary, const platform::FileStatus* made) override {
        JournalNote note;
        note.kind = JournalNote::Rewritten;
        note.slot = in->number;
        note.from = source();
        note.to = temporary;
        if (made) {
            note.moved = *made;
            // The new file is as much the run's as the one it replaces.
            if (guardRunFiles) runFiles.insert(made->id);
        }
        if (Error e = journal.addNote(note)) {
            journalFailure = e;
            return e;
        }
        return {};
    }

    // Joined once per file: every step asks for it.
    const std::string& source() const { return in->sourcePath; }
    // What is known of the source directory in hand. The list's files of one directory share
    // its string, so a file with another string starts a new run of files, and the answers
    // are asked again: its open handle (filled in by the disk's first call on a file there)
    // and whether its volume keeps identities.
    struct SourceDirectory {
        const std::string* of = nullptr;
        const platform::DirectoryHandle* opened = nullptr;
        std::optional<bool> keepsIdentity;
    } sourceDirectory;
    SourceDirectory& sourceInHand() {
        if (sourceDirectory.of != in->directory) sourceDirectory = {in->directory, nullptr, std::nullopt};
        return sourceDirectory;
    }
    // The destination's handle, as the source's.
    const platform::DirectoryHandle* destinationOpened = nullptr;
    FileActions::Place sourcePlace() {
        return {*in->directory, *in->fileName, in->sourcePath, &sourceInHand().opened};
    }
    // A file whose tag was written has changed even where it keeps its name: the user hears so.
    void report(const std::string& what) override {
        const bool changed = tags.written() && what.rfind("not renamed: ", 0) == 0;
        const std::string_view tagNote = changed ? "tag written, " : "";
        // Only the dry run shows a file's notes; GO has them in its report.
        if (act.pretends()) fileNotes.push_back(std::string(tagNote) + what);
        std::string& line = problems.emplace_back();
        line.reserve(source().size() + 2 + tagNote.size() + what.size());
        line.append(source()).append(": ").append(tagNote).append(what);
    }
    // What GO does without a word, but a dry run tells.
    void tell(std::string_view what) {
        if (act.pretends()) fileNotes.emplace_back(what);
    }
    std::string newFileName() const {
        std::string name;
        appendNewFileName(name);
        return name;
    }
    void appendNewFileName(std::string& to) const {
        to.append(in->newName);
        if (in->newDot) to += '.';
        to.append(in->newExt);
    }
    // Where the planned name puts the file.
    FileActions::Place targetPlace() { return {destination, in->plannedName, in->targetPath, &destinationOpened}; }

    enum class Outcome { GoOn, SkipFile };

    // The engine's error trap around one step: 53 and 55 skip the file; 75 clears the
    // source's attributes and retries once; anything else goes on without the step. A retry
    // that fails as well gives the file back the attributes it had.
    template <typename Step>
    Outcome trapped(const char* stepName, Step&& step) {
        Error e = step();
        if (journalFailure) return Outcome::SkipFile;
        if (!e) return Outcome::GoOn;
        switch (e.number) {
        case platform::ErrFileNotFound:
        case platform::ErrFileAlreadyOpen:
            report(std::string("not renamed: ") + e.description);
            return Outcome::SkipFile;
        case platform::ErrPathFileAccess: {
            // The handle first: nothing is noted for undo of a file that is not changed.
            ClearedAttributes cleared;
            Error failed = checkedHandle();
            if (!failed) {
                if (noteClearing()) return Outcome::SkipFile;
                failed = cleared.clear(tagFile);
            }
            if (failed) {
                report(std::string(stepName) + " failed, and the attributes could not be cleared: " +
                       failed.description);
                return Outcome::GoOn;
            }
            e = step();
            if (journalFailure) return Outcome::SkipFile;
            if (!e) cleared.keep();
            else report(std::string(stepName) + " failed: " + e.description);
            return Outcome::GoOn;
        }
        default:
            report(std::string(stepName) + " failed: " + e.description);
            return Outcome::GoOn;
        }
    }

    void appendPart(int i) {
        if (o.optText[i]) {
            in->newName += o.txtText[i];
        } else if (o.optNumbers[i]) {
            AppendNumberText(in->newName, runningNumber[i]);
            const int step = numberStep[i];
            const int next = o.optAscending[i] ? runningNumber[i] + step : runningNumber[i] - step;
            // A number that would leave 16 bits keeps its value and is written again.
            if (next >= -32768 && next <= 32767) runningNumber[i] = static_cast<std::int16_t>(next);
        } else if (o.optID3[i]) {
            id3::ReadTag(engine.tagState_, o.tagChanges(), *in->fileName, *in->directory, in->record.oldTag);
            const id3::NameFields& tag = engine.tagState_.names;
            std::string field;
            const char* fieldName = "";
            if (o.optID3Title[i]) field = tag.Title, fieldName = "title";
            else if (o.optID3Artist[i]) field = tag.Artist, fieldName = "artist";
            else if (o.optID3Album[i]) field = tag.Album, fieldName = "album";
            else if (o.optID3Comment[i]) field = tag.Comment, fieldName = "comment";
            else if (o.optID3Genre[i]) field = tag.Genre, fieldName = "genre";
            else if (o.optID3Track[i]) field = tag.Track, fieldName = "track";
            else if (o.optID3Year[i]) field = tag.Year, fieldName = "year";
            if (field.empty()) emptyTagFields.append(emptyTagFields.empty() ? "" : ", ").append(fieldName);
            in->newName += (o.chkID3SafeNames == 1 ? FitForFileName(field) : field) + o.txtID3Separator;
        } else if (o.optOld[i]) {
            std::string_view base, ext;
            id3::SplitOldName(*in->fileName, base, ext);
            in->newName += base;
        }
    }

    void chooseExtension() {
        std::string_view base, ext;
        const bool hasDot = id3::SplitOldName(*in->fileName, base, ext);
        in->oldExt = ext;
        in->newDot = true;
        if (o.optExtOld) {
            in->newExt = ext;
            in->newDot = hasDot;
        } else {
            in->newExt = o.txtNewExt;
            in->newExtension = in->newExt;
        }
    }

    // "Keep As Is" with no tag written, on one volume: nothing of the run changes the
    // attributes, so the record and entry keep the value of a file left alone, and Undo has
    // none to put back. A move to another volume may lose some: Undo needs them there.
    bool attributesStay() const {
        return o.optAtribKeep && !o.optID3Change &&
               (act.pretends() || in->entry.source.id.device == destinationId.device);
    }

    // The attributes before any step: the record keeps them, whatever a retry clears later.
    Outcome readAttributes() {
        // The record is reused from file to file: a failed read must not leave the last one's.
        in->record.oldAttributes = kAttributesUnknown;
        std::uint16_t current = 0;
        bool stored = true;
        const Error e = tagFile.isOpen() ? tagFile.getAttributes(current, &stored)
                                         : act.getAttributes(source(), current, &stored);
        if (!e) {
            in->record.oldAttributes = static_cast<std::int16_t>(current);
            in->entry.oldAttributes = in->record.oldAttributes;
            // Undo then gives it no value again, rather than one that says "none".
            if (!stored) in->entry.flags |= JournalEntry::AttributesUnstored;
            return Outcome::GoOn;
        }
        if (e.number == platform::ErrFileNotFound || e.number == platform::ErrFileAlreadyOpen) {
            report(std::string("not renamed: ") + e.description);
            return Outcome::SkipFile;
        }
        report("its attributes could not be read, undo leaves them as they are: " + e.description);
        return Outcome::GoOn;
    }

    // The attributes are cleared for a retry: Undo is told so, with what they were.
    Error noteClearing() {
        if (in->attributesUnread) {
            in->attributesUnread = false;
            if (readAttributes() == Outcome::SkipFile) return platform::makeError(platform::ErrFileNotFound, source());
        }
        return noteChange(JournalEntry::AttributesChanged);
    }

    // The handle on the file checked, opened now where the tag did not need it. Another file
    // or a link in its place is not opened: 53, and the file is passed over.
    Error checkedHandle() {
        if (tagFile.isOpen()) return {};
        const platform::FileId& checked = rewrittenAs != platform::FileId{} ? rewrittenAs : in->entry.source.id;
        return act.openFile(source(), platform::File::Mode::Read, tagFile, &checked);
    }
    // The source's attributes, through its checked handle.
    Error setAttributes(std::uint16_t attributes) override {
        if (act.pretends()) return act.setAttributes(source(), attributes);
        if (Error e = checkedHandle()) return e;
        return tagFile.setAttributes(attributes);
    }

    // Not under "Keep As Is".
    Error attributeStep() {
        newAttributes = ChosenAttributes(o);
        if (!act.pretends())
            if (Error e = checkedHandle()) return e;
        if (Error e = noteChange(JournalEntry::AttributesChanged)) return e;
        const Error e = setAttributes(newAttributes);
        in->record.newAttributeValue = static_cast<std::int16_t>(newAttributes);
        return e;
    }

    bool ignoresCase(const std::string& dir) {
        const auto [it, added] = directoryIgnoresCase.try_emplace(dir, false);
        if (added) it->second = platform::ignoresCase(dir);
        return it->second;
    }

    // Whether the source directory's volume keeps identities (asked once a directory).
    bool keepsIdentity() {
        std::optional<bool>& keeps = sourceInHand().keepsIdentity;
        if (!keeps) {
            const auto [it, added] = directoryKeepsIdentity.try_emplace(*in->directory, true);
            if (added) it->second = platform::keepsFileIdentity(*in->directory);
            keeps = it->second;
        }
        return *keeps;
    }

    // Where identity cannot tell the file again later (another volume, FAT), its content must.
    bool needsFingerprint(bool otherVolume) { return otherVolume || !keepsIdentity(); }

    // A dry run takes what an earlier one read of the file's tag, while the file is as it was
    // then; only on volumes whose identities tell a file from its successor. True: what the
    // names read is to be kept.
    bool recallTags(platform::EntryKind kind, const Error& kindError) {
        if (!act.pretends() || !tagsUsed || kindError || kind != platform::EntryKind::RegularFile ||
            !keepsIdentity() || act.fileStatus(source(), tagStatus))
            return false;
        engine.dryRunTags_.recall(in->number - 1, source(), tagStatus, engine.tagState_.sharedRead);
        return true;
    }

    bool isRunFile(const std::string& path) const {
        platform::FileId id;
        if (!act.fileIdentity(path, id) && runFiles.contains(id)) return true;
        return destinationIgnoresCase && runNames.count(platform::foldCase(path)) != 0;
    }

    // The file went from source to target: the run-file guard follows it.
    void followRunFile(const std::string& target) {
        if (!guardRunFiles) return;
        if (destinationOtherDevice) {
            platform::FileId id;
            if (!act.fileIdentity(target, id)) runFiles.insert(id);
        }
        if (ignoresCase(*in->directory)) runNames.erase(platform::foldCase(source()));
        if (destinationIgnoresCase) runNames.insert(platform::foldCase(target));
    }

    // Notes each name of our own that the move of the file in hand makes: made once a run,
    // not once a file.
    const platform::TemporaryNameNote movingNote = [this](const std::string& from, const std::string& temporary,
                                                          bool copy) {
        return journal.noteTemporaryName(in->number, from, temporary, copy);
    };

    // A letter-case rename through a temporary name could neither finish nor go back: the
    // record says where the file is, so that Undo gives it its name back.
    void strandedAt(const std::string& path, const Error& e) {
        const std::string name = path.substr(path.find_last_of(platform::kSeparator) + 1);
        if (platform::fileNameToLog(name, in->record.newFileName)) in->recorded = FileSlot::Recorded::Stranded;
        report("not renamed: " + e.description + "; \"Undo last\" gives it its name back");
    }

    // The file keeps its name: it has it already, or under "Don't rename file" a name taken
    // already is left at once: the file is not touched, so there is nothing to note for undo
    // first. Asked only once the last name was found taken, so that a run into free names
    // pays no stat for it.
    bool staysPut(const FileActions::Place& target) {
        if (target.path == source()) {  // nothing to do, and nothing to delete
            tell("it has this name already");
            return true;
        }
        const std::string& newFileName = target.name;
        if (o.optExistingLeave && lastTaken && act.taken(sourcePlace(), target)) {
            report("not renamed: " + newFileName + " already exists");
            return true;
        }
        lastTaken = false;
        return false;
    }

    // Rename step with the "If File Exists" handling of a taken target. The new name has
    // passed the checks of checkNewName.
    void MoveToNewName() {
        const FileActions::Place targetFile = targetPlace();
        const std::string& newFileName = targetFile.name;
        const std::string& target = targetFile.path;
        if (staysPut(targetFile)) return;
        const bool otherVolume = in->entry.source.id.device != destinationId.device;
        if (!act.pretends() && needsFingerprint(otherVolume)) {
            in->entry.fingerprint = FingerprintOf(source(), in->entry.untaggedLength());
            entryWritten = false;  // it goes into the journal with the note below
        }
        if (noteChange(otherVolume ? JournalEntry::OtherVolume : 0)) return;
        std::optional<platform::NotingTemporaryNames> noting;
        if (!act.pretends()) noting.emplace(&movingNote);

        // Each remedy is tried once: clearing the attributes, and making room at the target.
        ClearedAttributes cleared;
        bool attributesCleared = false;
        std::string aside;  // where the existing file was renamed or taken to make room
        asideInTrash = false;
        // A name the listing has taken is made room at first; the rename after that finds out
        // whatever changed since, as every rename does (it never replaces).
        bool knownTaken = namesTaken && !o.optExistingLeave && act.taken(sourcePlace(), targetFile);
        for (;;) {
            std::string stranded;
            const bool takenByListing = knownTaken;
            knownTaken = false;
            // Only the number of a taken target is read, so it is given no description.
            Error e = takenByListing ? Error{platform::ErrFileExists, {}}
                                     : act.renameNoReplace(sourcePlace(), targetFile, &stranded);
            if (!e) break;
            if (!stranded.empty()) {
                strandedAt(stranded, e);
                putBack(aside, target);
                return;
            }
            // A link has no attributes of its own here: clearing them would reach its target.
            if (e.number == platform::ErrPathFileAccess && !attributesCleared && !in->isLink && !act.pretends()) {
                attributesCleared = true;
                if (!checkedHandle()) {
                    if (noteClearing()) return;
                    if (!cleared.clear(tagFile)) continue;
                }
            }
            if (e.number != platform::ErrFileExists) {
                report("not renamed: " + e.description);
                putBack(aside, target);
                return;
            }
            if (!namesTaken) {
                namesTaken = true;
                act.listDirectory(destination);
            }
            if (o.optExistingLeave) {
                lastTaken = true;
                report("not renamed: " + newFileName + " already exists");
                return;
            }
            if (!aside.empty()) {
                report("not renamed: " + newFileName + " is still taken");
                putBack(aside, target);
                return;
            }
            if (isRunFile(target)) {
                report("not renamed: " + newFileName + " is another file of this run");
                return;
            }
            if (o.optExistingKill) {
                const Trashed trashed = takeToTrash(target, newFileName, aside);
                if (trashed == Trashed::Yes) continue;
                if (trashed == Trashed::Refused) return;
                // No trash there: the existing file goes only when this one takes its place.
                if (Error replaced = act.replaceFile(source(), target)) {
                    report("not renamed: the existing " + newFileName + " could not be replaced: " +
                           replaced.description);
                    return;
                }
                tell("the existing " + newFileName +
                     " is moved to the trash, or deleted where its volume has none");
                break;
            }
            if (!renameAside(target, aside, takenByListing)) return;
        }

        cleared.keep();
        moved = true;
        in->recorded = FileSlot::Recorded::Moved;
        followRunFile(target);
        // The copy on the other volume is the file now; Undo knows it by this identity.
        if (otherVolume && !act.pretends() && !platform::fileIdentity(target, in->entry.produced))
            journal.write(in->number, in->entry, entryNames(*in));
    }

    // The taken target is moved out of the way, to: Undo gives it its name back once the run's
    // file has left it.
    // known: what the target was just seen as, where that was asked already.
    Error noteSetAside(JournalNote::Kind kind, const std::string& target, const std::string& to,
                       const platform::FileStatus* known = nullptr) {
        JournalNote note;
        note.kind = kind;
        note.slot = in->number;
        note.from = target;
        note.to = to;
        if (known) note.moved = *known;
        else act.fileStatus(target, note.moved);
        if (Error e = journal.addNote(note)) {
            journalFailure = e;
            return e;
        }
        return {};
    }

    enum class Trashed { Yes, NoTrash, Refused };
    // "Delete Existing File" takes the taken target to the trash of its volume, where Undo
    // fetches it back from; where there is none, or it is read-only, it is replaced as ever (a
    // read-only one is refused there). Refused: reported, and the file stays.
    Trashed takeToTrash(const std::string& target, const std::string& newFileName, std::string& aside) {
        if (act.pretends()) return Trashed::NoTrash;  // the dry run pretends the replacement
        // Each name is noted before it is claimed, so that a run stopped at any point leaves
        // nothing in the trash that Undo does not know of.
        platform::TrashPlace place;
        // What the trash finds there is the one look at the file itself: should it be a file
        // of this run after all (the listing answered before), it stays.
        bool runFile = false;
        const bool reserved = trash.reserve(target, place, nullptr, [&](const platform::TrashPlace& p) {
            runFile = runFiles.contains(p.status.id);
            return !runFile && !noteSetAside(JournalNote::Trashed, target, p.file, &p.status);
        });
        if (journalFailure) return Trashed::Refused;
        if (runFile) {
            report("not renamed: " + newFileName + " is another file of this run");
            return Trashed::Refused;
        }
        if (!reserved) return Trashed::NoTrash;
        if (Error e = trash.moveIn(target, place)) {
            report("not renamed: the existing " + newFileName + " could not be moved to the trash: " + e.description);
            return Trashed::Refused;
        }
        aside = place.file;
        asideInTrash = true;
        return Trashed::Yes;
    }

    // Renames the taken target aside with the chosen ending. False: the file stays. A name
    // the listing had taken but that is free by now leaves aside empty: the rename is tried.
    bool renameAside(const std::string& target, std::string& aside, bool takenByListing) {
        const std::string asideName = in->newName + o.cboExt;
        if (!IsSafeFileName(asideName)) {
            report("not renamed: the existing file cannot be renamed to \"" + asideName + "\"");
            return false;
        }
        if (!act.pretends() && noteSetAside(JournalNote::SetAside, target, join(destination, asideName))) return false;
        if (Error e = act.renameNoReplace(target, join(destination, asideName))) {
            if (takenByListing && e.number == platform::ErrFileNotFound) return true;
            report("not renamed: the existing file could not be renamed to " + asideName + ": " + e.description);
            return false;
        }
        aside = join(destination, asideName);
        tell("the existing " + newFileName() + " is renamed to " + asideName);
        return true;
    }

    // The file set aside for a move that then failed gets its name back.
    void putBack(const std::string& aside, const std::string& target) {
        if (aside.empty()) return;
        const Error e = asideInTrash ? platform::Trash::restore(aside, target) : act.renameNoReplace(aside, target);
        if (e)
            report("the existing file could not get its name back from " + aside + ": " + e.description);
    }

    // The name the file will get, checked before anything is touched; empty when the file is
    // to be left alone (reported).
    bool checkNewName() {
        std::string& newFileName = in->plannedName;
        std::string& exactNewFileName = in->entry.exactNewFileName;
        if (platform::nameLength(in->newName) > kNewNameLimit) {
            const std::size_t uncut = in->newName.size();
            in->newName = CutName(in->newName, kNewNameLimit);
            if (in->newName.size() < uncut) tell("the new name is cut to its first 246 characters");
        }
        newFileName.clear();
        appendNewFileName(newFileName);
        if (!IsSafeFileName(newFileName)) {
            report("not renamed: the new name \"" + newFileName + "\" is not a valid file name");
            return false;
        }
        exactNewFileName.clear();
        if (!platform::fileNameLogForm(newFileName, in->plannedNameConverted, in->plannedNameLog)) {
            // The code page cannot hold it: undo.dat keeps its ANSI form, the journal the name.
            in->plannedNameConverted = platform::utf8ToAnsi(newFileName);
            in->plannedNameLog = in->plannedNameConverted;
            exactNewFileName = newFileName;
        }
        // Undo reads names with their trailing blanks trimmed off the record.
        if (!Recordable(in->plannedNameLog)) {
            report("not renamed: the new name cannot be recorded for undo");
            return false;
        }
        in->targetPath.assign(destination).append(newFileName);
        return true;
    }

    // The entry's names, as the slot has them from its planning on (a file passed over gets
    // no entry).
    static JournalNames entryNames(const FileSlot& s) {
        return {s.oldNameLog, s.sourceDirLog, s.newName.empty() ? s.oldNameLog : s.plannedNameLog,
                s.entry.exactNewFileName};
    }

    // Undo is to pass the file over: the record's texts are empty.
    void passOver() {
        in->record.tagChanged = 0;
        in->recorded = FileSlot::Recorded::PassedOver;
    }

    // The record of the file in hand, once its steps are done, into its bytes.
    void finishRecord(UndoRecord::Bytes& bytes) const {
        const UndoRecord& r = in->record;
        UndoRecord::Texts t{in->oldNameLog, in->oldExt, in->sourceDirLog, {}, in->newExtension, {}};
        switch (in->recorded) {
        case FileSlot::Recorded::PassedOver: t.oldName = t.sourceDir = {}; break;
        case FileSlot::Recorded::WhereItWas:
            t.newFileName = in->oldNameLog;
            t.newDir = in->sourceDirLog;
            break;
        case FileSlot::Recorded::Moved:
            t.newFileName = in->plannedNameLog;
            t.newDir = destinationLog;
            break;
        case FileSlot::Recorded::Stranded:
            t.newFileName = r.newFileName;
            t.newDir = in->sourceDirLog;
            break;
        }
        r.serializeInto(bytes, t);
    }
    void leaveAlone(const std::string& why) {
        passOver();
        report("not renamed: " + why);
    }

    // What stands at the name is no longer the file whose entry was checked.
    bool replacedSinceChecked() {
        if (tagOpenError.number != platform::ErrFileNotFound) return false;
        report("not renamed: " + tagOpenError.description);
        return true;
    }

    // A link is renamed as a link; its attributes and tag would be those of another file.
    void linkSteps() {
        in->record.oldAttributes = kAttributesUnknown;
        if (o.optAtribChange) report("its attributes were not changed: it is a symbolic link");
        if (o.optID3Change) report("its tag was not written: it is a symbolic link");
    }

    // Only a regular file is changed; what stands in its place is left as it is. A link is
    // renamed as a link.
    bool isChangeable(platform::EntryKind kind, const Error& kindError) {
        if (kindError) {
            report("not renamed: " + kindError.description);
            return false;
        }
        if (kind == platform::EntryKind::Directory || kind == platform::EntryKind::Other) {
            leaveAlone(kind == platform::EntryKind::Directory ? "it is a directory" : "it is not a regular file");
            return false;
        }
        in->isLink = kind == platform::EntryKind::SymbolicLink;
        return true;
    }

    void RenameOneFile(std::uint32_t recordNumber, const std::string& name, const std::string& dir) {
        if (planFile(slots.front(), recordNumber, name, dir)) actOnFile();
    }

    // Everything up to the file's first change, which asks the file system but touches
    // nothing: true when there is a change to make, its journal entry ready.
    bool planFile(FileSlot& slot, std::uint32_t recordNumber, const std::string& name, const std::string& dir) {
        FileSlot& last = *in;
        in = &slot;
        in->number = recordNumber;
        in->fileName = &name;
        in->directory = &dir;
        in->sourcePath.assign(dir).append(name);  // in the buffer of the last file
        if (tagsUsed) {
            tagFileName = name;
            tagDirectory = dir;
        }
        in->entry.clear();
        entryWritten = false;
        tags.startFile();
        in->isLink = false;
        fileNotes.clear();
        moved = false;
        tagFile.close();
        if (tagOpenError) tagOpenError = {};  // mostly there is none to clear
        rewrittenAs = {};
        emptyTagFields.clear();
        // The name parts and WriteTag read this file's tag one after the other: once is enough.
        if (tagsUsed) id3::ShareTagReads(engine.tagState_, source());

        // A record left before its fields are filled keeps the last file's in them, wherever
        // that one was planned: the log's bytes do not depend on the slots.
        const auto leaveEarly = [&](const std::string& why) {
            if (&last != in) {
                in->oldExt = last.oldExt;
                in->record.oldAttributes = last.record.oldAttributes;
                in->newExtension = last.newExtension;
                in->record.newAttributeValue = last.record.newAttributeValue;
            }
            leaveAlone(why);
            return false;
        };
        if (name.empty()) return leaveEarly("the list entry has no name");
        // The record and the journal entry are written from the log forms where they are.
        UndoRecord& r = in->record;
        if (!platform::fileNameLogForm(name, in->oldNameConverted, in->oldNameLog) ||
            !platform::fileNameLogForm(dir, in->sourceDirConverted, in->sourceDirLog) ||
            !Recordable(in->oldNameLog) || !Recordable(in->sourceDirLog)) {
            // Undo could not find it again.
            return leaveEarly("its name or directory cannot be recorded for undo (too long, ending in a blank, "
                              "or characters the system's code page cannot hold)");
        }
        // Until it moves, the record says the file is where it was (see finishRecord), and
        // that its attributes are not to be touched.
        in->recorded = FileSlot::Recorded::WhereItWas;
        r.oldAttributes = kAttributesUnknown;
        r.tagChanged = 0;
        in->entry.oldAttributes = kAttributesUnknown;

        // What stands there is asked first where a tag is read, so that only a regular file is
        // opened for it; the answer counts after the name parts, which number every listed entry.
        // Under "Don't rename file", once names are found taken, names that read nothing of the
        // file are tried first: a file whose name is taken is left without being asked at all.
        const bool nameFirst = !tagsUsed && o.optExistingLeave && lastTaken && o.optAtribKeep;
        platform::EntryKind kind{};
        Error kindError = nameFirst ? Error{} : act.entryKind(sourcePlace(), kind);
        if (!nameFirst && !kindError && kind == platform::EntryKind::RegularFile && tagsUsed) tags.open();

        const bool keepTags = !nameFirst && recallTags(kind, kindError);
        in->newName.clear();
        for (int i = 0; i < kPartCount; ++i)
            if (o.chkUse[i] == 1) appendPart(i);
        if (keepTags) engine.dryRunTags_.keep(in->number - 1, source(), tagStatus, engine.tagState_.sharedRead);
        chooseExtension();
        if (!nameFirst && (!isChangeable(kind, kindError) || replacedSinceChecked())) return false;

        // The replacement needs nothing of the steps between, so the name is known and checked
        // before the file is touched.
        in->composedEmpty = in->newName.empty();
        if (o.chkReplace == 1) in->newName = ReplaceAll(in->newName, o.txtReplaceSource, o.txtReplaceWith);
        if (!in->newName.empty() && !checkNewName())
            return false;
        if (nameFirst) {
            const FileActions::Place target = targetPlace();
            if (!in->newName.empty() && target.path != source() && staysPut(target)) {
                passOver();
                return false;
            }
            kindError = act.entryKind(sourcePlace(), kind);
            if (!isChangeable(kind, kindError)) return false;
        }
        // A file that keeps its name, attributes and tag is not touched: nothing of it is read
        // for undo, which passes it over.
        if (!in->isLink && o.optAtribKeep && !o.optID3Change && !in->newName.empty() &&
            staysPut(targetPlace())) {
            tagFile.close();
            passOver();
            return false;
        }
        // What tells the file again when Undo looks for it (a file that is gone fails below).
        if (!act.pretends()) act.fileStatus(sourcePlace(), in->entry.source);
        in->attributesUnread = !in->isLink && attributesStay();
        return in->isLink || in->attributesUnread || readAttributes() == Outcome::GoOn;
    }

    // The file's changes, its journal entry written first.
    void actOnFile() {
        if (in->isLink) {
            linkSteps();
        } else {
            // Under "Keep As Is" there is no step to trap; a failed journal stops the file all the same.
            if (journalFailure) return;
            if (!o.optAtribKeep && trapped("changing the attributes", [&] { return attributeStep(); }) == Outcome::SkipFile)
                return;
            if (o.optID3Change && !tags.write()) return;
        }
        tagFile.close();
        if (in->newName.empty()) {
            if (act.pretends()) {
                fileNotes.push_back(kNoNameCreated);
                if (tags.written()) report("not renamed: no new name was created");
                return;
            }
            // Said once, after the run, with every file it concerns: no box stops the run.
            std::string& line = emptyNames.emplace_back(source());
            line.append(": ").append(tags.written() ? "tag written, " : "");
            if (!in->composedEmpty) line.append("the find-and-replace left nothing of its name");
            else if (!emptyTagFields.empty()) line.append("its ID3 ").append(emptyTagFields).append(" is empty");
            else line.append("the parts in use give it no text");
            return;
        }
        MoveToNewName();
    }

    std::uint32_t stagedCount = 0;  // slots planned for the batch
    std::vector<const JournalEntry*> stagedEntries;
    std::vector<JournalNames> stagedNames;

    // Whether the next batch's entries can be written before any file of it is touched. Its
    // files are planned before the first one is acted on, so no file's planning may depend on
    // what an earlier one's act does: without tags (one working tag record, one handle) and
    // attribute changes, only the "Don't rename file" shortcut after a taken name would, and
    // under it the batch goes file by file.
    bool entriesAhead() const {
        return !act.pretends() && o.optAtribKeep && !tagsUsed && !(o.optExistingLeave && lastTaken);
    }

    // The next file of the batch is planned into a slot of its own.
    void stage(std::uint32_t recordNumber, const std::string& name, const std::string& dir) {
        if (stagedCount == slots.size()) slots.emplace_back();
        FileSlot& f = slots[stagedCount++];
        const std::size_t reported = problems.size();
        f.changes = planFile(f, recordNumber, name, dir);
        f.lines.assign(std::make_move_iterator(problems.begin() + static_cast<std::ptrdiff_t>(reported)),
                       std::make_move_iterator(problems.end()));
        problems.resize(reported);
    }

    // The staged files' entries, in one write. Where it fails, the run stops at the batch's
    // first file, untouched, as it would without a batch.
    void writeStaged() {
        if (stagedCount == 0) return;
        stagedEntries.resize(stagedCount);
        stagedNames.resize(stagedCount);
        for (std::uint32_t i = 0; i < stagedCount; ++i) {
            stagedEntries[i] = slots[i].changes ? &slots[i].entry : nullptr;
            if (slots[i].changes) stagedNames[i] = entryNames(slots[i]);
        }
        if (Error e = journal.write(slots[0].number, stagedEntries.data(), stagedNames.data(), stagedCount))
            journalFailure = e;
    }

    // The staged file i has its turn: its lines go out, and its changes are made.
    void actStaged(std::uint32_t i) {
        in = &slots[i];
        for (std::string& line : in->lines) problems.push_back(std::move(line));
        in->lines.clear();
        tagFile.close();  // the last file's, where a retry opened it
        if (tagOpenError) tagOpenError = {};  // mostly there is none to clear
        moved = false;
        entryWritten = in->changes;
        if (in->changes && !journalFailure) actOnFile();
    }

    // The checks that refuse a run before anything is touched, and the run state they set
    // up. Returns the message of a refusal, or nothing.
    std::string prepare() {
        bool anyInUse = false;
        for (int i = 0; i < kPartCount; ++i) anyInUse = anyInUse || o.chkUse[i] == 1;
        if (!anyInUse) return "You have to define a new filename.";
        // Start values must fit the 16-bit numbers.
        for (int i = 0; i < kPartCount; ++i) {
            if (o.chkUse[i] == 1 && o.optNumbers[i]) numberStep[i] = static_cast<int>(id3::NumericValue(o.lblIncr[i]));
            if (id3::ToInt16(id3::NumericValue(o.txtStart[i]), runningNumber[i])) continue;
            if (o.chkUse[i] == 1 && o.optNumbers[i])
                return std::string("The start value of the ") + kPartNames[i] +
                       " does not fit a running number (-32768 to 32767). Nothing was renamed.";
            runningNumber[i] = 0;
        }
        if (!id3::ToInt16(id3::NumericValue(o.txtID3NumStart), engine.tagState_.titleNumber)) {
            if (o.chkID3ChangeTitle == 1 && o.optID3Num)
                return "The start value of the numbered ID3 title does not fit a running number "
                       "(-32768 to 32767). Nothing was renamed.";
            engine.tagState_.titleNumber = 0;
        }
        destination = StoredDirectory(o.dirDest);
        platform::canWriteInto(o.dirDest, unwritableDestination);
        if (!platform::fileNameToLog(destination, destinationLog) || !Recordable(destinationLog))
            return "The destination directory " + o.dirDest +
                   " cannot be recorded for undo (too long, or characters the system's code page cannot "
                   "hold). Nothing was renamed.";
        return {};
    }

    // After the checks, before the first file.
    void begin() {
        // Typed values are the same for every file: a character lost to the code page is told once.
        bool tagsInNames = false;
        for (int i = 0; i < kPartCount; ++i) tagsInNames = tagsInNames || (o.chkUse[i] == 1 && o.optID3[i]);
        tagsUsed = o.optID3Change || tagsInNames;
        if (tagsUsed) {
            for (const std::string& field : id3::LossyNewValues(o.tagChanges()))
                problems.push_back("new ID3 " + field + ": characters a tag cannot hold are written as \"?\"");
        }
        // One stat and one set entry per file, needed only where a taken target may go.
        if (!o.optExistingLeave) collectRunFiles();
    }

    void collectRunFiles() {
        guardRunFiles = true;
        destinationIgnoresCase = ignoresCase(destination);
        platform::FileId destinationId;
        const bool haveDestination = !act.fileIdentity(o.dirDest, destinationId);
        runFiles.reserve(static_cast<std::size_t>(list.size()));
        // Each directory is read once: the listing gives its files' identities, no stat each.
        const std::string* listed = nullptr;
        bool listedIgnoresCase = false;
        std::string path;
        for (const auto& item : list.entries()) {
            if (!listed || *listed != item.directory()) {
                act.listDirectory(item.directory());
                listed = &item.directory();
                listedIgnoresCase = ignoresCase(item.directory());
            }
            path.assign(item.directory()).append(item.name);
            platform::FileId id;
            if (act.fileIdentity(path, id)) continue;
            runFiles.insert(id);
            if (haveDestination && id.device != destinationId.device) destinationOtherDevice = true;
            if (listedIgnoresCase) runNames.insert(platform::foldCase(path));
        }
    }

    // The run's report: where a cancelled run stopped, then what went wrong.
    void showReport(const std::string& cancelled) {
        if (problems.empty() && emptyNames.empty()) {
            if (!cancelled.empty()) engine.ui_.showMessage(cancelled);
            return;
        }
        std::string text = cancelled;
        const auto section = [&text](const std::string& heading, const std::vector<std::string>& lines) {
            if (lines.empty()) return;
            text += (text.empty() ? "" : "\n\n") + ProblemReport(heading, lines);
        };
        section(kNoNameCreated, emptyNames);
        section("Some files were not handled as asked:", problems);
        engine.ui_.showReport(text);
    }
};

RenameEngine::RenameEngine(UserInterface& ui, std::string undoLogPath)
    : ui_(ui), undoLogPath_(std::move(undoLogPath)), undoEnabled_(UndoPending(undoLogPath_)) {}

void RenameEngine::Go(const RenameOptions& o, ConversionList& list) {
    ui_.setBusy(true);
    struct Idle {
        UserInterface& ui;
        ~Idle() { ui.setBusy(false); }
    } idle{ui_};

    DiskActions disk;
    Run run(*this, o, list, disk);
    if (const std::string refused = run.prepare(); !refused.empty()) {
        ui_.showMessage(refused);
        return;
    }
    // Nothing to do: the last run's log stays, and with it its undo.
    if (list.empty()) {
        ui_.showMessage(kNoFiles);
        return;
    }
    // A destination that cannot be written refuses the run once, before any file is touched,
    // when a file would have to go into it; tags written in place need no more than the files.
    if (!run.unwritableDestination.empty()) {
        const DryRunResult plan = DryRun(o, list);
        if (plan.cancelled) return;
        if (!plan.refusal.empty()) {
            ui_.showMessage(plan.refusal);
            return;
        }
    }

    // Every check that can refuse the run comes before the log is emptied: a refused GO
    // must not cost the last run its undo.
    platform::FileLock lock;
    if (Error e = lock.acquire(undoLogPath_)) {
        ui_.showMessage(lockRefusal(e) + " Nothing was renamed.");
        return;
    }
    // A run that was killed can still be undone: its undo is not dropped without a word.
    // Undoing it may move files of this list, so GO stops after the undo and the list stays.
    if (UndoCutShort(undoLogPath_)) {
        switch (ui_.ask(kCutShortQuestion)) {
        case UserInterface::Answer::Yes:
            undoLocked();
            ui_.showMessage(kCutShortUndone);
            return;
        case UserInterface::Answer::No: break;
        case UserInterface::Answer::Cancel: return;
        }
    }
    platform::RecordFile log;
    Error opened = log.openForWriting(undoLogPath_, kUndoRecordSize);
    if (!opened) opened = run.journal.open(UndoJournal::pathFor(undoLogPath_));
    if (!opened) {
        // What a run or undo cut short left under a name of our own is known to its journal only.
        FinishTemporaryNames(run.journal, run.problems);
        // The journal first: from here on Undo reads its empty run, never the last one.
        opened = run.journal.begin(run.destinationLog, static_cast<std::uint32_t>(list.size()));
        if (!opened) opened = run.tagRegions.begin(ID3v2UndoStore::pathFor(undoLogPath_));
    }
    if (!opened) opened = log.empty();
    if (opened) {
        ui_.showMessage("The undo log " + undoLogPath_ + " cannot be written (" + opened.description +
                        "). Nothing was renamed.");
        return;
    }
    platform::fileIdentity(o.dirDest, run.destinationId);

    run.begin();

    // Files go in batches: the journal entries of a batch in one write before its first file
    // is touched (where they can be known ahead), its records in one write after its last.
    // A batch is at most a sixteenth of the run: a short run notes and records file by file.
    const int batchSize = std::clamp(list.size() / 16, 1, 64);
    std::vector<UndoRecord::Bytes> records(static_cast<std::size_t>(batchSize));
    int done = 0;
    int renamed = 0;
    bool cancelled = false;
    // Cancel is asked before each file is planned, and the file is shown.
    const auto nextFile = [&](int i) {
        if (ui_.cancelRequested()) {
            cancelled = true;
            return false;
        }
        ui_.progress(i, list.size(), list.at(i).name);
        return true;
    };
    while (done < list.size() && !cancelled) {
        const int first = done;
        const bool ahead = run.entriesAhead();
        run.stagedCount = 0;
        int planned = first;
        for (; ahead && planned < list.size() && planned - first < batchSize && nextFile(planned); ++planned)
            run.stage(static_cast<std::uint32_t>(planned + 1), list.at(planned).name, list.at(planned).directory());
        if (ahead) run.writeStaged();
        // Each file of the batch in turn; without entries ahead, planned and acted on at once.
        const int end = ahead ? planned : std::min(list.size(), first + batchSize);
        for (; done < end; ++done) {
            if (ahead) {
                run.actStaged(static_cast<std::uint32_t>(done - first));
            } else {
                if (!nextFile(done)) break;
                run.RenameOneFile(static_cast<std::uint32_t>(done + 1), list.at(done).name, list.at(done).directory());
            }
            if (run.moved) ++renamed;
            run.finishRecord(records[static_cast<std::size_t>(done - first)]);
            if (run.journalFailure) {
                ++done;
                break;
            }
        }
        Error e = done > first ? log.write(static_cast<std::uint32_t>(first + 1), records.data(),
                                           static_cast<std::uint32_t>(done - first))
                               : Error{};
        if (!e) e = run.journalFailure;
        if (e) {
            ui_.showMessage("The undo log could not be written at " + run.source() + " (" + e.description +
                            "). The run stopped there. The files not yet renamed stay in the list.");
            break;
        }
    }

    id3::ShareTagReads(tagState_, {});
    const int total = list.size();
    run.journal.finish();

    if (done == list.size()) {
        list.clear();
    } else {
        std::vector<int> processed(static_cast<std::size_t>(done));
        for (int i = 0; i < done; ++i) processed[static_cast<std::size_t>(i)] = i;
        list.removePositions(processed);
    }

    ui_.refreshSourceList();
    log.close();
    undoEnabled_ = true;
    ui_.setUndoEnabled(true);
    ui_.showSummary(RunSummary(renamed, done - renamed, total - done, !run.problems.empty() || !run.emptyNames.empty()));
    run.showReport(cancelled ? "Cancelled after " + std::to_string(done) + " of " + std::to_string(total) +
                                   " files: those can be undone with \"Undo last\"; the other " +
                                   std::to_string(total - done) + " stay in the list."
                             : std::string());
}

DryRunResult RenameEngine::DryRun(const RenameOptions& o, const ConversionList& list, DryRunResult spent) {
    DryRunResult result;
    std::vector<PlannedFile> files = std::move(spent.files);
    // GO's tag record and title number stay as they were.
    const id3::TagState kept = tagState_;
    PretendedActions pretend(static_cast<std::size_t>(list.size()));
    Run run(*this, o, list, pretend);
    result.refusal = run.prepare();
    result.destination = run.destination;
    if (result.refusal.empty() && !list.empty()) {
        dryRunTags_.begin(static_cast<std::size_t>(list.size()));
        run.begin();
        // Each directory read once instead of a lookup a name: the destination, where every
        // new name is looked for, and the files' own where no tag is read (with a tag, each
        // file has a stat of its own for the tag cache, which tells whether it is there too).
        pretend.listDirectory(run.destination);
        const std::string* listed = nullptr;
        result.warnings = run.problems;
        files.reserve(static_cast<std::size_t>(list.size()));
        std::size_t planned = 0;
        for (int i = 0; i < list.size(); ++i) {
            if (ui_.cancelRequested()) {
                result.cancelled = true;
                break;
            }
            const ConversionList::Entry& entry = list.at(i);
            ui_.progress(i, list.size(), entry.name);
            if (!run.tagsUsed && (!listed || *listed != entry.directory())) {
                pretend.listDirectory(entry.directory());
                listed = &entry.directory();
            }
            run.RenameOneFile(static_cast<std::uint32_t>(i + 1), entry.name, entry.directory());
            PlannedFile& f = planned < files.size() ? files[planned] : files.emplace_back();
            ++planned;
            f.name = entry.name;
            f.directory = entry.directory();
            f.newName.clear();
            if (!run.in->newName.empty()) run.appendNewFileName(f.newName);
            f.renamed = run.moved;
            f.tags = run.tags.plannedTags();
            f.note.clear();
            for (const std::string& note : run.fileNotes) f.note.append(f.note.empty() ? "" : "; ").append(note);
            if (f.renamed) ++result.renamed;
        }
        files.resize(planned);
        result.files = std::move(files);
        if (!result.cancelled) dryRunTags_.end();
        if (result.renamed > 0 && !run.unwritableDestination.empty())
            result.refusal = "The destination " + o.dirDest + " cannot be written (" + run.unwritableDestination +
                             "): nothing was moved.";
    }
    tagState_ = kept;
    return result;
}

void RenameEngine::UndoLast() {
    ui_.setBusy(true);
    struct Idle {
        UserInterface& ui;
        ~Idle() { ui.setBusy(false); }
    } idle{ui_};
    platform::FileLock lock;
    if (Error e = lock.acquire(undoLogPath_)) {
        ui_.showMessage(lockRefusal(e) + " Nothing was undone.");
        return;
    }
    undoLocked();
}

void RenameEngine::undoLocked() {
    undoEnabled_ = false;
    ui_.setUndoEnabled(false);

    const UndoOutcome outcome = UndoLastRun(undoLogPath_, ui_);
    ui_.refreshSourceList();
    if (outcome.again) {
        undoEnabled_ = true;
        ui_.setUndoEnabled(true);
    }
    ui_.showSummary(UndoSummary(static_cast<int>(outcome.putBack), static_cast<int>(outcome.left),
                                !outcome.problems.empty()));
    std::string text;
    if (outcome.journalDamaged)
        text = "The undo journal " + UndoJournal::pathFor(undoLogPath_) +
               " is damaged: Undo cannot tell the files of the last run from others, so it changed nothing. "
               "The undo log and its journal are kept for another try.";
    if (outcome.left > 0)
        text = "Undo cancelled after " + std::to_string(outcome.total - outcome.left) + " of " +
               std::to_string(outcome.total) + " files. \"Undo last\" puts back the other " +
               std::to_string(outcome.left) + ".";
    if (!outcome.problems.empty()) {
        text += (text.empty() ? "" : "\n\n") + ProblemReport("Some files could not be put back:", outcome.problems);
        if (outcome.again) text += "\n\n\"Undo last\" tries those again until a new run.";
    }
    if (outcome.problems.empty() && !text.empty()) ui_.showMessage(text);
    else if (!text.empty()) ui_.showReport(text);
}

}  // namespace engine
