#pragma once
// A run of three files with every change a run makes (names, attributes, tags), and what a
// test needs to kill it or its Undo at any step and compare every file with what it was.
#ifndef _WIN32

#include "EngineFixture.h"
#include "id3/ID3v2Bytes.h"
#include "platform/PosixSupport.h"
#include "support/Attributes.h"

#include <csignal>
#include <functional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace enginetest {

using platform::Operation;

// What a file is: its bytes, attributes, mode and owner.
struct FileState {
    std::string content;
    std::uint16_t attributes = 0xffff;
    unsigned mode = 0, uid = 0, gid = 0;
    bool operator==(const FileState&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const FileState& f) {
    return out << f.content.size() << " bytes, attributes " << f.attributes << ", mode " << std::oct << f.mode
               << std::dec << ", owner " << f.uid << ":" << f.gid;
}

using platform::Operation;

inline std::string field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}
inline std::string tag(const std::string& title, unsigned char genre) {
    return "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "1999" + field("Comment", 30) +
           std::string(1, static_cast<char>(genre));
}
inline std::string audio(char fill) { return std::string("\xff\xfb\x90\x64", 4) + std::string(700, fill); }

// Name -> what the file is, of every file below a directory (hidden ones included).
using State = std::map<std::string, FileState>;
inline State stateOf(const std::filesystem::path& root) {
    State s;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        FileState& f = s[std::filesystem::relative(e.path(), root).generic_string()];
        f.content = testsupport::TempDir::readFile(e.path());
        platform::getAttributes(e.path().string(), f.attributes);
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0) {
            f.mode = st.st_mode & 07777;
            f.uid = st.st_uid;
            f.gid = st.st_gid;
        }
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

// A kill point of a run onto this volume or onto another one.
struct KillCase {
    KillPoint point;
    bool otherVolume;
};
// Every point on the same volume, then every point again onto another volume.
template <std::size_t N>
std::vector<KillCase> killCasesOf(const KillPoint (&points)[N]) {
    std::vector<KillCase> cases;
    for (bool other : {false, true})
        for (const auto& k : points)
            if (other || !k.otherVolumeOnly) cases.push_back({k, other});
    return cases;
}
inline void PrintTo(const KillCase& c, std::ostream* os) {
    *os << (c.otherVolume ? "onto another volume, " : "") << c.point.name;
}
inline std::string killCaseName(const ::testing::TestParamInfo<KillCase>& info) {
    return std::string(info.param.otherVolume ? "OtherVolume_" : "SameVolume_") + info.param.point.name;
}

inline bool matches(const std::string& path, const std::string& pattern) {
    if (!pattern.empty() && pattern[0] == '*') return path.find(pattern.substr(1)) != std::string::npos;
    return path.size() >= pattern.size() && path.compare(path.size() - pattern.size(), pattern.size(), pattern) == 0;
}

// Runs work in a child process that is killed at the point; true when it was.
inline bool killedAt(const KillPoint& k, const std::function<void()>& work) {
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
inline std::string v2Tag() {
    using id3test::frame23, id3test::latin1;
    return id3test::tag(3, 0, frame23("TIT2", latin1("Alpha")) + frame23("TPE1", latin1("Artist")) + std::string(300, '\0'));
}

// An ID3v2.3 tag with a picture and no room for the new values: the run rewrites the file.
inline std::string v2TagWithoutRoom() {
    using id3test::frame23, id3test::latin1;
    std::string picture(2000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 13 + 1);
    return id3test::tag(3, 0, frame23("TIT2", latin1("Delta")) + frame23("TPE1", latin1("Artist")) +
                                  frame23("APIC", std::string("\0image/png\0\x03\0", 13) + picture));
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
    void go(std::initializer_list<const char*> names = {"a.mp3", "b.mp3", "c.mp3"}) {
        Recorder ui;
        engine::RenameEngine engine(ui, logDir.file("undo.dat"));
        engine::ConversionList list;
        for (const char* n : names) list.add(n, (tmp.path() / "src" / "").string());
        engine.Go(options, list);
    }
    // GO over names killed at the point, then Undo in a new process: every file is back as it
    // was, and nothing of the run is left.
    void killThenUndo(const KillPoint& point, std::initializer_list<const char*> names) {
        const State before = stateOf(tmp.path() / "src");
        ASSERT_TRUE(killedAt(point, [&] { go(names); })) << "the run never reached " << point.name;
        if (!point.beforeAnyChange) {
            EXPECT_NE(stateOf(tmp.path() / "src"), before);  // the kill came mid-run
        }
        const std::vector<std::string> messages = undo();
        EXPECT_EQ(stateOf(tmp.path() / "src"), before);
        EXPECT_TRUE(stateOf(destination).empty());
        EXPECT_TRUE(messages.empty()) << messages.front();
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
    // body(otherVolume) after prepare, into this volume and into another one where there is
    // one, each from a clean slate.
    void onEachVolume(const std::function<void(bool)>& body) {
        for (bool other : {false, true}) {
            if (other && !otherVolumeAvailable()) continue;
            SCOPED_TRACE(other ? "other volume" : "same volume");
            prepare(other);
            body(other);
            std::filesystem::remove_all(tmp.path() / "src");
            std::filesystem::remove_all(tmp.path() / "dst");
            shm.reset();
        }
    }
    // The next GO in a fresh engine, as after a restart: `name` in that directory (stored
    // form) renamed to "renamed" beside it. Returns how many files stay listed.
    int goRenaming(Recorder& ui, const std::string& name, const std::string& directory) {
        engine::RenameEngine fresh(ui, logDir.file("undo.dat"));
        engine::ConversionList list;
        list.add(name, directory);
        engine::RenameOptions plain;
        setText(plain, 0, "renamed");
        plain.dirDest = directory;
        fresh.Go(plain, list);
        return list.size();
    }
};

}  // namespace enginetest

#endif  // _WIN32
