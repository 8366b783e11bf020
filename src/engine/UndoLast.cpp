#include "engine/UndoLast.h"

#include "engine/FileActions.h"
#include "engine/ID3v2UndoStore.h"
#include "engine/UndoRecord.h"
#include "id3/ID3v2Writer.h"
#include "platform/CodePage.h"
#include "platform/Trash.h"
#include "platform/RecordFile.h"
#include "platform/TemporaryNames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace engine {
namespace {

using platform::Error;

// FAT keeps times to two seconds: a copy on another volume may differ by that much.
constexpr std::int64_t kTimeSlack = 2000000000;

// Of texts without their padding (a journal entry's, or an unpadded record's), into a buffer
// kept from file to file.
const std::string& pathInto(std::string& path, const std::string& dirLog, const std::string& nameLog) {
    path.clear();
    platform::appendFileNameFromLog(dirLog, path);
    platform::appendFileNameFromLog(nameLog, path);
    return path;
}
std::string pathOf(const std::string& dirLog, const std::string& nameLog) {
    std::string path;
    return pathInto(path, dirLog, nameLog);
}

bool readLast128(platform::File& file, std::uint64_t& length, id3::TagImage& tail) {
    return !file.length(length) && length >= id3::kTagSize && !file.readAt(length - id3::kTagSize, tail.data(), tail.size());
}

// Whether copy holds the first bytes of original (all of them, when whole): a copy that a
// move stopped midway holds a start of the file.
bool holdsTheStartOf(const std::string& copy, const std::string& original, bool whole) {
    platform::File fc, fo;
    std::uint64_t lc = 0, lo = 0;
    if (fc.open(copy, platform::File::Mode::Read) || fo.open(original, platform::File::Mode::Read) ||
        fc.length(lc) || fo.length(lo) || lc > lo || (whole && lc != lo))
        return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    for (std::uint64_t at = 0; at < lc;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(x.size(), lc - at));
        if (fc.readAt(at, x.data(), n) || fo.readAt(at, y.data(), n) || std::memcmp(x.data(), y.data(), n) != 0)
            return false;
        at += n;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    platform::FileStatus x, y;
    return !platform::fileStatus(a, x) && !platform::fileStatus(b, y) && x.id == y.id;
}

// The file a note moved, found at path: the same identity, or where the volume does not keep
// one, the same length and time (a rename changes neither).
bool isTheMovedFile(const platform::FileStatus& moved, const std::string& path) {
    platform::FileStatus st;
    if (platform::fileStatus(path, st)) return false;
    if (st.id == moved.id) return st.created == 0 || moved.created == 0 || st.created == moved.created;
    return !platform::keepsFileIdentity(path) && st.size == moved.size && st.modified == moved.modified;
}

void report(std::vector<std::string>& problems, const std::string& path, const std::string& what) {
    problems.push_back(path + ": " + what);
}

std::string setAsideAs(const JournalNote& note) {
    return (note.kind == JournalNote::Trashed ? "the file moved to the trash as " : "the file set aside as ") + note.to;
}

// The new file of a rewrite of a file, still at its name of our own: the rewrite was cut short
// before it took the file's place. Ours where it is the file noted, or still empty.
bool isTheUnfinishedRewrite(const JournalNote& note) {
    platform::FileStatus st;
    if (platform::fileStatus(note.to, st)) return false;
    if (note.moved.id == platform::FileId{}) return st.size == 0;
    return st.id == note.moved.id && (st.created == 0 || note.moved.created == 0 || st.created == note.moved.created);
}

// A name of our own that a move cut short left: the file itself gets the name it had back, a
// copy in the making goes. True when nothing is left to do.
bool finishTemporary(const JournalNote& note, std::vector<std::string>& problems) {
    platform::EntryKind kind;
    if (!platform::entryThere(note.to, kind)) return true;  // it went where it was going
    if (note.kind == JournalNote::Rewritten) {
        if (!isTheUnfinishedRewrite(note)) return true;  // another file has that name now
        platform::setAttributes(note.to, platform::AttrNormal);
        if (Error e = platform::removeFile(note.to)) {
            report(problems, note.from, "the unfinished rewrite " + note.to + " could not be removed: " + e.description);
            return false;
        }
        return true;
    }
    if (note.kind == JournalNote::TemporaryCopy) {
        if (!holdsTheStartOf(note.to, note.from, false)) {
            report(problems, note.from, "a copy of it may be left as " + note.to);
            return true;  // not ours to remove, and nothing a later Undo could do
        }
        platform::setAttributes(note.to, platform::AttrNormal);
        if (Error e = platform::removeFile(note.to)) {
            report(problems, note.from, "its unfinished copy " + note.to + " could not be removed: " + e.description);
            return false;
        }
        return true;
    }
    if (!isTheMovedFile(note.moved, note.to)) return true;  // another file has that name now
    if (Error e = platform::renameNoReplace(note.to, note.from)) {
        report(problems, note.from,
               "it is left as " + note.to +
                   (e.number == platform::ErrFileExists ? ": its name is taken" : " (" + e.description + ")"));
        return false;
    }
    return true;
}

class Undo {
public:
    std::vector<std::string> problems;
    // Something is left that a later Undo may still put right: the run stays due.
    bool retry = false;
    // The ID3v2 tag region the run wrote over the file in hand, and the one it had.
    const ID3v2UndoEntry* tagRegion = nullptr;
    // What tells the files that took the place of the file in hand when its tag was rewritten
    // (by the run, or by an Undo cut short).
    std::vector<platform::FileStatus> rewrites;

