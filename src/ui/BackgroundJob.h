#pragma once
// Runs a GO or an Undo last on a thread of its own. The window's thread waits in an event loop
// meanwhile: the window repaints but takes no input, and after half a second a progress box
// shows how far the job is, with Cancel. The engine stays synchronous: what it tells the user
// is carried over to the window's thread and done there while the job waits.
#include "engine/UserInterface.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QWidget;

namespace ui {

class BackgroundJob : public engine::UserInterface {
public:
    // window: whose input is held back during a job; target: what the engine's calls reach,
    // on the window's thread.
    BackgroundJob(QWidget* window, engine::UserInterface& target);

    // Returns when work has returned. job names it in the progress box ("Renaming").
    void run(const QString& job, const std::function<void()>& work);

    // Tests: how long a job runs before the progress box shows.
    static constexpr int kProgressDelayMs = 500;

    void showMessage(const std::string& text) override;
    void showReport(const std::string& text) override;
    Answer ask(const std::string& question) override;
    void setBusy(bool busy) override;
    void refreshSourceList() override;
    void setUndoEnabled(bool enabled) override;
    void showSummary(const std::string& text) override;
    void progress(int done, int total, const std::string& current) override;
    bool cancelRequested() override;

private:
    void onWindowThread(const std::function<void()>& call);
    // A message or a report, which waits for its OK: the progress box keeps off it.
    void showBox(const std::function<void()>& show);

    QWidget* window_;
    engine::UserInterface& target_;
    std::atomic<bool> cancel_{false};
    bool messageShown_ = false;  // on the window's thread only
    std::mutex progressMutex_;
    int done_ = 0;
    int total_ = 0;
    std::string current_;
};

}  // namespace ui
