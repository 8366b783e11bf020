// GO and Undo last off the window's thread: the progress box, Cancel after the file in hand,
// a window that repaints but takes no input, and Undo last of a cancelled run.
#include "TestMain.h"
#include "UiFixture.h"
#include "platform/Files.h"
#include "ui/FilesPage.h"
#include "ui/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

using uitest::Window;
using Snapshot = std::map<std::string, std::string>;

namespace {

// Holds the run once inside the rename of one file until released, so that a test can act while
// that file is in hand.
class Pause {
public:
    explicit Pause(std::string file) : file_(std::move(file)) {
        platform::setFaultHook([this](platform::Operation op, const std::string& path) {
            // Once only: a second run (which must not start) would pass.
            if (op == platform::Operation::Rename && !reached_ && endsWithName(path)) {
                reached_ = true;
                while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return platform::Error{};
        });
    }
    ~Pause() {
        released_ = true;
        platform::setFaultHook({});
    }
    bool reached() const { return reached_; }
    void release() { released_ = true; }

private:
    // The file's name after a separator of either system.
    bool endsWithName(const std::string& path) const {
        if (path.size() <= file_.size()) return false;
        const char before = path[path.size() - file_.size() - 1];
        return (before == '/' || before == '\\') && path.compare(path.size() - file_.size(), file_.size(), file_) == 0;
    }
    std::string file_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> released_{false};
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs check on the window's thread, while a job's event loop runs, once ready() holds.
void whenReady(std::function<bool()> ready, std::function<void()> check) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!ready()) return;
        timer->stop();
        timer->deleteLater();
        check();
    });
    timer->start();
}

ui::frmProgress* progressBox() {
    auto* box = qobject_cast<ui::frmProgress*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

}  // namespace

class tst_Progress : public QObject {
    Q_OBJECT
private slots:
    void cancelStopsAfterTheFileInHandAndUndoTakesBackTheRest();
};

void tst_Progress::cancelStopsAfterTheFileInHandAndUndoTakesBackTheRest() {
    Window w;
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3"}) w.files.write(n, std::string("bytes of ") + n);
    const Snapshot before = w.files.snapshot();
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    QTest::keyClicks(w.find("txtText_0"), "t");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(1);
    w.click("chkUse_1");
    w.click("optNumbers_1");
    QTest::keyClicks(w.find("txtStart_1"), "1");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(0);

    QVERIFY(w.settle());  // the hook is set while no dry run reads files
    Pause pause("c.mp3");
    PaintCounter paints(w.window.get());
    QString count, current;
    int paintsWhilePaused = 0;
    bool cancelShown = false;
    whenReady([&] { return pause.reached() && progressBox(); },
              [&] {
                  // However a check below ends, the run must go on.
                  struct Release {
                      Pause& pause;
                      ~Release() { pause.release(); }
                  } release{pause};
                  ui::frmProgress* box = progressBox();
                  QTRY_COMPARE(box->lblProgressCount->text(), QString("Renaming: 2 of 6 files done"));
                  count = box->lblProgressCount->text();
                  current = box->lblProgressFile->text();
                  QCOMPARE(box->prgProgress->value(), 2);
                  QCOMPARE(box->windowTitle(), QString("Brindlemoxel"));
                  // The window repaints, but a click on GO, a key and closing it go nowhere.
                  const int start = paints.paints;
                  w.window->update();
                  QTRY_VERIFY(paints.paints > start);
                  paintsWhilePaused = paints.paints - start;
                  Window::clickButton(w.find<QPushButton>("cmdGO"));
                  QTest::keyClick(w.window.get(), Qt::Key_G, Qt::AltModifier);
                  w.window->close();
                  QVERIFY(w.window->isVisible());
                  QTest::mouseClick(box->cmdCancel, Qt::LeftButton);
                  cancelShown = box->lblProgressCount->text().startsWith("Stopping after the file in hand");
                  QVERIFY(!box->cmdCancel->isEnabled());
              });
    w.click("cmdGO");

    QCOMPARE(count, QString("Renaming: 2 of 6 files done"));
    QCOMPARE(current, QString("c.mp3"));
    QVERIFY(paintsWhilePaused > 0);
    QVERIFY(cancelShown);
    QVERIFY(progressBox() == nullptr);
    // c was in hand: it is done; d, e and f were never touched and wait in the list.
    QVERIFY((w.files.snapshot() == Snapshot{{"t 1.mp3", "bytes of a.mp3"}, {"t 2.mp3", "bytes of b.mp3"},
                                             {"t 3.mp3", "bytes of c.mp3"}, {"d.mp3", "bytes of d.mp3"},
                                             {"e.mp3", "bytes of e.mp3"}, {"f.mp3", "bytes of f.mp3"}}));
    QCOMPARE(page->conversionList().size(), 3);
    QCOMPARE(page->conversionList().at(0).name, std::string("d.mp3"));
    QCOMPARE(w.messages, QStringList{"Cancelled after 3 of 6 files: those can be undone with \"Undo last\"; the "
                                     "other 3 stay in the list."});
    QCOMPARE(QFileInfo(QString::fromStdString(w.scratch.file("undo.dat"))).size(), 3 * 1288);
    QVERIFY(w.window->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    w.messages.clear();
    w.click("cmdUndo");
    QVERIFY(w.files.snapshot() == before);
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    QCOMPARE(page->conversionList().size(), 3);
    QCOMPARE(w.messages, QStringList{});
}

BMX_TEST_MAIN(tst_Progress)
#include "tst_Progress.moc"