    explicit Undo(UndoJournal* journal) : journal_(journal) {}

    // A file of a run with a journal: e says what the run did or was about to do. True when
    // the file is back.
    bool putBack(std::uint32_t number, JournalEntry& e, const std::string& oldPath, const std::string& newPath) {
        tagged_.close();
        const bool otherVolume = (e.flags & JournalEntry::OtherVolume) != 0;
        const bool atNew = newPath != oldPath && isTheFile(e, newPath);
        // On one volume the file found at its new name is the one to put back: the old name
        // need not be asked.
        const bool atOld = !(atNew && !otherVolume) && isTheFile(e, oldPath);
        std::string where;
        // Only a move to another volume makes a second file. On one volume, both names showing
        // the file are two spellings of one name where letter case does not count.
        if (atOld && atNew && otherVolume && !sameFile(oldPath, newPath)) {
            // A move stopped between placing its copy and removing the file.
            if (holdsTheStartOf(newPath, oldPath, true)) {
                platform::setAttributes(newPath, platform::AttrNormal);
                if (Error r = platform::removeFile(newPath)) {
                    fail(oldPath, "its copy " + newPath + " could not be removed: " + r.description);
                }
            } else {
                report(problems, oldPath, "a copy of it is left as " + newPath);
            }
            where = oldPath;
        } else if (atNew) {
            where = newPath;
        } else if (atOld) {
            where = oldPath;
        } else {
            fail(oldPath, platform::fileExists(newPath)
                              ? "not put back: " + newPath + " is not the file the run gave that name (replaced or changed since)"
                              : "not put back: it is missing (" + newPath + ")");
            return false;
        }

        // Nothing of the file changes before it has its old name again: a file left where it
        // is keeps every byte and attribute.
        if (where != oldPath) {
            Error r;
            {
                platform::NotingTemporaryNames noting(journal_->temporaryNames(number));
                r = disk_.renameNoReplace(where, oldPath, nullptr);
            }
            if (r) {
                fail(oldPath, r.number == platform::ErrFileExists
                                  ? "not put back: the name is taken; it stays as " + where
                                  : "not put back (" + r.description + "); it stays as " + where);
                return false;
            }
            // A copy came back from the other volume: a new file, known by this identity now.
            if (otherVolume && !platform::fileIdentity(oldPath, e.produced)) journal_->write(number, e);
        }
        // Both tags through one handle. The ID3v2 tag first: a rewritten file gets its old
        // length back, which the ID3v1 tag's check asks for.
        if ((tagRegion || (e.flags & JournalEntry::TagPlanned)) && openTagged(oldPath)) {
            if (tagRegion) restoreID3v2(number, oldPath);
            if ((e.flags & JournalEntry::TagPlanned) && tagged_.isOpen()) restoreTag(e, oldPath);
        }
        // A copy to another volume and back may not keep every attribute.
        if ((e.flags & (JournalEntry::AttributesChanged | JournalEntry::OtherVolume)) &&
            e.oldAttributes != kAttributesUnknown)
            if (Error r = setAttributes(oldPath, static_cast<std::uint16_t>(e.oldAttributes),
                                        (e.flags & JournalEntry::AttributesUnstored) != 0))
                fail(oldPath, "its attributes could not be put back: " + r.description);
        tagged_.close();
        return true;
    }

