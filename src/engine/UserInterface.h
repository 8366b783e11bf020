#pragma once
// How the engine speaks to the user. The window implements it with Qt; tests record.
#include <string>

namespace engine {

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A modal box titled with the program's name, OK button, no icon.
    virtual void showMessage(const std::string& text) = 0;
    // The report after a run or an undo: the files not handled as asked, one a line, as many
    // as there were. A message unless the window has a better place for long text.
    virtual void showReport(const std::string& text) { showMessage(text); }
    enum class Answer { Yes, No, Cancel };
    // The same box with Yes, No and Cancel. Where nobody can be asked nothing is done.
    virtual Answer ask(const std::string& question) {
        (void)question;
        return Answer::Cancel;
    }
    virtual void setBusy(bool busy) = 0;
    // Re-read the source listing and refill the source list.
    virtual void refreshSourceList() = 0;
    virtual void setUndoEnabled(bool enabled) = 0;
    // After a run or an undo, one line of what it came to ("30 files renamed."), for the
    // window's status line; the report, when there is one, follows as a message.
    virtual void showSummary(const std::string& text) { (void)text; }
    // Before each file of a run or an undo: how many files are done of how many, and the file
    // taken next. Called on the thread that runs the job, so it must be cheap.
    virtual void progress(int done, int total, const std::string& current) {
        (void)done, (void)total, (void)current;
    }
    // Asked before each file: true stops the job there, after the file in hand.
    virtual bool cancelRequested() { return false; }
};

}  // namespace engine
