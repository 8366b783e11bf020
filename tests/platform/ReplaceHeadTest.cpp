// A file rewritten with a new head through a temporary file beside it: the original stays as
// it was until the one rename, whatever step fails, and its attributes go with the new file.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using platform::Error;
using platform::Operation;
using testsupport::TempDir;
using Snapshot = std::map<std::string, std::string>;

namespace {

const std::string kOld = "OLD-HEAD|" + std::string(3 << 19, 'a') + "tail";  // more than one copy buffer
const std::string kHead = "A NEW AND LONGER HEAD|";

class ReplaceHeadTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setFaultHook({}); }

    Error replace(std::string* temporaryOut = nullptr) {
        std::string temporary;
        if (Error e = platform::temporaryNameBeside(dir.file("song.mp3"), temporary)) return e;
        if (temporaryOut) *temporaryOut = temporary;
        return platform::replaceHead(dir.file("song.mp3"), 9, kHead.data(), kHead.size(), temporary);
    }

    TempDir dir;
};

TEST_F(ReplaceHeadTest, NewHeadThenTheRest) {
    dir.write("song.mp3", kOld);
    namespace fs = std::filesystem;
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    const bool posix = platform::kSeparator == '/';
    if (posix) fs::permissions(dir.file("song.mp3"), perms);
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrHidden | platform::AttrArchive));
    std::string temporary;
    ASSERT_FALSE(replace(&temporary));
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"song.mp3", kHead + kOld.substr(9)}}));
    std::uint16_t attributes = 0;
    ASSERT_FALSE(platform::getAttributes(dir.file("song.mp3"), attributes));
    EXPECT_EQ(attributes, platform::AttrHidden | platform::AttrArchive);
    if (posix) EXPECT_EQ(fs::status(dir.file("song.mp3")).permissions(), perms);  // not the umask's
    // The temporary name is one that the search for a killed move's leftovers finds.
    dir.write(temporary.substr(dir.stored().size()), "left over");
    std::vector<std::string> leftovers;
    ASSERT_FALSE(platform::findMoveLeftovers(dir.file("song.mp3"), leftovers));
    EXPECT_EQ(leftovers, std::vector<std::string>{temporary});
}

TEST_F(ReplaceHeadTest, ReadOnlyShortOrTakenIsRefused) {
    dir.write("song.mp3", kOld);
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrReadOnly));
    EXPECT_EQ(replace().number, 75);
    ASSERT_FALSE(platform::setAttributes(dir.file("song.mp3"), platform::AttrNormal));
    EXPECT_EQ(platform::replaceHead(dir.file("song.mp3"), kOld.size() + 1, "x", 1, dir.file("tmp")).number, 75);
    dir.write("taken", "someone else's");
    EXPECT_EQ(platform::replaceHead(dir.file("song.mp3"), 9, "x", 1, dir.file("taken")).number, 58);
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"song.mp3", kOld}, {"taken", "someone else's"}}));
}

// The caller hears of the temporary before it is made and once it exists, with the identity
// and length the new file then has; a note refused, or another file at the name, stops it all.
TEST_F(ReplaceHeadTest, TellsTheNewFileBeforeWritingAndChecksTheOldOne) {
    dir.write("song.mp3", kOld);
    platform::FileId checked;
    ASSERT_FALSE(platform::fileIdentity(dir.file("song.mp3"), checked));
    std::string temporary;
    ASSERT_FALSE(platform::temporaryNameBeside(dir.file("song.mp3"), temporary));
    std::vector<platform::FileStatus> told;
    std::vector<bool> existed;
    platform::HeadReplacement checks{&checked, [&](const platform::FileStatus* made) {
                                         existed.push_back(std::filesystem::exists(temporary));
                                         if (made) told.push_back(*made);
                                         return Error{};
                                     }};
    ASSERT_FALSE(platform::replaceHead(dir.file("song.mp3"), 9, kHead.data(), kHead.size(), temporary, checks));
    EXPECT_EQ(existed, (std::vector<bool>{false, true}));
    ASSERT_EQ(told.size(), 1u);
    platform::FileStatus now;
    ASSERT_FALSE(platform::fileStatus(dir.file("song.mp3"), now));
    EXPECT_EQ(told[0].id, now.id);
    EXPECT_EQ(told[0].size, kHead.size() + kOld.size() - 9);
    EXPECT_EQ(now.size, told[0].size);

    // The file checked was replaced by the run itself: the one there now is another.
    const std::string rewritten = dir.read("song.mp3");
    EXPECT_EQ(platform::replaceHead(dir.file("song.mp3"), 9, "x", 1, temporary, checks).number, 53);
    platform::HeadReplacement refusing{nullptr, [](const platform::FileStatus* made) {
                                           return made ? platform::makeError(platform::ErrDiskFull) : Error{};
                                       }};
    EXPECT_EQ(platform::replaceHead(dir.file("song.mp3"), 9, "x", 1, temporary, refusing).number,
              platform::ErrDiskFull);
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"song.mp3", rewritten}}));
}

struct Failure {
    const char* name;
    Operation operation;
    bool onTemporary;  // else on the file itself
    int call = 1;      // the call that fails: 2 has a part of the copy done
};
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class ReplaceHeadFailureTest : public ReplaceHeadTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(ReplaceHeadFailureTest, LeavesTheFileAndNoTemporary) {
    const Failure& f = GetParam();
    dir.write("song.mp3", kOld);
    int calls = 0;
    platform::setFaultHook([&](Operation op, const std::string& path) -> Error {
        const bool temporary = path.find(".bmx-tmp-") != std::string::npos;
        if (op == f.operation && temporary == f.onTemporary && ++calls == f.call)
            return platform::makeError(platform::ErrDiskFull);
        return {};
    });
    EXPECT_EQ(replace().number, platform::ErrDiskFull);
    platform::setFaultHook({});
    EXPECT_EQ(dir.snapshot(), (Snapshot{{"song.mp3", kOld}}));
}

INSTANTIATE_TEST_SUITE_P(Steps, ReplaceHeadFailureTest,
                         ::testing::Values(Failure{"OpenFile", Operation::Open, false},
                                           Failure{"OpenTemporary", Operation::Open, true},
                                           Failure{"Read", Operation::Read, false, 2},
                                           Failure{"Write", Operation::Write, true, 2},
                                           Failure{"Flush", Operation::Flush, true},
                                           Failure{"Rename", Operation::Rename, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
