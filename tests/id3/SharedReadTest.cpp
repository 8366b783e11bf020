// Reads of one file's tag that share one read of the file, and where they must not.
#include "TagFixture.h"
#include "id3/modCode.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace id3test;
using testsupport::TempDir;

const std::string kFirst = tagBytes("First", "Artist one", "Album", "1999", "Comment", 17);
const std::string kSecond = tagBytes("Second", "Artist two", "Album", "2000", "Comment", 9);

// Counts the opens of every path.
struct OpenCounter {
    std::map<std::string, int> opens;
    std::string failing;  // opens of this path fail
    FaultHookGuard guard{[this](platform::Operation op, const std::string& path) -> platform::Error {
        if (op != platform::Operation::Open) return {};
        ++opens[path];
        if (path == failing) return platform::makeError(platform::ErrPathFileAccess, path);
        return {};
    }};
};

id3::TagChangeOptions numberedTitles() {
    id3::TagChangeOptions o;
    o.chkID3ChangeTitle = 1;
    o.optID3Text = false;
    o.optID3Num = true;
    return o;
}

class SharedReadTest : public testing::Test {
protected:
    TempDir dir;
    id3::TagState state;
    id3::TagImage oldTag{};

    void read(const std::string& name, const id3::TagChangeOptions& o = {}) {
        id3::ReadTag(state, o, name, dir.stored(), oldTag);
    }
};

// Two name parts read the tag: the file is opened once, and both see the one title number
// the file takes.
TEST_F(SharedReadTest, ReadsOfTheSharedFileOpenItOnce) {
    dir.write("a.mp3", audio("a") + kFirst);
    OpenCounter counter;
    id3::ShareTagReads(state, dir.file("a.mp3"));
    state.titleNumber = 5;
    read("a.mp3", numberedTitles());
    EXPECT_EQ(imageText(oldTag), kFirst);
    read("a.mp3", numberedTitles());
    EXPECT_EQ(imageText(oldTag), kFirst);
    EXPECT_EQ(state.tag.Artist, pad("Artist one", 30));
    EXPECT_EQ(state.tag.Title, " 5");
    EXPECT_EQ(state.titleNumber, 6);
    EXPECT_EQ(counter.opens[dir.file("a.mp3")], 1);
}

// However often a file's tag is read, name parts and the written tag see one number; the
// next file takes the next one. Reads of a file that is not shared number a title each.
TEST_F(SharedReadTest, EachSharedFileTakesOneTitleNumber) {
    dir.write("a.mp3", audio("a") + kFirst);
    dir.write("b.mp3", audio("b") + kSecond);
    dir.write("c.mp3", audio("c") + kSecond);
    id3::TagChangeOptions o = numberedTitles();
    o.ldlID3NumStep = "2";
    state.titleNumber = 5;
    std::vector<std::string> titles;
    id3::TagImage newTag{};
    ScriptedTrap trap;
    for (const char* name : {"a.mp3", "b.mp3"}) {
        id3::ShareTagReads(state, dir.file(name));
        read(name, o);
        titles.push_back(state.tag.Title);
        read(name, o);
        titles.push_back(state.tag.Title);
        ASSERT_EQ(id3::WriteTag(state, o, name, dir.stored(), oldTag, newTag, trap.callback()),
                  id3::WriteOutcome::Done);
    }
    id3::ShareTagReads(state, {});
    read("c.mp3", o);
    titles.push_back(state.tag.Title);
    read("c.mp3", o);
    titles.push_back(state.tag.Title);
    EXPECT_EQ(titles, (std::vector<std::string>{" 5", " 5", " 7", " 7", " 9", " 11"}));
    EXPECT_EQ(dir.read("a.mp3"), audio("a") + tagBytes("5", "Artist one", "Album", "1999", "Comment", 17));
    EXPECT_EQ(dir.read("b.mp3"), audio("b") + tagBytes("7", "Artist two", "Album", "2000", "Comment", 9));
    EXPECT_EQ(state.titleNumber, 13);
}

TEST_F(SharedReadTest, OtherFilesAreReadFromTheirOwnBytes) {
    dir.write("a.mp3", audio("a") + kFirst);
    dir.write("b.mp3", audio("b") + kSecond);
    id3::ShareTagReads(state, dir.file("a.mp3"));
    read("a.mp3");
    read("b.mp3");
    EXPECT_EQ(imageText(oldTag), kSecond);
    read("a.mp3");
    EXPECT_EQ(imageText(oldTag), kFirst);
}

// The bytes are shared only until the tag is written: a read after WriteTag sees the new tag.
TEST_F(SharedReadTest, WriteTagEndsTheSharing) {
    dir.write("a.mp3", audio("a") + kFirst);
    id3::ShareTagReads(state, dir.file("a.mp3"));
    read("a.mp3");
    id3::TagChangeOptions changeTitle;
    changeTitle.chkID3ChangeTitle = 1;
    changeTitle.txtID3NewTitle = "Written";
    id3::TagImage newTag{};
    ScriptedTrap trap;
    ASSERT_EQ(id3::WriteTag(state, changeTitle, "a.mp3", dir.stored(), oldTag, newTag, trap.callback()),
              id3::WriteOutcome::Done);
    EXPECT_EQ(imageText(oldTag), kFirst);
    read("a.mp3");
    EXPECT_EQ(imageText(oldTag), tagBytes("Written", "Artist one", "Album", "1999", "Comment", 17));
    EXPECT_TRUE(trap.numbers.empty());
}

// A read that failed is not shared: the next read goes to the file again.
TEST_F(SharedReadTest, FailedReadIsTriedAgain) {
    dir.write("a.mp3", audio("a") + kFirst);
    OpenCounter counter;
    counter.failing = dir.file("a.mp3");
    id3::ShareTagReads(state, dir.file("a.mp3"));
    read("a.mp3");
    EXPECT_EQ(state.tag.Header, "");
    counter.failing.clear();
    read("a.mp3");
    EXPECT_EQ(imageText(oldTag), kFirst);
    EXPECT_EQ(counter.opens[dir.file("a.mp3")], 2);
}

// Without sharing, or after it was switched off, every read sees the file as it is now.
TEST_F(SharedReadTest, UnsharedReadsSeeEveryChange) {
    for (const bool sharedBefore : {false, true}) {
        SCOPED_TRACE(sharedBefore ? "sharing switched off" : "never shared");
        dir.write("a.mp3", audio("a") + kFirst);
        if (sharedBefore) {
            id3::ShareTagReads(state, dir.file("a.mp3"));
            read("a.mp3");
            id3::ShareTagReads(state, {});
        }
        read("a.mp3");
        EXPECT_EQ(imageText(oldTag), kFirst);
        dir.write("a.mp3", audio("a") + kSecond);
        read("a.mp3");
        EXPECT_EQ(imageText(oldTag), kSecond);
    }
}

}  // namespace
