#pragma once
// A run of the real engine over real files in a fresh temporary directory.
#include "engine/modNyttNavnMotor.h"
#include "platform/Files.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace enginetest {

// Stands in for the window: records what the engine tells the user.
struct Recorder : engine::UserInterface {
    std::vector<std::string> messages;
    int refreshes = 0;
    bool busy = false;
    bool undoEnabled = false;
    void showMessage(const std::string& text) override { messages.push_back(text); }
    // Every question asked, and what the user answers.
    std::vector<std::string> questions;
    Answer answer = Answer::No;
    Answer ask(const std::string& question) override {
        questions.push_back(question);
        return answer;
    }
    void setBusy(bool b) override { busy = b; }
    void refreshSourceList() override { ++refreshes; }
    void setUndoEnabled(bool enabled) override { undoEnabled = enabled; }

    // Every progress call as "done/total current"; Cancel is pressed once cancelAfter files
    // have been announced (never when negative).
    std::vector<std::string> progressSeen;
    int cancelAfter = -1;
    void progress(int done, int total, const std::string& current) override {
        progressSeen.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + current);
    }
    bool cancelRequested() override {
        return cancelAfter >= 0 && static_cast<int>(progressSeen.size()) >= cancelAfter;
    }
};

using Files = std::map<std::string, std::string>;

// A part in use, taking the given source.
inline void setText(engine::RenameOptions& o, int part, const std::string& text) {
    o.chkUse[part] = 1;
    o.txtText[part] = text;
}
inline void setNumbers(engine::RenameOptions& o, int part, const std::string& start, const std::string& step,
                       bool ascending) {
    o.chkUse[part] = 1;
    o.optText[part] = false;
    o.optNumbers[part] = true;
    o.txtStart[part] = start;
    o.lblIncr[part] = step;
    o.optAscending[part] = ascending;
    o.optDescending[part] = !ascending;
}
inline void setOld(engine::RenameOptions& o, int part) {
    o.chkUse[part] = 1;
    o.optText[part] = false;
    o.optOld[part] = true;
}

// An ID3v1 tag with the given title, artist and genre; album "Album", year 1999, comment "Comment".
inline std::string tagField(const std::string& text, std::size_t width, char pad = ' ') {
    std::string f = text.substr(0, width);
    f.resize(width, pad);
    return f;
}
inline std::string tagBytes(const std::string& title, const std::string& artist, unsigned char genre, char pad = ' ') {
    return "TAG" + tagField(title, 30, pad) + tagField(artist, 30, pad) + tagField("Album", 30, pad) + "1999" +
           tagField("Comment", 30, pad) + std::string(1, static_cast<char>(genre));
}
// The start of an MPEG audio file, before its tag.
inline const std::string kMpegAudio = std::string("\xff\xfb\x90\x64", 4) + std::string(400, '\x11');

class EngineTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    testsupport::TempDir logDir;
#ifndef _WIN32
    // "Delete Existing File" takes files to the home trash: the test's own, not the user's.
    testsupport::TempDir dataHome;
    testsupport::ScopedEnv dataHomeSet{"XDG_DATA_HOME", dataHome.path().c_str()};
    std::string homeTrash() const { return (dataHome.path() / "Trash").string(); }
#endif
    Recorder ui;
    engine::RenameEngine engine{ui, logDir.file("undo.dat")};
    engine::RenameOptions options;
    engine::ConversionList list;

    EngineTest() { options.dirDest = tmp.path().string(); }

    // Writes the files into dir (relative to tmp) and lists them, in the order given.
    void addFiles(const Files& files, const std::string& dir = "") {
        for (const auto& [name, content] : files) tmp.write(dir.empty() ? name : dir + "/" + name, content);
    }
    void list_(const std::string& name, const std::string& dir = "") {
        const std::string stored = dir.empty() ? tmp.stored() : (tmp.path() / dir / "").string();
        ASSERT_EQ(list.add(name, stored), engine::ConversionList::AddResult::Added);
    }
    void useText(int part, const std::string& text) { setText(options, part, text); }
    void useNumbers(int part, const std::string& start, const std::string& step = "1", bool ascending = true) {
        setNumbers(options, part, start, step, ascending);
    }
    void useOld(int part) { setOld(options, part); }
    void useArtist(int part) {
        options.chkUse[part] = 1;
        options.optText[part] = false;
        options.optID3[part] = true;
        options.optID3Title[part] = false;
        options.optID3Artist[part] = true;
    }
    void go() { engine.Go(options, list); }

    std::uint16_t attributes(const std::string& name) {
        std::uint16_t a = 0xffff;
        EXPECT_FALSE(platform::getAttributes(tmp.file(name), a)) << name;
        return a;
    }
    std::uintmax_t logSize() { return std::filesystem::file_size(logDir.file("undo.dat")); }
};

}  // namespace enginetest
