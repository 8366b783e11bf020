#include "engine/UndoLast.h"

#include "engine/FileActions.h"
#include "engine/ID3v2UndoStore.h"
#include "engine/UndoRecord.h"
#include "platform/CodePage.h"
#include "id3/ID3v2Writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace engine {
namespace {

using platform::Error;

// FAT keeps times to two seconds: a copy on another volume may differ by that much.
constexpr std::int64_t kTimeSlack = 2000000000;

// The record with the blank padding of its texts cut off, once, for the looks that follow.
UndoRecord unpadded(UndoRecord r) {
    for (std::string* text : {&r.oldName, &r.oldExt, &r.sourceDir, &r.newFileName, &r.newExtension, &r.newDir})
        text->resize(UnpaddedLength(*text));
    return r;
}

// Of texts without their padding (a journal entry's, or an unpadded record's).
std::string pathOf(const std::string& dirLog, const std::string& nameLog) {
    std::string path = platform::fileNameFromLog(dirLog);
    path += platform::fileNameFromLog(nameLog);
    return path;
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

void removeLeftoversOf(const std::string& target, const std::string& original) {
    std::vector<std::string> found;
    if (platform::findMoveLeftovers(target, found)) return;
    for (const auto& path : found) {
        if (!holdsTheStartOf(path, original, false)) continue;
        platform::setAttributes(path, platform::AttrNormal);
        platform::removeFile(path);
    }
}

class Undo {
public:
    std::vector<std::string> problems;
    // Where the last file is left when a letter-case rename back could neither finish nor
    // return (the name of our own it went through); empty otherwise.
    std::string stranded;
    // The ID3v2 tag region the run wrote over the file in hand, and the one it had.
    const ID3v2UndoEntry* tagRegion = nullptr;

    // A file of a run with a journal: e says what the run did or was about to do. True when
    // the file is back.
    bool putBack(const JournalEntry& e, const std::string& oldPath, const std::string& newPath, bool complete,
                 const std::string& plannedPath) {
        if (!complete && (e.flags & JournalEntry::OtherVolume)) removeLeftoversOf(plannedPath, oldPath);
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
            // A move to another volume stopped between placing its copy and removing the file.
            if (holdsTheStartOf(newPath, oldPath, true)) {
                platform::setAttributes(newPath, platform::AttrNormal);
                if (Error r = platform::removeFile(newPath))
                    report(oldPath, "its copy " + newPath + " could not be removed: " + r.description);
            } else {
                report(oldPath, "a copy of it is left as " + newPath);
            }
            where = oldPath;
        } else if (atNew) {
            where = newPath;
        } else if (atOld) {
            where = oldPath;
        } else {
            report(oldPath, platform::fileExists(newPath)
                                ? "not put back: " + newPath + " is not the file the run gave that name (replaced or changed since)"
                                : "not put back: it is missing (" + newPath + ")");
            return false;
        }

        if (e.flags & JournalEntry::TagPlanned) restoreTag(e, where, oldPath);
        if (tagRegion)
            if (Error r = id3::RestoreID3v2(where, tagRegion->oldRegion, tagRegion->image, tagRegion->temporary))
                report(oldPath, "its old ID3v2 tag could not be written back: " + r.description);
        if (where != oldPath) {
            if (Error r = disk_.renameNoReplace(where, oldPath, &stranded)) {
                if (!stranded.empty())
                    report(oldPath, "not put back (" + r.description + "); \"Undo last\" tries again");
                else
                    report(oldPath, r.number == platform::ErrFileExists
                                        ? "not put back: the name is taken; it stays as " + where
                                        : "not put back (" + r.description + "); it stays as " + where);
            } else {
                where = oldPath;
                // Back from another volume it is a new copy: the handle holds the old one.
                if (otherVolume) tagged_.close();
            }
        }
        // A copy to another volume and back may not keep every attribute.
        if ((e.flags & (JournalEntry::AttributesChanged | JournalEntry::OtherVolume)) &&
            e.oldAttributes != kAttributesUnknown)
            if (Error r = setAttributes(where, static_cast<std::uint16_t>(e.oldAttributes),
                                        (e.flags & JournalEntry::AttributesUnstored) != 0))
                report(oldPath, "its attributes could not be put back: " + r.description);
        return where == oldPath;
    }

    // A record of a log without journal (an older build's): no identity to check, so the
    // file at the new name is taken for the run's, and its tag goes back only where it is
    // still the one written.
    bool putBackUnverified(const UndoRecord& r, const std::string& oldPath, const std::string& newPath) {
        if (r.tagChanged != 0) {
            if (Error t = id3::RestoreTag(newPath, r.oldTag, r.newTag); t && t.number != platform::ErrFileNotFound)
                report(oldPath, "its old tag could not be written back: " + t.description);
            else if (t && platform::fileExists(newPath))
                report(oldPath, "its tag was changed since the run; it keeps the tag it has");
        }
        if (newPath != oldPath) {
            if (Error e = platform::renameNoReplace(newPath, oldPath, &stranded)) {
                report(oldPath, e.number == platform::ErrFileNotFound
                                    ? "not put back: it is missing (" + newPath + ")"
                                    : "not put back (" + e.description + ")" +
                                          (stranded.empty() ? "" : "; \"Undo last\" tries again"));
                return false;
            }
        }
        // Attributes only go back onto the file itself, never onto one that took its name.
        if (r.oldAttributes != kAttributesUnknown)
            if (Error e = platform::setAttributes(oldPath, static_cast<std::uint16_t>(r.oldAttributes)))
                report(oldPath, "its attributes could not be put back: " + e.description);
        return true;
    }

private:
    // Directories opened once, calls on their files by name.
    DiskActions disk_;
    // The file whose tag went back, still open: its attributes go back through the same handle,
    // which follows it through the rename.
    platform::File tagged_;

    void report(const std::string& path, const std::string& what) { problems.push_back(path + ": " + what); }

    Error setAttributes(const std::string& path, std::uint16_t attributes, bool unstored = false) {
        return tagged_.isOpen() ? tagged_.setAttributes(attributes, unstored)
                                : disk_.setAttributes(path, attributes, unstored);
    }

    // The file the run had or produced: the same identity, or where identities do not hold
    // (another volume, FAT), the same length and time, or the tag the run wrote.
    bool isTheFile(const JournalEntry& e, const std::string& path) {
        platform::FileStatus st;
        if (disk_.fileStatus(path, st)) return false;
        // A number given again to a later file comes with another time of creation (where the
        // file system keeps one), and mostly another length: the run leaves only two.
        const std::uint64_t tagged = e.source.size + ((e.flags & JournalEntry::TagAppended) ? id3::kTagSize : 0);
        const bool sameBirth = st.created == 0 || e.source.created == 0 || st.created == e.source.created;
        const bool lengthLeft = st.size == e.source.size || st.size == tagged;
        if (((st.id == e.source.id && sameBirth) || (e.produced != platform::FileId{} && st.id == e.produced)) &&
            lengthLeft)
            return true;
        const bool sameVolume = st.id.device == e.source.id.device;
        // A file that went to another volume and back is a copy: a new identity.
        if (sameVolume && !(e.flags & JournalEntry::OtherVolume) && platform::keepsFileIdentity(path)) return false;
        const std::int64_t slack = (e.flags & JournalEntry::OtherVolume) ? kTimeSlack : 0;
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
    void restoreTag(const JournalEntry& e, const std::string& path, const std::string& oldPath) {
        platform::File& file = tagged_;
        Error opened = disk_.openFile(path, platform::File::Mode::ReadWrite, file);
        if (opened.number == platform::ErrPathFileAccess && !disk_.setAttributes(path, platform::AttrNormal))
            opened = disk_.openFile(path, platform::File::Mode::ReadWrite, file);
        if (opened) {
            report(oldPath, "its old tag could not be written back: " + opened.description);
            return;
        }
        const bool appended = (e.flags & JournalEntry::TagAppended) != 0;
        std::uint64_t length = 0;
        id3::TagImage tail{};
        const bool read = readLast128(file, length, tail);
        if (read && tail == e.writtenTag) {
            const Error w = appended ? file.truncate(length - id3::kTagSize)
                                     : file.writeAt(length - id3::kTagSize, e.oldTag.data(), e.oldTag.size());
            if (w) report(oldPath, "its old tag could not be written back: " + w.description);
            return;
        }
        if (appended ? length == e.source.size : (read && tail == e.oldTag)) return;
        report(oldPath, "its tag was changed since the run; it keeps the tag it has");
    }
};

// The record of a file left under a temporary name now names that place, for the next Undo.
bool recordStranded(platform::RecordFile& log, std::uint32_t n, UndoRecord r, const std::string& path) {
    std::string nameLog;
    if (!platform::fileNameToLog(path.substr(path.find_last_of(platform::kSeparator) + 1), nameLog)) return false;
    r.newFileName = nameLog;
    r.newDir = r.sourceDir;  // the temporary name is beside the old one
    const auto bytes = r.serialize();
    return !log.write(n, bytes.data());
}

}  // namespace

void RemoveMoveLeftovers(platform::RecordFile& log, UndoJournal& journal) {
    if (!journal.valid() || journal.undone()) return;
    std::uint32_t records = 0;
    if (log.count(records)) return;
    const std::string destination = platform::fileNameFromLog(journal.destination());
    // Only the files without a record can have been stopped inside a move.
    for (std::uint32_t n = records + 1; n <= journal.entryCount(); ++n) {
        JournalEntry e;
        if (!journal.read(n, e) || !(e.flags & JournalEntry::OtherVolume)) continue;
        removeLeftoversOf(destination + e.newNameFor(e.newFileName), pathOf(e.sourceDir, e.oldName));
    }
}

UndoOutcome UndoLastRun(const std::string& undoLogPath, UserInterface& ui) {
    Undo undo;
    UndoOutcome outcome;
    platform::RecordFile log;
    std::uint32_t records = 0;
    if (log.open(undoLogPath, kUndoRecordSize, false) || log.count(records)) return outcome;
    UndoJournal journal;
    const bool haveJournal = !journal.open(UndoJournal::pathFor(undoLogPath)) && journal.valid();
    if (haveJournal && journal.undone()) return outcome;  // nothing is left to do
    const std::uint32_t count = haveJournal ? std::max(records, journal.entryCount()) : records;
    const std::string destination = haveJournal ? platform::fileNameFromLog(journal.destination()) : std::string();
    ID3v2UndoStore store;
    std::unordered_map<std::uint32_t, ID3v2UndoEntry> tagRegions;
    if (haveJournal)
        for (ID3v2UndoEntry& t : store.index(ID3v2UndoStore::pathFor(undoLogPath)))
            tagRegions[t.number] = std::move(t);
    outcome.total = count;

    // Last record first: a file that took another's old name gives it back first.
    for (std::uint32_t n = count; n >= 1; --n) {
        if (ui.cancelRequested()) {
            outcome.left = n;
            break;
        }
        UndoRecord::Bytes bytes;  // read whole, or not looked at
        const bool complete = n <= records && !log.read(n, bytes.data());
        const UndoRecord r = complete ? unpadded(UndoRecord::parse(bytes)) : UndoRecord{};
        JournalEntry e;
        const bool known = haveJournal && journal.read(n, e);
        // The name the file has now, as the record says or else the entry.
        const std::string newName = known ? e.newNameFor(complete ? r.newFileName : e.newFileName)
                                          : platform::fileNameFromLog(r.newFileName);
        ui.progress(static_cast<int>(count - n), static_cast<int>(count), newName);
        undo.stranded.clear();
        if (!haveJournal) {
            if (r.oldName.empty()) continue;  // a file the run left alone
            const std::string oldPath = pathOf(r.sourceDir, r.oldName), newPath = pathOf(r.newDir, r.newFileName);
            if (undo.putBackUnverified(r, oldPath, newPath) && (newPath != oldPath || r.tagChanged != 0)) ++outcome.putBack;
            if (!undo.stranded.empty()) outcome.again = recordStranded(log, n, r, undo.stranded) || outcome.again;
            continue;
        }
        // No entry: the run never touched the file. One of another record: not ours.
        if (!known || e.putBack) continue;
        if (complete && (r.oldName != e.oldName || r.sourceDir != e.sourceDir)) continue;
        const std::string oldPath = pathOf(e.sourceDir, e.oldName);
        const std::string plannedPath = destination + (complete ? e.newNameFor(e.newFileName) : newName);
        // The record says where the file went; without one it is where it was or where it was going.
        const std::string newPath = complete ? platform::fileNameFromLog(r.newDir) + newName : plannedPath;
        // The regions are read one file at a time, and let go after it.
        const auto region = tagRegions.find(n);
        undo.tagRegion = nullptr;
        if (region != tagRegions.end() && region->second.key == JournalEntry::keyOf(e.oldName, e.sourceDir)) {
            if (store.load(region->second)) undo.problems.push_back(oldPath + ": its old ID3v2 tag could not be read back");
            else undo.tagRegion = &region->second;
        }
        const bool back = undo.putBack(e, oldPath, newPath, complete, plannedPath);
        if (region != tagRegions.end()) tagRegions.erase(region);
        // A file the run left where it was, untouched, is not counted as put back.
        const bool changed = newPath != oldPath || (e.flags & (JournalEntry::TagPlanned | JournalEntry::AttributesChanged));
        if (back && changed) ++outcome.putBack;
        if (back && (e.flags & JournalEntry::OtherVolume)) journal.markPutBack(n);
        if (!undo.stranded.empty() && complete) outcome.again = recordStranded(log, n, r, undo.stranded) || outcome.again;
    }
    outcome.problems = std::move(undo.problems);
    if (outcome.left > 0) {
        // A cancelled Undo keeps what it did not reach, so that the next one does the rest.
        outcome.keptRest = !log.truncate(std::min(outcome.left, records)) && (!haveJournal || !journal.keepEntries(outcome.left));
        return outcome;
    }
    if (outcome.again) return outcome;  // not done: the next Undo finishes it
    if (!haveJournal) {
        // An older log: a journal that says it is undone keeps a second Undo from repeating it.
        if (!journal.open(UndoJournal::pathFor(undoLogPath)) && !journal.begin(std::string())) journal.markUndone();
    } else {
        journal.markUndone();
    }
    return outcome;
}

}  // namespace engine
