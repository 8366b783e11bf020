// The dry run: for every file the name, place and outcome GO gives it, found without writing
// anything, and then GO doing exactly that.
#include "EngineFixture.h"

#include <chrono>
#include <set>
#include <thread>

namespace enginetest {
namespace {

struct Row {
    std::string name, newName;
    bool renamed;
    std::string note;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.name << " -> " << r.newName << (r.renamed ? " renamed" : " stays") << " \"" << r.note << "\"}";
}

struct Case {
    const char* name;
    enum Handling { Leave, Kill, Aside } handling;
    std::vector<Row> rows;
    Files after;  // the directory once GO has run
};

// Names come from the artist. In list order: a name held by a run file not yet renamed, a free
// name, the name that file has just given up, a name a file of this run has just taken, a
// name outside the run, text no file name may hold, no name at all, and a name a file has
// already.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"Alpha.mp3", "Beta"}, {"Beta.mp3", "Gamma"}, {"Delta.mp3", "Beta"},  {"Eps.mp3", "Gamma"},
    {"Zeta.mp3", "Outside"}, {"Eta.mp3", "AC/DC"}, {"Theta.mp3", ""},     {"Iota.mp3", "Iota"}};

std::string content(const std::string& artist) { return kMpegAudio + tagBytes("t", artist, 1); }

const Row kLeft[] = {
    {"Alpha.mp3", "Beta.mp3", false, "not renamed: Beta.mp3 already exists"},
    {"Beta.mp3", "Gamma.mp3", true, ""},
    {"Delta.mp3", "Beta.mp3", true, ""},
    {"Eps.mp3", "Gamma.mp3", false, "not renamed: Gamma.mp3 already exists"},
    {"Zeta.mp3", "Outside.mp3", false, "not renamed: Outside.mp3 already exists"},
    {"Eta.mp3", "AC/DC.mp3", false, "not renamed: the new name \"AC/DC.mp3\" is not a valid file name"},
    {"Theta.mp3", "", false, "No filename created. Please select a part to include."},
    {"Iota.mp3", "Iota.mp3", false, "it has this name already"},
};

std::vector<Row> rowsWith(std::initializer_list<std::pair<int, Row>> changed) {
    std::vector<Row> rows(std::begin(kLeft), std::end(kLeft));
    for (const auto& [i, row] : changed) rows[static_cast<std::size_t>(i)] = row;
    return rows;
}

const Files kUntouched = {{"Alpha.mp3", content("Beta")}, {"Eta.mp3", content("AC/DC")},
                          {"Theta.mp3", kMpegAudio},          {"Iota.mp3", content("Iota")}};

Files with(Files files, const Files& more) {
    files.insert(more.begin(), more.end());
    return files;
}

const Case kCases[] = {
    {"DontRename", Case::Leave, rowsWith({}),
     with(kUntouched, {{"Gamma.mp3", content("Gamma")}, {"Beta.mp3", content("Beta")}, {"Eps.mp3", content("Gamma")},
                       {"Zeta.mp3", content("Outside")}, {"Outside.mp3", "outside"}})},
    {"DeleteExisting", Case::Kill,
     rowsWith({{0, {"Alpha.mp3", "Beta.mp3", false, "not renamed: Beta.mp3 is another file of this run"}},
               {3, {"Eps.mp3", "Gamma.mp3", false, "not renamed: Gamma.mp3 is another file of this run"}},
               {4, {"Zeta.mp3", "Outside.mp3", true,
                    "the existing Outside.mp3 is moved to the trash, or deleted where its volume has none"}}}),
     with(kUntouched, {{"Gamma.mp3", content("Gamma")}, {"Beta.mp3", content("Beta")}, {"Eps.mp3", content("Gamma")},
                       {"Outside.mp3", content("Outside")}})},
    {"RenameExisting", Case::Aside,
     rowsWith({{0, {"Alpha.mp3", "Beta.mp3", false, "not renamed: Beta.mp3 is another file of this run"}},
               {3, {"Eps.mp3", "Gamma.mp3", false, "not renamed: Gamma.mp3 is another file of this run"}},
               {4, {"Zeta.mp3", "Outside.mp3", true, "the existing Outside.mp3 is renamed to Outside.old"}}}),
     with(kUntouched, {{"Gamma.mp3", content("Gamma")}, {"Beta.mp3", content("Beta")}, {"Eps.mp3", content("Gamma")},
                       {"Outside.mp3", content("Outside")}, {"Outside.old", "outside"}})},
};

class DryRunTest : public EngineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DryRunTest, ForeseesWhatGoDoesFileByFileAndWritesNothing) {
    const Case& c = GetParam();
    for (const auto& [name, artist] : kFiles) {
        tmp.write(name, artist.empty() ? kMpegAudio : content(artist));
        list_(name);
    }
    tmp.write("Outside.mp3", "outside");
    useArtist(0);
    options.chkID3SafeNames = 0;  // tag text as it is, "/" and all
    options.optExistingLeave = c.handling == Case::Leave;
    options.optExistingKill = c.handling == Case::Kill;
    options.optExistingRename = c.handling == Case::Aside;
    options.cboExt = ".old";

