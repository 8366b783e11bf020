#include "ui/LiveNames.h"

#include "engine/UserInterface.h"
#include "engine/modNyttNavnMotor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>
#include <QWidget>

#include <utility>

namespace ui {

// The dry run's engine and what it tells: nothing reaches the user from here; a newer change
// asks it to stop.
struct LiveNames::Worker : engine::UserInterface {
    std::atomic<bool> cancel{false};
    engine::RenameEngine engine;
    // Written by the thread, read by the window's thread after the thread has finished.
    engine::DryRunResult result;

    explicit Worker(const std::string& undoLogPath) : engine(*this, undoLogPath) {}
    void showMessage(const std::string&) override {}
    void setBusy(bool) override {}
    void refreshSourceList() override {}
    void setUndoEnabled(bool) override {}
    bool cancelRequested() override { return cancel.load(std::memory_order_relaxed); }
};

LiveNames::LiveNames(std::function<engine::RenameOptions()> options, const engine::ConversionList& list,
                     const std::string& undoLogPath, QObject* parent)
    : QObject(parent), options_(std::move(options)), list_(list), worker_(std::make_unique<Worker>(undoLogPath)) {
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &LiveNames::start);
}

LiveNames::~LiveNames() {
    if (thread_) {
        worker_->cancel = true;
        thread_->wait();
        delete thread_;
    }
}

void LiveNames::watch(QWidget* page) {
    const auto changed = [this] { schedule(); };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, changed);
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            connect(field, &QLineEdit::textChanged, this, changed);
        else if (auto* list = qobject_cast<QComboBox*>(w))
            connect(list, &QComboBox::currentTextChanged, this, changed);
        else if (auto* bar = qobject_cast<QScrollBar*>(w))
            connect(bar, &QScrollBar::valueChanged, this, changed);
    }
}

void LiveNames::watchActivation(QWidget* window) { window->installEventFilter(this); }

bool LiveNames::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate) schedule();
    return QObject::eventFilter(watched, event);
}

void LiveNames::schedule(bool listChanged) {
    listChanged_ = listChanged_ || listChanged;
    // The dry run under way reads what is no longer so: it stops, and the next one follows
    // once the changes pause. With none under way the next starts at once, after the signals
    // of this one change (an option button clears its neighbour) have come in.
    if (thread_) {
        worker_->cancel = true;
        again_ = true;
    }
    settle_.start(thread_ ? kSettleMs : 0);
    emit pending();
}

void LiveNames::hold() {
    ++held_;
    settle_.stop();
    if (thread_) {
        worker_->cancel = true;
        thread_->wait();
        // What it found is out of date anyway; its finished signal finds no thread.
        delete thread_;
        thread_ = nullptr;
        worker_->result = {};
    }
}

void LiveNames::release() {
    if (held_ > 0) --held_;
    if (held_ == 0) schedule(true);
}

bool LiveNames::settled() const { return !thread_ && !settle_.isActive() && held_ == 0; }

void LiveNames::start() {
    if (held_ > 0) return;
    if (thread_) {
        again_ = true;
        return;
    }
    if (listChanged_ || !snapshot_) {
        snapshot_ = std::make_shared<const engine::ConversionList>(list_);
        listChanged_ = false;
    }
    const engine::RenameOptions options = options_();
    again_ = false;
    worker_->cancel = false;
    Worker* worker = worker_.get();
    worker->result = std::move(spare_);
    thread_ = QThread::create([worker, options, list = snapshot_] {
        worker->result = worker->engine.DryRun(options, *list, std::move(worker->result));
    });
    connect(thread_, &QThread::finished, this, &LiveNames::finished, Qt::QueuedConnection);
    thread_->start();
}

void LiveNames::finished() {
    if (!thread_ || !thread_->isFinished()) return;
    delete thread_;
    thread_ = nullptr;
    engine::DryRunResult result = std::move(worker_->result);
    worker_->result = {};
    if (again_ || result.cancelled) {
        recycle(std::move(result));
        // A change came in meanwhile: its own wait is running, or over.
        if (held_ == 0 && !settle_.isActive()) start();
        return;
    }
    plan_ = std::move(result);
    emit planned();
}

}  // namespace ui
