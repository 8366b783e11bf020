#include "ui/BackgroundJob.h"

#include "ui/MessageBox.h"
#include "ui/NameListModel.h"
#include "ui/frmProgress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace ui {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Drops, not queues, what the user does to the window while a job runs: a second click on GO
// must not start a second run afterwards. Other windows (the progress box, a message) get
// their input.
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Close && !isInput(type)) return false;
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || widget->window() != window_) return false;
        // A close that is only swallowed counts as accepted.
        if (type == QEvent::Close) event->ignore();
        return true;
    }

private:
    QWidget* window_;
};

}  // namespace

BackgroundJob::BackgroundJob(QWidget* window, engine::UserInterface& target) : window_(window), target_(target) {}

void BackgroundJob::run(const QString& job, const std::function<void()>& work) {
    cancel_ = false;
    {
        const std::lock_guard<std::mutex> lock(progressMutex_);
        done_ = total_ = 0;
        current_.clear();
    }
    InputHold hold(window_);
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);

    frmProgress box(job, window_);
    QObject::connect(&box, &frmProgress::cancelled, [this] { cancel_ = true; });
    bool arrowShown = false;
    QElapsedTimer clock;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Never over a message that waits for its OK: the box would cover it.
        if (clock.elapsed() < kProgressDelayMs || (messageShown_ && !box.isVisible())) return;
        int done = 0, total = 0;
        std::string current;
        {
            const std::lock_guard<std::mutex> lock(progressMutex_);
            done = done_;
            total = total_;
            current = current_;
        }
        box.showProgress(done, total, decodedName(current));
        if (box.isVisible()) return;
        box.show();
        // The hourglass says the window is busy; over the box the pointer must say it can be
        // clicked.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        arrowShown = true;
    });

    clock.start();
    tick.start();
    thread->start();
    loop.exec();
    thread->wait();
    tick.stop();
    if (arrowShown) QApplication::restoreOverrideCursor();
}

void BackgroundJob::onWindowThread(const std::function<void()>& call) {
    if (QThread::currentThread() == window_->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(window_, call, Qt::BlockingQueuedConnection);
}

void BackgroundJob::showBox(const std::function<void()>& show) {
    onWindowThread([&] {
        messageShown_ = true;
        show();
        messageShown_ = false;
    });
}

void BackgroundJob::showMessage(const std::string& text) {
    showBox([&] { target_.showMessage(text); });
}

void BackgroundJob::showReport(const std::string& text) {
    showBox([&] { target_.showReport(text); });
}

engine::UserInterface::Answer BackgroundJob::ask(const std::string& question) {
    Answer answer = Answer::Cancel;
    showBox([&] { answer = target_.ask(question); });
    return answer;
}

void BackgroundJob::setBusy(bool busy) {
    onWindowThread([&] { target_.setBusy(busy); });
}

void BackgroundJob::refreshSourceList() {
    onWindowThread([&] { target_.refreshSourceList(); });
}

void BackgroundJob::setUndoEnabled(bool enabled) {
    onWindowThread([&] { target_.setUndoEnabled(enabled); });
}

void BackgroundJob::showSummary(const std::string& text) {
    onWindowThread([&] { target_.showSummary(text); });
}

void BackgroundJob::progress(int done, int total, const std::string& current) {
    const std::lock_guard<std::mutex> lock(progressMutex_);
    done_ = done;
    total_ = total;
    current_ = current;
}

bool BackgroundJob::cancelRequested() { return cancel_.load(std::memory_order_relaxed); }

}  // namespace ui