    const Files before = tmp.snapshot();
    std::set<platform::Operation> operations;
    platform::setFaultHook([&](platform::Operation op, const std::string&) {
        operations.insert(op);
        return platform::Error{};
    });
    const engine::DryRunResult plan = engine.DryRun(options, list);
    platform::setFaultHook(nullptr);
    EXPECT_EQ(tmp.snapshot(), before);
    for (platform::Operation op : {platform::Operation::Rename, platform::Operation::Remove,
                                   platform::Operation::SetAttributes, platform::Operation::MakeDirectory,
                                   platform::Operation::Write, platform::Operation::Append,
                                   platform::Operation::Truncate})
        EXPECT_EQ(operations.count(op), 0u) << "operation " << static_cast<int>(op);
    EXPECT_FALSE(std::filesystem::exists(logDir.file("undo.dat")));
    EXPECT_TRUE(ui.messages.empty());

    std::vector<Row> rows;
    for (const engine::PlannedFile& f : plan.files) {
        rows.push_back({f.name, f.newName, f.renamed, f.note});
        EXPECT_EQ(f.directory, tmp.stored());
    }
    EXPECT_EQ(plan.destination, tmp.stored());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(plan.renamed, static_cast<int>(std::count_if(c.rows.begin(), c.rows.end(), [](const Row& r) { return r.renamed; })));
    EXPECT_TRUE(plan.refusal.empty());

    // GO then does what the dry run said, and reports each refusal in the same words.
    go();
    EXPECT_EQ(tmp.snapshot(), c.after);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages.front().rfind("No filename created. Please select a part to include.\n\n", 0), 0u);
    for (const engine::PlannedFile& f : plan.files) {
        if (f.note.rfind("not renamed", 0) == 0) {
            EXPECT_NE(ui.messages.back().find(tmp.file(f.name) + ": " + f.note), std::string::npos) << f.note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Handlings, DryRunTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DryRunRefusesAsGoDoesAndKeepsTheRunningNumbers) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    EXPECT_EQ(engine.DryRun(options, list).refusal, "You have to define a new filename.");

    useText(0, "n");
    useNumbers(1, "40000");
    EXPECT_EQ(engine.DryRun(options, list).refusal,
              "The start value of the Second Part does not fit a running number (-32768 to 32767). Nothing was "
              "renamed.");

    // Numbers count in the dry run as in GO, and a second dry run starts again from the start,
    // also in the storage of the first one's result.
    useNumbers(1, "7", "3", false);
    engine::DryRunResult plan;
    for (int round = 0; round < 2; ++round) {
        plan = engine.DryRun(options, list, std::move(plan));
        ASSERT_EQ(plan.files.size(), 2u);
        EXPECT_EQ(plan.files[0].newName, "n 7.mp3");
        EXPECT_EQ(plan.files[1].newName, "n 4.mp3");
    }
    EXPECT_EQ(tmp.snapshot(), (Files{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"n 7.mp3", "A"}, {"n 4.mp3", "B"}}));
}

TEST_F(EngineTest, DryRunTellsOfTheCutAndOfNamesTheLogCannotHold) {
    addFiles({{"a.mp3", "A"}, {"b.mp3", "B"}});
    list_("a.mp3");
    list_("b.mp3");
    // A directory longer than the record's field: the file is left alone before anything is read.
    ASSERT_EQ(list.add("c.mp3", tmp.stored() + std::string(300, 'd') + "/"), engine::ConversionList::AddResult::Added);
    useText(0, std::string(300, 'x'));
    const engine::DryRunResult plan = engine.DryRun(options, list);
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_FALSE(plan.files[2].renamed);
    EXPECT_EQ(plan.files[2].note, "not renamed: its name or directory cannot be recorded for undo (too long, ending "
                                  "in a blank, or characters the system's code page cannot hold)");
    EXPECT_EQ(plan.files[0].newName, std::string(246, 'x') + ".mp3");
    EXPECT_TRUE(plan.files[0].renamed);
    EXPECT_EQ(plan.files[0].note, "the new name is cut to its first 246 characters");
    // The second file's name is the first one's: a file of this run has just taken it.
    EXPECT_FALSE(plan.files[1].renamed);
    EXPECT_EQ(plan.files[1].note, "the new name is cut to its first 246 characters; not renamed: " +
                                      std::string(246, 'x') + ".mp3 already exists");
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{std::string(246, 'x') + ".mp3", "A"}, {"b.mp3", "B"}}));
    EXPECT_NE(ui.messages.back().find(plan.files[2].note), std::string::npos);
}