    // A file set aside from the name the run's file took gets it back once that name is free.
    void putBackSetAside(const JournalNote& note) {
        const bool trashed = note.kind == JournalNote::Trashed;
        if (!isTheMovedFile(note.moved, note.to)) {
            // A run stopped before the move left the file's description in the trash.
            if (trashed) platform::Trash::abandon(note.to, note.from);
            // Without a trash on its volume the run deleted it, as it would with none.
            if (!isTheMovedFile(note.moved, note.from))
                report(problems, note.from,
                       trashed ? "not put back: it is not in the trash as " + note.to + " (deleted, or taken out since)"
                               : setAsideAs(note) + " is no longer there");
            return;
        }
        Error r;
        if (trashed) {
            r = platform::Trash::restore(note.to, note.from);
        } else {
            platform::NotingTemporaryNames noting(journal_->temporaryNames(note.slot));
            r = disk_.renameNoReplace(note.to, note.from, nullptr);
        }
        if (r)
            fail(note.from, setAsideAs(note) + " did not get its name back: " +
                                (r.number == platform::ErrFileExists ? "the name is taken" : r.description));
    }

    // A record of a log without journal (an older build's): no identity to check, so the
    // file at the new name is taken for the run's; it is renamed back first, and its tag
    // goes back only where it is still the one written.
    // True when the file is back.
    bool putBackUnverified(const UndoRecord& r, const std::string& oldPath, const std::string& newPath) {
        if (newPath != oldPath) {
            if (Error e = platform::renameNoReplace(newPath, oldPath)) {
                // Gone from the new name and back at the old one: an earlier Undo did it.
                if (e.number == platform::ErrFileNotFound && platform::fileExists(oldPath)) return false;
                fail(oldPath, e.number == platform::ErrFileNotFound ? "not put back: it is missing (" + newPath + ")"
                                                                     : "not put back (" + e.description + ")");
                return false;
            }
        }
        if (r.tagChanged != 0) {
            if (Error t = id3::RestoreTag(oldPath, r.oldTag, r.newTag); t && t.number != platform::ErrFileNotFound)
                fail(oldPath, "its old tag could not be written back: " + t.description);
            else if (t)
                report(problems, oldPath, kTagChangedSince);
        }
        if (r.oldAttributes != kAttributesUnknown)
            if (Error e = platform::setAttributes(oldPath, static_cast<std::uint16_t>(r.oldAttributes)))
                fail(oldPath, "its attributes could not be put back: " + e.description);
        return true;
    }

    void fail(const std::string& path, const std::string& what) {
        report(problems, path, what);
        retry = true;
    }

private:
    static constexpr const char* kTagChangedSince = "its tag was changed since the run and was left as it is";

