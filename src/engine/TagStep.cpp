#include "engine/TagStep.h"

#include "id3/modGenreList.h"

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
        tellTags();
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
    if (written_ && o_.optID3WriteV2) writeV2();
    // Writing cleared the attributes; the ones chosen with "Change To" go back on.
    if (o_.optAtribChange && outcome != id3::WriteOutcome::SkipFile) {
        if (Error e = run_.setAttributes(ChosenAttributes(o_)))
            run_.report("the chosen attributes could not be set again after the tag: " + e.description);
    }
    return outcome != id3::WriteOutcome::SkipFile;
}

namespace {

const std::string kV2Left = "its ID3v2 tag was left as it is: ";

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const id3::ID3v2Changes& TagStep::v2Changes() {
    if (v2Changes_) return *v2Changes_;
    // The typed values go in whole: ID3v2 holds what the ID3v1 fields cut or lose.
    id3::ID3v2Changes& c = v2Changes_.emplace();
    if (o_.chkID3ChangeTitle == 1 && o_.optID3Text) c.Title = o_.txtID3NewTitle;
    if (o_.chkID3ChangeArtist == 1) c.Artist = o_.txtID3NewArtist;
    if (o_.chkID3ChangeAlbum == 1) c.Album = o_.txtID3NewAlbum;
    if (o_.chkID3ChangeYear == 1) c.Year = o_.txtID3NewYear;
    if (o_.chkID3ChangeComment == 1) c.Comment = o_.txtID3NewComment;
    if (o_.chkID3ChangeGenre == 1) {
        const std::vector<std::string> names = id3::FillGenreList();
        if (o_.cboID3NewGenre >= 0 && o_.cboID3NewGenre < static_cast<int>(names.size()))
            c.Genre = names[static_cast<std::size_t>(o_.cboID3NewGenre)];
    }
    return c;
}

void TagStep::writeV2() {
    id3::ID3v2Changes changes = v2Changes();
    // A numbered title is the number the ID3v1 tag was just given.
    if (o_.chkID3ChangeTitle == 1 && !o_.optID3Text) changes.Title = trimmed(state_.tag.Title);
    id3::ID3v2Write& plan = v2Plan_;
    if (Error e = id3::PlanID3v2Write(file_.handle, file_.source, changes, plan)) {
        run_.report("its ID3v2 tag could not be read, so it was left as it is: " + e.description);
        return;
    }
    if (plan.oldRegion.empty()) return;
    if (!plan.rewrite.refused.empty()) {
        run_.report(kV2Left + plan.rewrite.refused);
        return;
    }
    // The store first: an entry that says the region is there is one Undo can trust.
    if (run_.noteTagRegion(plan.oldRegion, plan.rewrite.image, plan.temporary) ||
        run_.noteFlags(JournalEntry::ID3v2Planned))
        return;
    if (plan.rewrite.inPlace) {
        Error e = file_.handle.writable() ? Error{} : file_.handle.reopenForWriting();
        if (!e) e = id3::ApplyID3v2Write(file_.handle, file_.source, plan);
        if (e) run_.report("its ID3v2 tag could not be written: " + e.description);
        return;
    }
    // The new tag does not fit: the file is made anew beside it, which then takes its place.
    const platform::FileId checked = file_.handle.identity();
    platform::FileId made;
    platform::HeadReplacement checks;
    checks.note = [&](const platform::FileStatus* status) {
        if (status) made = status->id;
        return run_.noteRewrite(plan.temporary, status);
    };
    const Error e = id3::ApplyID3v2Write(file_.handle, file_.source, plan, checks);
    if (e) run_.report("its ID3v2 tag could not be written: " + e.description);
    else file_.rewrittenAs = made;
    // The steps that follow go through a handle on the file there now, and on no other.
    act_.openFile(file_.source, platform::File::Mode::ReadWrite, file_.handle, e ? &checked : &made);
}

void TagStep::tellTags() {
    plannedTags_ = "ID3v1";
    if (!o_.optID3WriteV2) return;
    platform::File file;
    std::vector<std::uint8_t> region;
    std::uint64_t length = 0;
    // Read only, as the dry run reads the ID3v1 tag.
    if (file.open(file_.source, platform::File::Mode::Read) || file.length(length) ||
        id3::ReadID3v2Region(file, length, region) || region.empty())
        return;
    // GO reports these in the same words.
    const id3::ID3v2Rewrite rewrite = id3::RewriteID3v2(region, v2Changes());
    if (!rewrite.refused.empty()) run_.report(kV2Left + rewrite.refused);
    else plannedTags_ = "ID3v1 and ID3v2";
}

}  // namespace engine