// A later dry run takes the tags an earlier one read, but never where the file has changed in
// between, whatever the change kept as it was.
// What changes on disk between two dry runs shows in the second, as GO then meets it: each
// dry run reads the directory afresh.
struct Between {
    const char* file;  // the listed file the change is about
    enum What { Nothing, NameTaken, DirectoryAtName, SourceGone, SourceNowDirectory, NameFreed } what;
    bool renamedFirst, renamedSecond;
};

const Between kBetween[] = {
    {"f01.mp3", Between::Nothing, true, true},
    {"f02.mp3", Between::NameTaken, true, false},
    {"f03.mp3", Between::DirectoryAtName, true, false},
    {"f04.mp3", Between::SourceGone, true, false},
    {"f05.mp3", Between::NameFreed, false, true},
    {"f06.mp3", Between::SourceNowDirectory, true, false},
    {"f07.mp3", Between::Nothing, true, true},
};

// With a tag in the name the files are looked at one by one; without, their directory is read
// whole, as the destination always is.
class DryRunSees : public EngineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DryRunSees, WhatChangedInTheDirectorySinceTheLastOne) {
    const bool tagInName = GetParam();
    const auto artist = [](const Between& c) { return "n" + std::string(c.file).substr(1, 2); };
    // From the tag, n0X.mp3 is the new name of f0X.mp3; from text and numbers, "n X.mp3".
    const auto newName = [&](const Between& c) {
        return tagInName ? artist(c) + ".mp3" : "n " + std::to_string(std::stoi(std::string(c.file).substr(1, 2))) + ".mp3";
    };
    for (const Between& c : kBetween) {
        tmp.write(c.file, content(artist(c)));
        list_(c.file);
        if (c.what == Between::NameFreed) tmp.write(newName(c), "foreign");
    }
    if (tagInName) {
        useArtist(0);
    } else {
        useText(0, "n");
        useNumbers(1, "1");
    }
    const engine::DryRunResult first = engine.DryRun(options, list);
    ASSERT_EQ(first.files.size(), std::size(kBetween));
    for (std::size_t i = 0; i < std::size(kBetween); ++i)
        EXPECT_EQ(first.files[i].renamed, kBetween[i].renamedFirst) << kBetween[i].file << ": " << first.files[i].note;

