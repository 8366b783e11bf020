#pragma once
// A run of the real engine over real files in a fresh temporary directory.
#include "engine/modNyttNavnMotor.h"
#include "platform/Files.h"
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
    void setBusy(bool b) override { busy = b; }
    void refreshSourceList() override { ++refreshes; }
    void setUndoEnabled(bool enabled) override { undoEnabled = enabled; }
};

using Files = std::map<std::string, std::string>;

class EngineTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    testsupport::TempDir logDir;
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
    void useText(int part, const std::string& text) {
        options.chkUse[part] = 1;
        options.txtText[part] = text;
    }
    void useNumbers(int part, const std::string& start, const std::string& step = "1", bool ascending = true) {
        options.chkUse[part] = 1;
        options.optText[part] = false;
        options.optNumbers[part] = true;
        options.txtStart[part] = start;
        options.lblIncr[part] = step;
        options.optAscending[part] = ascending;
        options.optDescending[part] = !ascending;
    }
    void useOld(int part) {
        options.chkUse[part] = 1;
        options.optText[part] = false;
        options.optOld[part] = true;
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
