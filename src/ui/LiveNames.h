#pragma once
// Keeps the new-name column of lstConvert up to date: after every change of an option, of the
// destination or of the list, the engine's dry run goes over the whole list again on a thread
// of its own, so typing never waits for it. A change starts one at once; one that comes while
// a dry run is under way stops it, and the next starts when the changes pause.
#include "engine/ConversionList.h"
#include "engine/DryRun.h"
#include "engine/RenameOptions.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QThread;
class QWidget;

namespace engine {
class RenameEngine;
}

namespace ui {

class LiveNames : public QObject {
    Q_OBJECT
public:
    // options: the controls as GO would read them; list: the conversion list, read on the
    // window's thread only; undoLogPath: the window's undo log (the dry run never writes it).
    LiveNames(std::function<engine::RenameOptions()> options, const engine::ConversionList& list,
              const std::string& undoLogPath, QObject* parent = nullptr);
    ~LiveNames() override;

    // How long a change that stopped a dry run waits for the next one before starting anew.
    static constexpr int kSettleMs = 40;

    // Every control of the page counts as an option: a change schedules a dry run.
    void watch(QWidget* page);
    // Each time the window becomes the active one again, the names are looked at anew: the
    // user may have changed files elsewhere meanwhile.
    void watchActivation(QWidget* window);
    // Something the new names depend on changed. listChanged: the list itself.
    void schedule(bool listChanged = false);
    // While GO, Undo or Preview runs no dry run does: held stops the one under way and waits
    // for its thread. Released, the names are looked at again, for the files have moved.
    void hold();
    void release();
    // Nothing waits and nothing runs: the column shows what GO would do now.
    bool settled() const;
    // The last dry run's result, for the list as it was when it started; once.
    engine::DryRunResult takePlan() { return std::move(plan_); }
    // A result no longer shown: the next dry run fills it anew, which spares the window's
    // thread freeing it and the dry run making it again.
    void recycle(engine::DryRunResult spent) { spare_ = std::move(spent); }

signals:
    // A dry run is on its way; then its result is ready for takePlan().
    void pending();
    void planned();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Worker;
    void start();
    void finished();

    std::function<engine::RenameOptions()> options_;
    const engine::ConversionList& list_;
    std::unique_ptr<Worker> worker_;
    // The list as the dry run reads it: copied only when it has changed.
    std::shared_ptr<const engine::ConversionList> snapshot_;
    bool listChanged_ = true;
    QTimer settle_;
    QThread* thread_ = nullptr;
    engine::DryRunResult plan_;
    engine::DryRunResult spare_;
    bool again_ = false;
    int held_ = 0;
};

}  // namespace ui
