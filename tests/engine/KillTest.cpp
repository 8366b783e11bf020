// A run or an Undo killed at any step (SIGKILL in a child process, through the fault hook),
// then Undo in a fresh engine: every file is back byte for byte, with its name and
// attributes, and nothing of the run is left beside it.
#ifndef _WIN32

#include "EngineFixture.h"
#include "id3/ID3v2Bytes.h"
#include "platform/PosixSupport.h"
#include "support/Attributes.h"

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace enginetest {
namespace {

using platform::Operation;

std::string field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}
std::string tag(const std::string& title, unsigned char genre) {
    return "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "1999" + field("Comment", 30) +
           std::string(1, static_cast<char>(genre));
}
std::string audio(char fill) { return std::string("\xff\xfb\x90\x64", 4) + std::string(700, fill); }

// Name -> content and attributes, of every file below a directory (hidden ones included).
using State = std::map<std::string, std::pair<std::string, std::uint16_t>>;
State stateOf(const std::filesystem::path& root) {
    State s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::uint16_t a = 0xffff;
        platform::getAttributes(e.path().string(), a);
        s[std::filesystem::relative(e.path(), root).generic_string()] = {testsupport::TempDir::readFile(e.path()), a};
    }
    return s;
}

// Where the child kills itself: before the n-th operation of this kind on a path that ends
// with `path` (or holds it, when it starts with '*').
struct KillPoint {
    const char* name;
    Operation op;
    const char* path;
    int occurrence;
    bool otherVolumeOnly;
    bool beforeAnyChange = false;
};

bool matches(const std::string& path, const std::string& pattern) {
    if (!pattern.empty() && pattern[0] == '*') return path.find(pattern.substr(1)) != std::string::npos;
    return path.size() >= pattern.size() && path.compare(path.size() - pattern.size(), pattern.size(), pattern) == 0;
}

// Runs work in a child process that is killed at the point; true when it was.
bool killedAt(const KillPoint& k, const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int seen = 0;
        platform::setFaultHook([&](Operation op, const std::string& path) {
            if (op == k.op && matches(path, k.path) && ++seen == k.occurrence) ::kill(::getpid(), SIGKILL);
            return platform::Error{};
        });
        work();
        ::_exit(0);  // the point was never reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// An ID3v2.3 tag with room for the new values: the run writes it in place.
std::string v2Tag() {
    using id3test::frame23, id3test::latin1;
    return id3test::tag(3, 0, frame23("TIT2", latin1("Alpha")) + frame23("TPE1", latin1("Artist")) + std::string(300, '\0'));
}

// Three files: a tagged one (its ID3v1 and ID3v2 tags are rewritten in place), an untagged
// one (a tag is appended), a tagged one that is read-only; each with attributes of its own,
// all changed.
class KillTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    testsupport::TempDir logDir;
    std::unique_ptr<posixtest::DirUnder> shm;
    engine::RenameOptions options;
    std::filesystem::path destination;

    void prepare(bool otherVolume) {
        tmp.mkdir("src");
        tmp.write("src/a.mp3", v2Tag() + audio('a') + tag("Alpha", 17));
        tmp.write("src/b.mp3", audio('b'));
        tmp.write("src/c.mp3", audio('c') + tag("Gamma", 3));
        ASSERT_FALSE(platform::setAttributes(tmp.file("src/a.mp3"), platform::AttrHidden));
        ASSERT_FALSE(platform::setAttributes(tmp.file("src/c.mp3"), platform::AttrReadOnly | platform::AttrArchive));
        if (otherVolume) {
            shm = std::make_unique<posixtest::DirUnder>("/dev/shm");
            destination = shm->path();
        } else {
            destination = tmp.mkdir("dst");
        }
        setText(options, 0, "n");
        setNumbers(options, 1, "1", "1", true);
        options.dirDest = destination.string();
        options.optAtribKeep = false;
        options.optAtribChange = true;
        options.chkAtribSystem = 1;
        options.optID3Keep = false;
        options.optID3Change = true;
        options.chkID3ChangeArtist = 1;
        options.txtID3NewArtist = "Someone Else";
        options.chkID3ChangeTitle = 1;
        options.optID3Text = false;
        options.optID3Num = true;
        options.txtID3NumStart = "1";
    }
    void go() {
        Recorder ui;
        engine::RenameEngine engine(ui, logDir.file("undo.dat"));
        engine::ConversionList list;
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) list.add(n, (tmp.path() / "src" / "").string());
        engine.Go(options, list);
    }
    std::vector<std::string> undo() {
        Recorder ui;
        engine::RenameEngine fresh(ui, logDir.file("undo.dat"));
        fresh.UndoLast();
        return ui.messages;
    }
    bool otherVolumeAvailable() {
        posixtest::DirUnder probe("/dev/shm");
        return probe.ok() && posixtest::deviceOf(probe.path()) != posixtest::deviceOf(tmp.path()) &&
               posixtest::userXattrs(probe.path()) && posixtest::userXattrs(tmp.path());
    }
};

