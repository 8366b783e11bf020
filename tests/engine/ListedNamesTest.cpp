// Once a new name is found taken, the run knows the destination's names from one listing of
// it, and the files' identities from their directories' listings. What another program
// changes there meanwhile must still come out right: no file lost, replaced or left behind
// for a name that was free after all.
#ifndef _WIN32

#include "EngineFixture.h"

#include <filesystem>

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using platform::Operation;

enum class Choice { Leave, Kill, Aside };

struct Change {
    const char* name;
    Choice choice;
    // Done to dst/ while the run renames b.mp3, after the listing was read.
    void (*change)(const fs::path& dst, const fs::path& src);
    Files expected;          // src/ and dst/ afterwards
    Files expectedTrash;     // the trash's files/
    const char* reportHas;   // "" for no report
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

// a.mp3 meets the taken "n 1.mp3" (so the listing is read), b.mp3 goes to the free "n 2.mp3",
// c.mp3 and d.mp3 follow to "n 3.mp3" (free when listed) and "n 4.mp3" (taken when listed).
const Change kChanges[] = {
    {"LeaveNameTakenSince", Choice::Leave,
     [](const fs::path& dst, const fs::path&) { std::ofstream(dst / "n 3.mp3") << "new 3"; },
     {{"src/a.mp3", "A"}, {"src/c.mp3", "C"}, {"src/d.mp3", "D"}, {"dst/n 1.mp3", "old 1"},
      {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "new 3"}, {"dst/n 4.mp3", "old 4"}},
     {}, "c.mp3: not renamed: n 3.mp3 already exists"},
    {"KillNameTakenSince", Choice::Kill,
     [](const fs::path& dst, const fs::path&) { std::ofstream(dst / "n 3.mp3") << "new 3"; },
     {{"dst/n 1.mp3", "A"}, {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "C"}, {"dst/n 4.mp3", "D"}},
     {{"n 1.mp3", "old 1"}, {"n 3.mp3", "new 3"}, {"n 4.mp3", "old 4"}}, ""},
    {"KillNameFreedSince", Choice::Kill,
     [](const fs::path& dst, const fs::path&) { fs::remove(dst / "n 4.mp3"); },
     {{"dst/n 1.mp3", "A"}, {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "C"}, {"dst/n 4.mp3", "D"}},
     {{"n 1.mp3", "old 1"}}, ""},
    {"AsideNameFreedSince", Choice::Aside,
     [](const fs::path& dst, const fs::path&) { fs::remove(dst / "n 4.mp3"); },
     {{"dst/n 1.mp3", "A"}, {"dst/n 1.old", "old 1"}, {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "C"},
      {"dst/n 4.mp3", "D"}},
     {}, ""},
    // The listing still has the foreign file at "n 4.mp3"; what stands there now is d.mp3
    // itself under a second name, which taking to the trash would make d.mp3's new name.
    {"KillRunFileLinkedThereSince", Choice::Kill,
     [](const fs::path& dst, const fs::path& src) {
         fs::remove(dst / "n 4.mp3");
         fs::create_hard_link(src / "d.mp3", dst / "n 4.mp3");
     },
     {{"src/d.mp3", "D"}, {"dst/n 1.mp3", "A"}, {"dst/n 2.mp3", "B"}, {"dst/n 3.mp3", "C"}, {"dst/n 4.mp3", "D"}},
     {{"n 1.mp3", "old 1"}}, "d.mp3: not renamed: n 4.mp3 is another file of this run"},
};

class ListedNames : public EngineTest, public ::testing::WithParamInterface<Change> {
protected:
    void TearDown() override { platform::setFaultHook({}); }
    Files trashFiles() const {
        Files files;
        const fs::path dir = fs::path(homeTrash()) / "files";
        if (!fs::exists(dir)) return files;
        for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = tmp.readFile(e.path());
        return files;
    }
};

TEST_P(ListedNames, ChangesAfterTheListingAreMetAtTheRename) {
    const Change& c = GetParam();
    const fs::path src = tmp.mkdir("src"), dst = tmp.mkdir("dst");
    addFiles({{"src/a.mp3", "A"}, {"src/b.mp3", "B"}, {"src/c.mp3", "C"}, {"src/d.mp3", "D"}});
    addFiles({{"dst/n 1.mp3", "old 1"}, {"dst/n 4.mp3", "old 4"}});
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) list_(name, "src");
    useText(0, "n");
    useNumbers(1, "1");
    options.dirDest = dst.string();
    options.optExistingLeave = c.choice == Choice::Leave;
    options.optExistingKill = c.choice == Choice::Kill;
    options.optExistingRename = c.choice == Choice::Aside;
    options.cboExt = ".old";
    bool changed = false;
    platform::setFaultHook([&](Operation op, const std::string& path) {
        if (op == Operation::Rename && !changed && path == (src / "b.mp3").string()) {
            changed = true;
            c.change(dst, src);
        }
        return platform::Error{};
    });
    go();
    platform::setFaultHook({});
    EXPECT_TRUE(changed);
    EXPECT_EQ(tmp.snapshot(), c.expected);
    EXPECT_EQ(trashFiles(), c.expectedTrash);
    if (*c.reportHas == 0) {
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    } else {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(c.reportHas), std::string::npos) << ui.messages[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Run, ListedNames, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest

#endif