    UndoJournal* journal_;
    // Directories opened once, calls on their files by name.
    DiskActions disk_;
    // The file whose tag went back, still open: its attributes go back through the same handle.
    platform::File tagged_;

    // The old ID3v2 region back: in place through the handle open on the file; where the
    // lengths differ, through a file made anew as the run made it, which the journal hears of
    // before it is there.
    void restoreID3v2(std::uint32_t number, const std::string& path) {
        if (tagRegion->spanOnly) {
            if (Error r = id3::RestoreID3v2InPlace(tagged_, tagRegion->spanAt, tagRegion->oldRegion, tagRegion->image))
                fail(path, "its old ID3v2 tag could not be written back: " + r.description);
            return;
        }
        tagged_.close();
        platform::HeadReplacement checks;
        checks.note = [&](const platform::FileStatus* made) {
            JournalNote note;
            note.kind = JournalNote::Rewritten;
            note.slot = number;
            note.from = path;
            note.to = tagRegion->temporary;
            if (made) note.moved = *made;
            return journal_->addNote(note);
        };
        if (Error r = id3::RestoreID3v2(path, tagRegion->oldRegion, tagRegion->image, tagRegion->temporary, checks))
            fail(path, "its old ID3v2 tag could not be written back: " + r.description);
        // The file there now, for the ID3v1 tag and the attributes.
        openTagged(path);
    }

    // A handle for writing on the file back under its old name; a read-only file has its
    // attributes cleared for it. False: said why.
    bool openTagged(const std::string& path) {
        Error opened = disk_.openFile(path, platform::File::Mode::ReadWrite, tagged_);
        if (opened.number == platform::ErrPathFileAccess && !disk_.setAttributes(path, platform::AttrNormal))
            opened = disk_.openFile(path, platform::File::Mode::ReadWrite, tagged_);
        if (opened) fail(path, "its old tag could not be written back: " + opened.description);
        return !opened;
    }

    // A length a rewrite of the file in hand gave it.
    bool rewrittenTo(std::uint64_t length) const {
        return std::any_of(rewrites.begin(), rewrites.end(),
                           [&](const platform::FileStatus& made) { return length == made.size; });
    }

    bool isARewrite(const platform::FileStatus& st) const {
        return std::any_of(rewrites.begin(), rewrites.end(), [&](const platform::FileStatus& made) {
            return st.id == made.id && st.size == made.size &&
                   (st.created == 0 || made.created == 0 || st.created == made.created);
        });
    }

    Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored = false) {
        return tagged_.isOpen() ? tagged_.setAttributes(attributes, unstored)
                                : disk_.setAttributes(path, attributes, unstored);
    }

    // The file the run had or produced. Its identity (and time of birth, where the file system
    // keeps one) proves it, whatever was done to it since. Where identity cannot tell (a move
    // to another volume and back, FAT), its content must: the fingerprint taken by the run.
    bool isTheFile(const JournalEntry& e, const std::string& path) {
        platform::FileStatus st;
        if (disk_.fileStatus(path, st)) return false;
        // A file rewritten for its ID3v2 tag is known by what was noted of the new one.
        if (isARewrite(st)) return true;
        const std::uint64_t tagged = e.source.size + ((e.flags & JournalEntry::TagAppended) ? id3::kTagSize : 0);
        const bool lengthLeft = st.size == e.source.size || st.size == tagged || rewrittenTo(st.size);
        if (st.id == e.source.id) {
            // A number given again to a later file comes with another time of creation; where
            // the file system keeps none, mostly with another length: the run leaves only two.
            const bool birthsKnown = st.created != 0 && e.source.created != 0;
            if (birthsKnown ? st.created == e.source.created : lengthLeft) return true;
        }
        if (e.produced != platform::FileId{} && st.id == e.produced && lengthLeft) return true;
        const bool otherVolume = (e.flags & JournalEntry::OtherVolume) != 0;
        const bool keepsIdentity = platform::keepsFileIdentity(path);
        // One volume that keeps identities: the identity has said all there is.
        if (keepsIdentity && !otherVolume) return false;
        if (e.fingerprint != 0) return lengthLeft && FingerprintOf(path, e.untaggedLength()) == e.fingerprint;
        // An older build's entry, with no fingerprint: a mismatch stands where identity lasts;
        // elsewhere the length and time tell, or the tag the run wrote.
        if (keepsIdentity) return false;
        const std::int64_t slack = otherVolume ? kTimeSlack : 0;
        if (st.size == e.source.size && std::llabs(st.modified - e.source.modified) <= slack) return true;
        if (!(e.flags & JournalEntry::TagPlanned)) return false;
        platform::File file;
        std::uint64_t length = 0;
        id3::TagImage tail{};
        return st.size == tagged && !file.open(path, platform::File::Mode::Read) && readLast128(file, length, tail) &&
               tail == e.writtenTag;
    }