const KillPoint kRunKills[] = {
    {"BeforeTheFirstJournalEntry", Operation::Write, "undo.dat.journal", 2, false, true},
    {"BeforeAnAttributeChange", Operation::SetAttributes, "src/b.mp3", 1, false},
    {"BeforeTheTagStepClearsAttributes", Operation::SetAttributes, "src/b.mp3", 2, false},
    {"BeforeATagIsWrittenInPlace", Operation::Write, "src/a.mp3", 1, false},
    {"BeforeTheOldID3v2RegionIsKept", Operation::Append, "undo.dat.id3v2", 2, false},
    {"BeforeTheID3v2TagIsWritten", Operation::Write, "src/a.mp3", 2, false},
    {"BeforeATagIsAppended", Operation::Append, "src/b.mp3", 1, false},
    {"BeforeARename", Operation::Rename, "src/b.mp3", 1, false},
    {"BeforeARecord", Operation::Write, "undo.dat", 2, false},
    {"BeforeTheLastRecord", Operation::Write, "undo.dat", 3, false},
    {"BeforeTheCopyIsOpened", Operation::Open, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheCopyIsWritten", Operation::Write, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheCopyTakesItsName", Operation::Rename, "*.n 2.mp3.bmx-tmp-", 1, true},
    {"BeforeTheOriginalIsRemoved", Operation::Remove, "src/b.mp3", 1, true},
};

struct KillCase {
    KillPoint point;
    bool otherVolume;
};

std::vector<KillCase> killCases() {
    std::vector<KillCase> cases;
    for (bool other : {false, true})
        for (const auto& k : kRunKills)
            if (other || !k.otherVolumeOnly) cases.push_back({k, other});
    return cases;
}

class KilledRun : public KillTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledRun, UndoInANewProcessGivesEveryFileBack) {
    const KillCase& c = GetParam();
    if (c.otherVolume && !otherVolumeAvailable())
        GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(c.otherVolume);
    const State before = stateOf(tmp.path() / "src");
    ASSERT_TRUE(killedAt(c.point, [&] { go(); })) << "the run never reached " << c.point.name;
    if (!c.point.beforeAnyChange) {
        EXPECT_NE(stateOf(tmp.path() / "src"), before);  // the kill came mid-run
    }

    const std::vector<std::string> messages = undo();
    EXPECT_EQ(stateOf(tmp.path() / "src"), before);
    EXPECT_TRUE(stateOf(destination).empty());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(KillPoints, KilledRun, ::testing::ValuesIn(killCases()), [](const auto& info) {
    return std::string(info.param.otherVolume ? "OtherVolume_" : "SameVolume_") + info.param.point.name;
});

// The next GO removes the copy a killed move left, as Undo would: it alone knows of it.
TEST_F(KillTest, TheNextGoRemovesTheCopyAKilledMoveLeft) {
    if (!otherVolumeAvailable()) GTEST_SKIP() << "needs /dev/shm on another file system, with user extended attributes";
    prepare(true);
    ASSERT_TRUE(killedAt({"BeforeTheCopyTakesItsName", Operation::Rename, "*.n 2.mp3.bmx-tmp-", 1, true}, [&] { go(); }));
    const State left = stateOf(destination);
    ASSERT_EQ(left.size(), 2u);  // "n 1.mp3" and the copy of b
    tmp.write("other.mp3", "other");
    Recorder ui;
    engine::RenameEngine fresh(ui, logDir.file("undo.dat"));
    engine::ConversionList list;
    list.add("other.mp3", tmp.stored());
    engine::RenameOptions plain;
    setText(plain, 0, "renamed");
    plain.dirDest = tmp.path().string();
    fresh.Go(plain, list);
    State now = stateOf(destination);
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(now.count("n 1.mp3"), 1u);
    EXPECT_TRUE(std::filesystem::exists(tmp.file("src/b.mp3")));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("renamed.mp3")));
}

// An Undo killed midway and run again ends exact; one more Undo after that changes nothing.
TEST_F(KillTest, KilledUndoRunAgainEndsExactAndASecondUndoChangesNothing) {
    for (bool other : {false, true}) {
        if (other && !otherVolumeAvailable()) continue;
        SCOPED_TRACE(other ? "other volume" : "same volume");
        prepare(other);
        const State before = stateOf(tmp.path() / "src");
        go();
        const State renamed = stateOf(destination);
        ASSERT_EQ(renamed.size(), 3u);
        for (const KillPoint& k : {KillPoint{"BeforeTheSecondRenameBack", Operation::Rename, "*n 2.mp3", 1, false},
                                   KillPoint{"BeforeATagGoesBack", Operation::Write, "src/a.mp3", 1, false}}) {
            SCOPED_TRACE(k.name);
            ASSERT_TRUE(killedAt(k, [&] { undo(); })) << "Undo never reached " << k.name;
            EXPECT_NE(stateOf(tmp.path() / "src"), before);
        }
        const std::vector<std::string> messages = undo();
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
        EXPECT_TRUE(stateOf(destination).empty());
        EXPECT_TRUE(undo().empty());
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
        // Clean slate for the next volume.
        std::filesystem::remove_all(tmp.path() / "src");
        std::filesystem::remove_all(tmp.path() / "dst");
        shm.reset();
    }
}

}  // namespace
}  // namespace enginetest

#endif  // _WIN32
