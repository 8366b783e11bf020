// What looking ahead and following a run cost, at 32,767 files by default:
//  - the dry run (every tag read for the name, by an engine that has read none before) next
//    to its floor, the system calls it cannot do without: per file an lstat of the file, open,
//    fstat, pread of the last 128 bytes and close for its tag, an lstat of the new name;
//  - the preview window: from the click on Preview to the dialog drawn with its rows, and the
//    dialog alone over a ready dry run;
//  - GO on the job's own thread, with its progress calls, next to GO called directly;
//  - the new-name column beside "Files to convert": from an option change to the column
//    updated and drawn (over files left alone long enough for their tags to be kept from the
//    dry run before), and the time from a key typed into a text part to the field drawn,
//    with no dry run under way and while one runs.
// Medians of 5 rounds (9 pairs for GO) after one warm-up round; offscreen.
//
//   preview_bench [--dir DIR] [--only dry|window|go|live] [N]
#include "Fixture.h"
#include "NameParts.h"

#include "engine/modNyttNavnMotor.h"
#include "ui/BackgroundJob.h"
#include "ui/FilesPage.h"
#include "ui/MessageBox.h"
#include "ui/NewFileNamePage.h"
#include "ui/PartTab.h"
#include "ui/frmMain.h"
#include "ui/frmPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
// GO moves from one fresh copy to the next, where the disk's own pace varies most: more pairs.
constexpr int kGoRounds = 9;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One warm-up round, then kRounds timed ones; prepare is not timed. Seconds.
double measure(const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> s;
    for (int i = 0; i <= kRounds; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        step();
        if (i > 0) s.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
    return median(s);
}

struct Silent : engine::UserInterface {
    int messages = 0;
    void showMessage(const std::string& text) override {
        if (messages++ == 0) std::fprintf(stderr, "engine said: %s\n", text.c_str());
    }
    void setBusy(bool) override {}
    void refreshSourceList() override {}
    void setUndoEnabled(bool) override {}
};

// Text "Track", a running number and the ID3 artist, into dst.
engine::RenameOptions options(const fs::path& dst) {
    engine::RenameOptions o;
    bench::useText(o, 0, "Track");
    bench::useCounter(o, 1);
    bench::useArtist(o, 2);
    o.dirDest = dst.string();
    return o;
}

engine::ConversionList listOf(const std::vector<bench::FixtureFile>& files, const fs::path& src) {
    engine::ConversionList list;
    const std::string stored = (src / "").string();
    for (const auto& f : files) list.add(f.name, stored);
    return list;
}

bool fresh(const fs::path& src, const fs::path& dst, int count, std::vector<bench::FixtureFile>& files) {
    std::error_code ec;
    fs::remove_all(src, ec);
    fs::remove_all(dst, ec);
    std::string error;
    if (!bench::MakeFixture(src, count, files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    fs::create_directories(dst);
    ::sync();
    return true;
}

// The dry run's floor: the file looked at, its tag read, its new name looked up.
bool dryRunFloor(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    bool ok = true;
    unsigned char tag[128];
    for (std::size_t i = 0; i < from.size(); ++i) {
        struct stat st;
        ok = ok && ::lstat(from[i].c_str(), &st) == 0;
        const int fd = ::open(from[i].c_str(), O_RDONLY | O_CLOEXEC);
        ok = ok && fd >= 0 && ::fstat(fd, &st) == 0 &&
             ::pread(fd, tag, sizeof tag, st.st_size - static_cast<off_t>(sizeof tag)) == sizeof tag;
        if (fd >= 0) ::close(fd);
        ok = ok && ::lstat(to[i].c_str(), &st) != 0;  // the destination is empty
    }
    return ok;
}

// A settings file that starts the window with src as the source and dst as the destination.
QString settingsFor(const fs::path& file, const fs::path& src, const fs::path& dst) {
    const QString ini = QString::fromStdString(file.string());
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("Brindlemoxel/Ddrive", "/ [disk]");
    s.setValue("Brindlemoxel/Sdrive", "/ [disk]");
    s.setValue("Brindlemoxel/Dpath", QString::fromStdString(dst.string()));
    s.setValue("Brindlemoxel/Spath", QString::fromStdString(src.string()));
    return ini;
}

// The window over the collection, as a user would have it: the list filled, the three parts set.
struct Window {
    QSettings settings;
    ui::frmMain main;
    Window(const QString& ini, const fs::path& src, const fs::path& dst, const std::vector<bench::FixtureFile>& files,
           const fs::path& log)
        : settings(ini, QSettings::IniFormat), main(settings, log.string()) {
        auto* page = main.findChild<ui::FilesPage*>();
        engine::ConversionList& list = page->conversionList();
        const std::string stored = (src / "").string();
        for (const auto& f : files) list.add(f.name, stored);
        page->conversionListChanged();
        ui::PartTab* const* parts = main.newFileNamePage->parts.data();
        parts[0]->chkUse->setChecked(true);
        parts[0]->txtText->setText("Track");
        parts[1]->chkUse->setChecked(true);
        parts[1]->optNumbers->setChecked(true);
        parts[1]->txtStart->setText("1");
        parts[2]->chkUse->setChecked(true);
        parts[2]->optID3->setChecked(true);
        parts[2]->optID3Artist->setChecked(true);
        main.show();
        QApplication::processEvents();
        if (main.filesPage->destinationDirectory() != dst.string())
            std::fprintf(stderr, "the window's destination is %s\n", main.filesPage->destinationDirectory().c_str());
    }
};

// From the click on Preview to the dialog drawn; the dialog is closed afterwards.
double clickToPreview(Window& w, int& rows) {
    double seconds = 0;
    QElapsedTimer t;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<ui::frmPreview*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        box->grab();  // everything the screen would show, rows included
        seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        rows = box->lstPreview->model()->rowCount();
        poll.stop();
        box->accept();
    });
    poll.start();
    t.start();
    w.main.cmdPreview->click();
    return seconds;
}

// Lets the window's thread work until done() or the limit; false at the limit.
bool waitFor(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// From a key press in the field to the field drawn again, in milliseconds.
double keyToPaint(QLineEdit* field, int key) {
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Backspace ? QString() : QString(QChar(key).toLower()));
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    field->repaint();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The new-name column: option change to column drawn; typing with and without a dry run.
void liveNames(Window& w, int count) {
    auto* lstConvert = w.main.findChild<QAbstractItemView*>("lstConvert");
    QLineEdit* text = w.main.newFileNamePage->parts[0]->txtText;
    if (!waitFor([&] { return w.main.newNamesSettled(); })) std::fprintf(stderr, "the new names never settled\n");
    // With the ID3 artist in the name every dry run reads every tag; without it, only the
    // names are looked up.
    for (const bool tags : {true, false}) {
        w.main.newFileNamePage->parts[2]->chkUse->setChecked(tags);
        waitFor([&] { return w.main.newNamesSettled(); });
        std::vector<double> update;
        QString shown;
        for (int i = 0; i <= kRounds; ++i) {
            w.main.SSTab1->setCurrentIndex(0);
            lstConvert->grab();
            QElapsedTimer t;
            t.start();
            text->setText(QStringLiteral("Track%1 ").arg(i));
            const bool ok = waitFor([&] { return w.main.newNamesSettled(); });
            lstConvert->grab();  // the rows the screen shows, drawn
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            shown = lstConvert->model()->index(count - 1, 1).data().toString();
            if (!ok) std::fprintf(stderr, "round %d: the new names never settled\n", i);
            if (i > 0) update.push_back(ms);
        }
        std::printf("new-name column  %7.1f ms from an option change to %d new names drawn, %s (slowest %.1f; "
                    "last row \"%s\")\n",
                    median(update), count, tags ? "tags read" : "no tag in the name",
                    *std::max_element(update.begin(), update.end()), qPrintable(shown));
    }
    w.main.newFileNamePage->parts[2]->chkUse->setChecked(true);

    // Typing into the text part, on its tab, as a user does.
    w.main.SSTab1->setCurrentIndex(1);
    text->setFocus();
    QApplication::processEvents();
    constexpr int kKeys = 40;
    std::vector<double> idle, busy;
    int busyKeys = 0;
    for (int i = 0; i < kKeys; ++i) {
        waitFor([&] { return w.main.newNamesSettled(); });
        idle.push_back(keyToPaint(text, i % 2 ? Qt::Key_Backspace : Qt::Key_X));
    }
    // Keys 60 ms apart: each finds the dry run the last one started under way, as when
    // someone types at a normal pace over a large list.
    for (int i = 0; i < kKeys; ++i) {
        QElapsedTimer gap;
        gap.start();
        waitFor([&] { return gap.elapsed() >= 60; });
        if (!w.main.newNamesSettled()) ++busyKeys;
        busy.push_back(keyToPaint(text, i % 2 ? Qt::Key_Backspace : Qt::Key_X));
    }
    waitFor([&] { return w.main.newNamesSettled(); });
    std::printf("key to paint     %7.2f ms median, %.2f ms at the 95th percentile, with no dry run under way;\n"
                "                 %7.2f ms median, %.2f ms at the 95th percentile, while one runs (%d of %d keys)\n",
                median(idle), percentile(idle, 0.95), median(busy), percentile(busy, 0.95), busyKeys, kKeys);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::MessageBox::setHook([](const QString& text) { std::printf("message: %s\n", qPrintable(text)); });
    fs::path dir = fs::temp_directory_path();
    int count = 32767;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (std::atoi(a.c_str()) >= 1 && std::atoi(a.c_str()) <= 32767) count = std::atoi(a.c_str());
        else {
            std::fprintf(stderr, "usage: %s [--dir DIR] [--only dry|window|go|live] [N]\n", argv[0]);
            return 2;
        }
    }
    const fs::path root = dir / ("bmx-preview-bench-" + std::to_string(::getpid()));
    const fs::path src = root / "src", dst = root / "dst", log = root / "undo.dat";
    fs::create_directories(root);
    std::vector<bench::FixtureFile> files;
    if (!fresh(src, dst, count, files)) return 1;
    std::printf("preview_bench: %d files in %s, median of %d rounds after one warm-up round\n", count, root.c_str(),
                kRounds);
    const double n = count;

    // The dry run and its floor, over the same files (it writes nothing).
    if (only.empty() || only == "dry") {
        Silent ui;
        const engine::RenameOptions o = options(dst);
        const engine::ConversionList list = listOf(files, src);
        std::vector<std::string> from, to;
        for (std::size_t i = 0; i < files.size(); ++i) {
            from.push_back((src / files[i].name).string());
            to.push_back((dst / ("Track " + std::to_string(i + 1) + ".mp3")).string());
        }
        // Taken in turns, so that both see the same load of the machine.
        int renamed = 0;
        bool ok = true;
        std::vector<double> dry, floor, ratio;
        for (int i = 0; i <= kRounds; ++i) {
            // An engine of its own each round: every tag is read, as its floor reads them.
            engine::RenameEngine eng(ui, log.string());
            QElapsedTimer t;
            t.start();
            renamed = eng.DryRun(o, list).renamed;
            const double d = static_cast<double>(t.nsecsElapsed()) / 1e9;
            t.start();
            ok = dryRunFloor(from, to) && ok;
            const double f = static_cast<double>(t.nsecsElapsed()) / 1e9;
            if (i == 0) continue;
            dry.push_back(d);
            floor.push_back(f);
            ratio.push_back(d / f);
        }
        std::printf("dry run          %7.2f us/file   floor %5.2f   ratio %.2f   (%d would be renamed%s)\n",
                    median(dry) / n * 1e6, median(floor) / n * 1e6, median(ratio), renamed,
                    ok ? "" : "; the floor failed");
    }

    // The preview window.
    if (only.empty() || only == "window") {
        const QString ini = settingsFor(root / "settings.ini", src, dst);
        Window w(ini, src, dst, files, log);
        int rows = 0;
        std::vector<double> clicks;
        for (int i = 0; i <= kRounds; ++i) {
            const double s = clickToPreview(w, rows);
            if (i > 0) clicks.push_back(s);
        }
        Silent ui;
        engine::RenameEngine eng(ui, log.string());
        const engine::DryRunResult plan = eng.DryRun(options(dst), listOf(files, src));
        engine::DryRunResult copy;
        const double dialog = measure([&] { copy = plan; }, [&] {
            ui::frmPreview box(std::move(copy), &w.main);
            box.show();
            box.grab();
        });
        std::printf("preview window   %7.1f ms from the click to %d rows drawn; the dialog alone %.1f ms\n",
                    median(clicks) * 1e3, rows, dialog * 1e3);
    }

    // The new-name column over the same collection, once it has been left alone as long as a
    // user's collection mostly is: the dry runs keep only what they read of settled files.
    if (only.empty() || only == "live") {
        QElapsedTimer settling;
        settling.start();
        while (settling.nsecsElapsed() < engine::TagCache::kSettledNs) QThread::msleep(50);
        const QString ini = settingsFor(root / "settings-live.ini", src, dst);
        Window w(ini, src, dst, files, log);
        liveNames(w, count);
    }

    // GO called directly, and GO on the job's thread as the window runs it; a fresh copy each.
    if (only.empty() || only == "go") {
        QWidget window;
        std::vector<double> direct, threaded, ratio;
        for (int i = 0; i <= kGoRounds; ++i) {
            // The order changes from round to round, so that neither gains from going first.
            for (const bool onThread : {i % 2 == 1, i % 2 == 0}) {
                if (!fresh(src, dst, count, files)) return 1;
                Silent target;
                ui::BackgroundJob job(&window, target);
                engine::RenameEngine eng(onThread ? static_cast<engine::UserInterface&>(job) : target, log.string());
                engine::ConversionList list = listOf(files, src);
                const engine::RenameOptions o = options(dst);
                QElapsedTimer t;
                t.start();
                if (onThread) job.run(QStringLiteral("Renaming"), [&] { eng.Go(o, list); });
                else eng.Go(o, list);
                const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
                if (!list.empty()) std::fprintf(stderr, "%d files were left in the list\n", list.size());
                if (i > 0) (onThread ? threaded : direct).push_back(s);
            }
            if (i > 0) ratio.push_back(threaded.back() / direct.back());
        }
        std::printf("GO on its thread %7.2f us/file   called directly %5.2f   ratio %.3f (median of %d pairs)\n",
                    median(threaded) / n * 1e6, median(direct) / n * 1e6, median(ratio), kGoRounds);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