    // The old tag goes back only over the tag the run wrote. A file still in its old state
    // (the run stopped before the tag, or an earlier Undo put it back) is left as it is.
    // Through the handle open on it.
    void restoreTag(const JournalEntry& e, const std::string& path) {
        platform::File& file = tagged_;
        const bool appended = (e.flags & JournalEntry::TagAppended) != 0;
        std::uint64_t length = 0;
        id3::TagImage tail{};
        const bool read = readLast128(file, length, tail);
        // A file whose ID3v2 tag could not go back keeps the length its rewrite gave it.
        if (read && tail == e.writtenTag && (length == e.source.size + (appended ? id3::kTagSize : 0) || rewrittenTo(length))) {
            const Error w = appended ? file.truncate(length - id3::kTagSize)
                                     : file.writeAt(length - id3::kTagSize, e.oldTag.data(), e.oldTag.size());
            if (w) fail(path, "its old tag could not be written back: " + w.description);
            return;
        }
        if (appended ? length == e.source.size : (read && tail == e.oldTag && length == e.source.size)) return;
        report(problems, path, kTagChangedSince);
    }
};

// The records of the log, read 64 at a time: one call for a block of them, asked for from
// its last record down.
class RecordBlocks {
public:
    RecordBlocks(platform::RecordFile& log, std::uint32_t records) : log_(log), records_(records) {}
    // False when record n cannot be read whole.
    bool read(std::uint32_t n, UndoRecord::Bytes& record) {
        if (n == 0 || n > records_) return false;
        if (count_ == 0 || n < first_ || n >= first_ + count_) {
            first_ = (n - 1) / kBlock * kBlock + 1;
            count_ = std::min(kBlock, records_ - first_ + 1);
            block_.resize(kBlock);
            if (log_.read(first_, block_.data(), count_)) {
                count_ = 0;  // the record alone, then
                return !log_.read(n, record.data());
            }
        }
        record = block_[n - first_];
        return true;
    }

private:
    static constexpr std::uint32_t kBlock = 64;
    platform::RecordFile& log_;
    std::uint32_t records_;
    std::vector<UndoRecord::Bytes> block_;
    std::uint32_t first_ = 0, count_ = 0;
};

// What Undo says of a file it has a record of but no entry for, or an entry it cannot read:
// nothing, where the record says the run left the file as it was.
bool recordSaysChanged(const UndoRecord& r) {
    return !r.oldName.empty() && (r.tagChanged != 0 || r.newDir != r.sourceDir || r.newFileName != r.oldName);
}

}  // namespace

void FinishTemporaryNames(UndoJournal& journal, std::vector<std::string>& problems) {
    std::vector<JournalNote> notes;
    // Most runs make none: their notes, if any, are not read.
    if (!journal.valid() || !journal.temporariesNoted()) return;
    journal.readNotes(notes);
    for (const JournalNote& note : notes) {
        // A file the run stopped before moving to the trash leaves a description there.
        if (note.kind == JournalNote::Trashed) platform::Trash::abandon(note.to, note.from);
        else if (!note.setsAside()) finishTemporary(note, problems);
    }
}

