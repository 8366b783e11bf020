#include "engine/TagStep.h"

#include <string_view>

namespace engine {

using platform::Error;

void TagStep::open() {
    if (act_.pretends()) return;
    // Names read the tags of MP3 files only.
    std::string_view base, ext;
    id3::SplitOldName(file_.fileName, base, ext);
    if (!o_.optID3Change && !id3::IsMp3Extension(ext)) return;
    act_.fileStatus(file_.source, file_.entry.source);  // the entry just seen: what the handle must be of
    const auto open = [&](platform::File::Mode mode) {
        return act_.openFile(file_.source, mode, file_.handle, &file_.entry.source.id);
    };
    file_.openError = o_.optID3Change ? open(platform::File::Mode::ReadWrite) : Error{};
    if (!o_.optID3Change || file_.openError.number == platform::ErrPathFileAccess)
        file_.openError = open(platform::File::Mode::Read);
    if (!file_.openError) id3::ShareTagReads(state_, file_.source, &file_.handle);
}

id3::TrapAction TagStep::trap(const Error& e, int& retries) {
    switch (e.number) {
    case platform::ErrFileNotFound:
    case platform::ErrFileAlreadyOpen:
        run_.report(std::string("not renamed: ") + e.description);
        return id3::TrapAction::SkipFile;
    case platform::ErrPathFileAccess:
        if (run_.noteChange(JournalEntry::AttributesChanged)) return id3::TrapAction::SkipFile;
        if (retries++ == 0 && !run_.setAttributes(platform::AttrNormal)) return id3::TrapAction::Retry;
        run_.report("the tag could not be written: " + e.description);
        return id3::TrapAction::GoOn;
    default:
        run_.report("the tag could not be written: " + e.description);
        return id3::TrapAction::GoOn;
    }
}

bool TagStep::write() {
    UndoRecord& record = file_.record;
    record.tagChanged = -1;
    if (act_.pretends()) {
        written_ = true;
        return true;
    }
    // No handle on the file checked: nothing goes by its name.
    if (!file_.handle.isOpen()) {
        run_.report("the tag could not be written: " + file_.openError.description);
        return true;
    }
    int retries = 0;
    Error readError;
    const auto outcome = id3::WriteTag(
        state_, o_.tagChanges(), file_.fileName, file_.directory, record.oldTag, record.newTag,
        [&](const Error& e) { return trap(e, retries); },
        [&](const id3::TagImage& written, bool appended) {
            file_.entry.oldTag = record.oldTag;
            file_.entry.writtenTag = written;
            // Writing the tag clears the attributes first, which changes them unless they
            // are normal already and stay so.
            const bool clearing = record.oldAttributes != platform::AttrNormal || !o_.optAtribKeep;
            return run_.noteChange((clearing ? JournalEntry::AttributesChanged : 0) | JournalEntry::TagPlanned |
                                   (appended ? JournalEntry::TagAppended : 0));
        },
        &readError);
    if (outcome == id3::WriteOutcome::NotRead) {
        if (readError.number == platform::ErrFileNotFound || readError.number == platform::ErrFileAlreadyOpen) {
            run_.report("not renamed: " + readError.description);
            return false;
        }
        // Whether it has a tag is not known: one written now might be its second.
        run_.report("its tag could not be read, so no tag was written: " + readError.description);
        return true;
    }
    written_ = outcome == id3::WriteOutcome::Done;
    // Writing cleared the attributes; the ones chosen with "Change To" go back on.
    if (o_.optAtribChange && outcome != id3::WriteOutcome::SkipFile) {
        if (Error e = run_.setAttributes(ChosenAttributes(o_)))
            run_.report("the chosen attributes could not be set again after the tag: " + e.description);
    }
    return outcome != id3::WriteOutcome::SkipFile;
}

}  // namespace engine