    for (const Between& c : kBetween) {
        switch (c.what) {
        case Between::Nothing: break;
        case Between::NameTaken: tmp.write(newName(c), "foreign"); break;
        case Between::DirectoryAtName: tmp.mkdir(newName(c)); break;
        case Between::SourceGone: std::filesystem::remove(tmp.file(c.file)); break;
        case Between::SourceNowDirectory:
            std::filesystem::remove(tmp.file(c.file));
            tmp.mkdir(c.file);
            break;
        case Between::NameFreed: std::filesystem::remove(tmp.file(newName(c))); break;
        }
    }
    const engine::DryRunResult second = engine.DryRun(options, list);
    ASSERT_EQ(second.files.size(), std::size(kBetween));
    go();
    for (std::size_t i = 0; i < std::size(kBetween); ++i) {
        const Between& c = kBetween[i];
        const engine::PlannedFile& f = second.files[i];
        EXPECT_EQ(f.renamed, c.renamedSecond) << c.file << ": " << f.note;
        // GO did what the second dry run said, and reported what it noted.
        EXPECT_EQ(std::filesystem::is_regular_file(tmp.file(newName(c))) &&
                      tmp.read(newName(c)) == content(artist(c)) && !std::filesystem::exists(tmp.file(c.file)),
                  f.renamed)
            << c.file;
        if (f.note.rfind("not renamed", 0) == 0) {
            ASSERT_FALSE(ui.messages.empty()) << c.file;
            EXPECT_NE(ui.messages.back().find(tmp.file(c.file) + ": " + f.note), std::string::npos) << f.note;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DryRunSees, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TagInName" : "TextAndNumbers"; });

struct TagChange {
    const char* file;
    const char* artistBefore;  // nullptr: no tag
    enum How { Unchanged, InPlace, TimeKept, Appended, Replaced, Removed } how;
    const char* artistAfter;  // nullptr: the file is gone
};

const TagChange kTagChanges[] = {
    {"Unchanged.mp3", "Kept", TagChange::Unchanged, "Kept"},
    {"InPlace.mp3", "Old1", TagChange::InPlace, "New1"},
    // A tagger that puts the file's time back: only the time of change tells.
    {"TimeKept.mp3", "Old2", TagChange::TimeKept, "New2"},
    {"Appended.mp3", nullptr, TagChange::Appended, "New3"},
    // Another file of the same length and time in its place.
    {"Replaced.mp3", "Old4", TagChange::Replaced, "New4"},
    {"Removed.mp3", "Old5", TagChange::Removed, nullptr},
};

std::string nameFrom(const char* artist) { return artist ? std::string(artist) + ".mp3" : ""; }

TEST_F(EngineTest, DryRunReadsAgainTheTagOfAFileChangedSinceTheLastOne) {
    for (const TagChange& c : kTagChanges) {
        tmp.write(c.file, c.artistBefore ? content(c.artistBefore) : kMpegAudio);
        list_(c.file);
    }
    useArtist(0);
    // Only what is read of files left alone for a while is kept.
    std::this_thread::sleep_for(std::chrono::nanoseconds(engine::TagCache::kSettledNs + 200'000'000));
    const engine::DryRunResult first = engine.DryRun(options, list);
    ASSERT_EQ(first.files.size(), std::size(kTagChanges));
    for (std::size_t i = 0; i < first.files.size(); ++i)
        EXPECT_EQ(first.files[i].newName, nameFrom(kTagChanges[i].artistBefore)) << kTagChanges[i].file;

    for (const TagChange& c : kTagChanges) {
        const std::filesystem::path path = tmp.file(c.file);
        const auto time = std::filesystem::last_write_time(path);
        switch (c.how) {
        case TagChange::Unchanged: break;
        case TagChange::InPlace:
        case TagChange::Appended: tmp.write(c.file, content(c.artistAfter)); break;
        case TagChange::TimeKept:
            tmp.write(c.file, content(c.artistAfter));
            std::filesystem::last_write_time(path, time);
            break;
        case TagChange::Replaced:
            tmp.write("replacement", content(c.artistAfter));
            std::filesystem::last_write_time(tmp.file("replacement"), time);
            std::filesystem::rename(tmp.file("replacement"), path);
            break;
        case TagChange::Removed: std::filesystem::remove(path); break;
        }
    }
    const engine::DryRunResult second = engine.DryRun(options, list);
    ASSERT_EQ(second.files.size(), std::size(kTagChanges));
    for (std::size_t i = 0; i < second.files.size(); ++i) {
        const TagChange& c = kTagChanges[i];
        EXPECT_EQ(second.files[i].newName, nameFrom(c.artistAfter)) << c.file;
        EXPECT_EQ(second.files[i].renamed, c.artistAfter != nullptr) << c.file << ": " << second.files[i].note;
    }

    // The unchanged file's tag came from the first dry run: it gives its name even where it
    // cannot be opened now. A file just changed is read again, and fails.
    platform::setFaultHook([&](platform::Operation op, const std::string& path) {
        if (op == platform::Operation::Open && (path == tmp.file("Unchanged.mp3") || path == tmp.file("InPlace.mp3")))
            return platform::makeError(platform::ErrPathFileAccess, path);
        return platform::Error{};
    });
    const engine::DryRunResult third = engine.DryRun(options, list);
    platform::setFaultHook(nullptr);
    ASSERT_EQ(third.files.size(), std::size(kTagChanges));
    EXPECT_EQ(third.files[0].newName, "Kept.mp3");
    EXPECT_EQ(third.files[1].newName, "");

    // GO does what the second dry run said.
    go();
    EXPECT_EQ(tmp.snapshot(), (Files{{"Kept.mp3", content("Kept")}, {"New1.mp3", content("New1")},
                                     {"New2.mp3", content("New2")}, {"New3.mp3", content("New3")},
                                     {"New4.mp3", content("New4")}}));
}

}  // namespace
}  // namespace enginetest