UndoOutcome UndoLastRun(const std::string& undoLogPath, UserInterface& ui) {
    UndoOutcome outcome;
    platform::RecordFile log;
    std::uint32_t records = 0;
    if (log.open(undoLogPath, kUndoRecordSize, false) || log.count(records)) return outcome;
    UndoJournal journal;
    const std::string journalPath = UndoJournal::pathFor(undoLogPath);
    const Error opened = journal.openExisting(journalPath);
    // Only a log without a journal (an older build's) is undone by its records alone.
    const bool haveJournal = !opened;
    if (opened.number != platform::ErrFileNotFound && (opened || !journal.valid())) {
        outcome.journalDamaged = true;
        outcome.again = true;
        return outcome;
    }
    if (haveJournal && journal.undone()) return outcome;  // nothing is left to do
    Undo undo(haveJournal ? &journal : nullptr);
    const std::uint32_t count = haveJournal ? std::max(records, journal.entryCount()) : records;
    const std::string destination = haveJournal ? platform::fileNameFromLog(journal.destination()) : std::string();
    ID3v2UndoStore store;
    std::unordered_map<std::uint32_t, ID3v2UndoEntry> tagRegions;
    if (haveJournal)
        for (ID3v2UndoEntry& t : store.index(ID3v2UndoStore::pathFor(undoLogPath)))
            tagRegions[t.number] = std::move(t);
    outcome.total = count;

    // Names of our own that a run or undo cut short left come back first; files set aside
    // wait for the file of the run that took their name.
    std::vector<JournalNote> notes;
    if (haveJournal && !journal.readNotes(notes))
        undo.fail(journalPath, "a note of the undo journal cannot be read: a file the run set aside or moved may "
                               "not get its name back");
    std::unordered_multimap<std::uint32_t, const JournalNote*> setAside;
    std::unordered_map<std::uint32_t, std::vector<platform::FileStatus>> rewrites;
    for (const JournalNote& note : notes) {
        if (note.setsAside()) setAside.emplace(note.slot, &note);
        else if (!finishTemporary(note, undo.problems)) undo.retry = true;
        if (note.kind == JournalNote::Rewritten && note.moved.id != platform::FileId{})
            rewrites[note.slot].push_back(note.moved);
    }

    // Last record first: a file that took another's old name gives it back first.
    RecordBlocks recordsRead(log, records);
    // Kept from file to file, with the room of their strings; every field is read afresh.
    UndoRecord r;
    JournalEntry e;
    std::string oldPath, newPath;
    for (std::uint32_t n = count; n >= 1; --n) {
        if (ui.cancelRequested()) {
            outcome.left = n;
            break;
        }
        UndoRecord::Bytes bytes;  // read whole, or not looked at
        const bool complete = recordsRead.read(n, bytes);
        // The blank padding of its texts cut off once, for the looks that follow.
        if (complete) UndoRecord::parseInto(bytes, r, true);
        else r = UndoRecord{};
        const EntryState state = haveJournal ? journal.read(n, e) : EntryState::Absent;
        const bool known = state == EntryState::Present;
        // The name the file has now, as the record says or else the entry.
        const std::string newName = known ? e.newNameFor(complete ? r.newFileName : e.newFileName)
                                          : platform::fileNameFromLog(r.newFileName);
        ui.progress(static_cast<int>(count - n), static_cast<int>(count), newName);
        if (!haveJournal) {
            if (r.oldName.empty()) continue;  // a file the run left alone
            pathInto(oldPath, r.sourceDir, r.oldName);
            pathInto(newPath, r.newDir, r.newFileName);
            if (undo.putBackUnverified(r, oldPath, newPath) && (newPath != oldPath || r.tagChanged != 0))
                ++outcome.putBack;
            continue;
        }
        if (!known) {
            // No entry: the run never touched the file, unless its record says otherwise.
            if (state == EntryState::Damaged || (complete && recordSaysChanged(r))) {
                const std::string what = std::string("not put back: its entry in the undo journal is ") +
                                         (state == EntryState::Damaged ? "damaged" : "missing") +
                                         ", so Undo cannot tell it is the file of the run";
                if (complete && !r.oldName.empty())
                    undo.fail(pathOf(r.sourceDir, r.oldName), what + "; it stays as " + pathOf(r.newDir, r.newFileName));
                else if (state == EntryState::Damaged)
                    undo.fail(journalPath, "file " + std::to_string(n) + " of the run: " + what);
            }
            continue;
        }
        pathInto(oldPath, e.sourceDir, e.oldName);
        if (complete && (r.oldName != e.oldName || r.sourceDir != e.sourceDir)) {
            undo.fail(oldPath, "not put back: its record in the undo log and its entry in the undo journal disagree");
            continue;
        }
        // The record says where the file went; without one it is where it was or where it was going.
        if (complete) {
            newPath.clear();
            platform::appendFileNameFromLog(r.newDir, newPath);
        } else {
            newPath.assign(destination);
        }
        newPath.append(newName);
        // The regions are read one file at a time, and let go after it.
        const auto region = tagRegions.find(n);
        undo.tagRegion = nullptr;
        const auto rewritten = rewrites.find(n);
        undo.rewrites = rewritten != rewrites.end() ? std::move(rewritten->second) : std::vector<platform::FileStatus>{};
        if (region != tagRegions.end() && region->second.key == JournalEntry::keyOf(e.oldName, e.sourceDir)) {
            if (store.load(region->second)) undo.fail(oldPath, "its old ID3v2 tag could not be read back");
            else undo.tagRegion = &region->second;
        } else if (e.flags & JournalEntry::ID3v2Planned) {
            // The store was cut or damaged after the run: the file goes back with the ID3v2 tag
            // the run gave it.
            undo.fail(oldPath, "its old ID3v2 tag is missing from " + ID3v2UndoStore::pathFor(undoLogPath) +
                                   ", so the tag the run wrote stays");
        }
        const bool back = e.putBack || undo.putBack(n, e, oldPath, newPath);
        if (region != tagRegions.end()) {
            store.release(region->second);
            tagRegions.erase(region);
        }
        // A file the run left where it was, untouched, is not counted as put back; nor one an
        // earlier Undo put back.
        const bool changed = newPath != oldPath || (e.flags & (JournalEntry::TagPlanned | JournalEntry::AttributesChanged));
        if (back && changed && !e.putBack) ++outcome.putBack;
        if (back && (e.flags & JournalEntry::OtherVolume) && !e.putBack) journal.markPutBack(n);
        const auto [first, last] = setAside.equal_range(n);
        for (auto it = first; it != last; ++it) {
            if (back) undo.putBackSetAside(*it->second);
            else undo.fail(it->second->from, setAsideAs(*it->second) +
                                                 (it->second->kind == JournalNote::Trashed ? " stays there" : " keeps that name") +
                                                 ": the file of the run still has it");
        }
    }
    outcome.problems = std::move(undo.problems);
    // A cancelled Undo that left nothing behind drops the records it is done with; a file not
    // put back keeps its record, and the run its undo, for the next try.
    if (outcome.left > 0 && !undo.retry) log.truncate(std::min(outcome.left, records));
    outcome.again = outcome.left > 0 || undo.retry;
    if (outcome.again) return outcome;
    if (!haveJournal) {
        // An older log: a journal that says it is undone keeps a second Undo from repeating it.
        if (!journal.open(journalPath) && !journal.begin(std::string(), 0)) journal.markUndone();
    } else {
        journal.markUndone();
    }
    return outcome;
}

}  // namespace engine
