// How long the "Files" page takes over a directory of many MP3 names: listing, Add all,
// Remove all, Remove selected, Add selected, RefillSourceList, a sort and a move, at two sizes, so that both
// the cost and its growth show. Real files in a temporary directory; run offscreen.
#include "platform/Directory.h"
#include "ui/FilesPage.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelection>
#include <QAbstractItemView>
#include <QListView>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs prepare (untimed), then the step and the paint that follows it (timed), kRounds times.
double measure(const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        step();
        QApplication::processEvents();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

void selectEvery(QAbstractItemView* view, int every, int count) {
    QItemSelection selection;
    for (int i = 0, n = 0; n < count && i < view->model()->rowCount(); i += every, ++n)
        selection.select(view->model()->index(i, 0), view->model()->index(i, 0));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void run(int count, const fs::path& root) {
    const fs::path dir = root / ("names-" + std::to_string(count));
    const fs::path other = root / ("other-" + std::to_string(count));
    fs::create_directories(dir);
    fs::create_directories(other);
    for (int i = 0; i < count; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "Artist %04d - Song title number %05d.mp3", i % 997, i);
        std::ofstream(dir / name);
    }

    const QString ini = QString::fromStdString((root / ("settings-" + std::to_string(count) + ".ini")).string());
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Brindlemoxel/Ddrive", "/ [disk]");
        s.setValue("Brindlemoxel/Sdrive", "/ [disk]");
        s.setValue("Brindlemoxel/Dpath", QString::fromStdString(other.string()));
        s.setValue("Brindlemoxel/Spath", QString::fromStdString(dir.string()));
    }
    QSettings settings(ini, QSettings::IniFormat);
    ui::FilesPage page(settings);
    page.show();
    QApplication::processEvents();

    auto* add1 = page.findChild<QPushButton*>("cmdAdd1");
    auto* addAll = page.findChild<QPushButton*>("cmdAddAll");
    auto* remAll = page.findChild<QPushButton*>("cmdRemAll");
    auto* rem1 = page.findChild<QPushButton*>("cmdRem1");
    auto* filSource = page.findChild<QListView*>("filSource");
    auto* lstConvert = page.findChild<QAbstractItemView*>("lstConvert");
    const int few = std::min(3000, count);

    std::vector<std::string> names;
    const double listingOnly = measure([] {}, [&] { platform::listFiles(dir.string(), names); });
    // Start-up onto the directory: listing read, source list filled, locations saved.
    const double open = measure([] {}, [&] { page.restoreLocations(); });
    const double addAllMs = measure([&] { remAll->click(); }, [&] { addAll->click(); });
    const double remAllMs = measure([&] { remAll->click(); addAll->click(); }, [&] { remAll->click(); });
    const double rem1Ms = measure([&] { remAll->click(); addAll->click(); selectEvery(lstConvert, count / few, few); },
                                  [&] { rem1->click(); });
    const double add1Ms = measure([&] { remAll->click(); selectEvery(filSource, count / few, few); },
                                  [&] { add1->click(); });
    const double refill = measure([&] { remAll->click(); addAll->click(); }, [&] { page.RefillSourceList(); });
    const double reread = measure([&] { remAll->click(); addAll->click(); }, [&] { page.refreshSourceList(); });
    // A header click: the list sorted by file name, the other way round each time.
    const double sorted = measure([] {}, [&] { page.sortBy(0); });
    const double moved = measure([&] { selectEvery(lstConvert, count / few, few); }, [&] { page.cmdDown_Click(); });

    std::printf("%6d names: listFiles %7.2f ms | open directory %7.2f ms | Add all %7.2f ms | "
                "Remove all %7.2f ms | Remove selected (%d) %7.2f ms | Add selected (%d) %7.2f ms | "
                "RefillSourceList %7.2f ms | re-read + refill %7.2f ms | sort by a header %7.2f ms | "
                "Down (%d) %7.2f ms\n",
                count, listingOnly, open, addAllMs, remAllMs, few, rem1Ms, few, add1Ms, refill, reread, sorted, few, moved);
    std::printf("        check: %d entries listed, %zu names read\n", page.conversionList().size(), names.size());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ui::MessageBox::setHook([](const QString& text) { std::printf("message: %s\n", qPrintable(text)); });

    const fs::path root = fs::temp_directory_path() / ("bmx-files-bench-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(root);
    std::printf("median of %d rounds, each step timed with the repaint that follows it\n", kRounds);
    for (int count : {3277, 32767}) run(count, root);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
