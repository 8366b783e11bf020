// The "Files" page driven as a user drives it, over real temporary directories: browsing,
// the four move commands, the list limit, New Dir and the remembered locations.
#include "TestMain.h"
#include "engine/modNyttNavnMotor.h"
#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "support/ManyFiles.h"
#include "support/Mounts.h"
#include "support/TempDir.h"
#include "ui/DirectoryBrowser.h"
#include "ui/DriveSelector.h"
#include "ui/FilesPage.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QHelpEvent>
#include <QToolTip>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using ui::FilesPage;

namespace {

const QString kInvalidCharacter = QStringLiteral(
    "Invalid character. Directory names cannot contain the following characters: \\ / : * ? \" < > | ");

// What the page shows and stores is in the system's own form; the tests write relative
// names with "/".
#ifdef Q_OS_WIN
const std::string kSep = "\\";
const QString kDrive = "c:";  // the temporary directories' drive (Wine's C: too)
const QString kGoneDrive = "q: [USB]";
const std::string kFallback = "C:\\";  // a gone location falls back to the system drive's root
#else
const std::string kSep = "/";
const QString kDrive = "/ [disk]";
const QString kGoneDrive = "/media/nothing-here [USB]";
#endif

std::string native(std::string relative) {
    for (char& c : relative)
        if (c == '/') c = kSep[0];
    return relative;
}

// A settings format that remembers every state it was written in, so the order in which keys
// first appear can be checked.
QList<QStringList> gWrites;

bool readRecorded(QIODevice& device, QSettings::SettingsMap& map) {
    for (const QByteArray& line : device.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0) map.insert(QString::fromUtf8(line.left(tab)), QByteArray::fromHex(line.mid(tab + 1)));
    }
    return true;
}

bool writeRecorded(QIODevice& device, const QSettings::SettingsMap& map) {
    gWrites.append(map.keys());
    for (auto it = map.begin(); it != map.end(); ++it)
        device.write(it.key().toUtf8() + '\t' + it.value().toByteArray().toHex() + '\n');
    return true;
}

// Stands in for the window around the engine: after a run it refreshes the page.
struct PageUi : engine::UserInterface {
    FilesPage& page;
    QStringList messages;
    explicit PageUi(FilesPage& p) : page(p) {}
    void showMessage(const std::string& text) override { messages << QString::fromStdString(text); }
    void setBusy(bool) override {}
    void refreshSourceList() override { page.refreshAfterJob(); }
    void setUndoEnabled(bool) override {}
    // Cancel is pressed once this many files were announced (never when negative).
    int cancelAfter = -1;
    int announced = 0;
    void progress(int, int, const std::string&) override { ++announced; }
    bool cancelRequested() override { return cancelAfter >= 0 && announced >= cancelAfter; }
};

}  // namespace

class TestFilesPage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempDir> tmp;
    std::unique_ptr<testsupport::TempDir> settingsDir;
    QString ini;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<FilesPage> page;
    QStringList messages;
    QStringList answers;  // what the New Dir box is answered, in turn; when none is left, Cancel
    QStringList asked;    // the text the box held each time it opened
    QStringList prompts;

    std::string path(const std::string& relative = "") const {
        return relative.empty() ? tmp->path().string() : tmp->path().string() + kSep + native(relative);
    }
    // A directory as the conversion list stores it.
    std::string storedDir(const std::string& relative) const { return path(relative) + kSep; }
    // The root of the temporary directories' drive, as the browser names it.
    std::string root() const { return tmp->path().root_path().string(); }
#ifndef Q_OS_WIN
    std::string fallback() const { return path("home"); }
#else
    std::string fallback() const { return kFallback; }
#endif
    void touch(const std::string& relative, const std::string& content = "x") const { tmp->write(relative, content); }

    // Writes the four keys as an earlier start would have, then starts the page on them.
    void startAt(const std::string& source, const std::string& dest) {
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("Brindlemoxel/Ddrive", kDrive);
            s.setValue("Brindlemoxel/Sdrive", kDrive);
            s.setValue("Brindlemoxel/Dpath", QByteArray::fromStdString(dest));
            s.setValue("Brindlemoxel/Spath", QByteArray::fromStdString(source));
        }
        start();
    }
    void start() {
        page.reset();
        settings = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        page = std::make_unique<FilesPage>(*settings);
        page->show();
        page->restoreLocations();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    // What another reader of the store sees right now.
    QString stored(const char* key) const {
        QSettings s(ini, QSettings::IniFormat);
        return QString::fromUtf8(s.value(QString("Brindlemoxel/") + key, "0").toByteArray());
    }

    QAbstractItemView* list(const char* name) const { return page->findChild<QAbstractItemView*>(name); }
    ui::DirectoryBrowser* browser(const char* name) const { return page->findChild<ui::DirectoryBrowser*>(name); }
    // The texts of the column a list shows (lstPath shows the directories of lstConvert's model).
    static QStringList texts(QAbstractItemView* view) {
        const auto* single = qobject_cast<QListView*>(view);
        const int column = single ? single->modelColumn() : 0;
        QStringList out;
        for (int i = 0; i < view->model()->rowCount(); ++i) out << view->model()->index(i, column).data().toString();
        return out;
    }
    static QList<int> selected(QAbstractItemView* view) {
        QList<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void select(QAbstractItemView* view, std::initializer_list<int> rows) {
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void click(const char* button) {
        auto* b = page->findChild<QPushButton*>(button);
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    Names directories() const {
        Names out;
        for (const auto& e : page->conversionList().entries()) out.push_back(e.directory());
        return out;
    }
    Names names() const {
        Names out;
        for (const auto& e : page->conversionList().entries()) out.push_back(e.name);
        return out;
    }

    // The browser's item for an entry: the current directory's child by text, or an ancestor.
    QModelIndex entry(ui::DirectoryBrowser* b, const QString& text) const {
        const auto* model = static_cast<QStandardItemModel*>(b->model());
        const auto found = model->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : model->indexFromItem(found.last());
    }
    void doubleClick(ui::DirectoryBrowser* b, const QString& text) {
        const QModelIndex index = entry(b, text);
        QVERIFY2(index.isValid(), qPrintable(text));
        b->scrollTo(index);
        const QPoint at = b->visualRect(index).center();
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(b->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList browserTexts(ui::DirectoryBrowser* b) const {
        QStringList out;
        const auto* model = static_cast<QStandardItemModel*>(b->model());
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int i = 0; i < model->rowCount(parent); ++i) {
                const QModelIndex child = model->index(i, 0, parent);
                out << child.data().toString();
                walk(child);
            }
        };
        walk({});
        return out;
    }
    // The entries shown highlighted: the directory in use, and nothing else.
    static QStringList highlighted(ui::DirectoryBrowser* b) {
        QStringList out;
        const auto* model = static_cast<QStandardItemModel*>(b->model());
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int i = 0; i < model->rowCount(parent); ++i) {
                const QModelIndex child = model->index(i, 0, parent);
                if (child.data(Qt::BackgroundRole).isValid() || b->selectionModel()->isSelected(child))
                    out << child.data().toString();
                walk(child);
            }
        };
        walk({});
        return out;
    }
    QStringList rootToTmp() const {
        QStringList out{QString::fromStdString(root())};
        for (const auto& part : tmp->path().relative_path()) out << QString::fromStdString(part.string());
        return out;
    }

private slots:
    void init() {
        tmp = std::make_unique<testsupport::TempDir>();
        settingsDir = std::make_unique<testsupport::TempDir>();
        ini = QString::fromStdString(settingsDir->file("settings.ini"));
        tmp->mkdir("home");
        qputenv("HOME", QByteArray::fromStdString(path("home")));
        messages.clear();
        answers.clear();
        asked.clear();
        prompts.clear();
        ui::MessageBox::setHook([this](const QString& text) { messages << text; });
        FilesPage::setInputHook([this](const QString& prompt, const QString& title, const QString& text) {
            [&] { QCOMPARE(title, QStringLiteral("Brindlemoxel")); }();
            prompts << prompt;
            asked << text;
            return answers.isEmpty() ? std::optional<QString>() : std::optional<QString>(answers.takeFirst());
        });
    }
    void cleanup() {
        page.reset();
        settings.reset();
        platform::setFaultHook({});
        ui::MessageBox::setHook({});
        FilesPage::setInputHook({});
        tmp.reset();
        settingsDir.reset();
    }

    // ---- Listing and browsing ----------------------------------------------------------

    void listingShowsVisibleRegularFilesInByteOrder() {
        for (const char* n : {"b.mp3", "a.mp3", "C.mp3", "10.mp3", "9.mp3", ".hidden.mp3", "sub/inner.mp3"})
            touch(std::string("music/") + n);
        tmp->mkdir("music/album.mp3");
        startAt(path("music"), path());
        const QStringList expected{"10.mp3", "9.mp3", "C.mp3", "a.mp3", "b.mp3"};
        QCOMPARE(texts(list("filSource")), expected);
        QCOMPARE(texts(list("filSourceFilelist")), expected);
        QVERIFY(list("filSourceFilelist")->isHidden());
        QVERIFY(list("lstPath")->isHidden());
        QVERIFY(list("filDest")->isHidden());
        // The browser: ancestors from the root down, then the subdirectories.
        QCOMPARE(browserTexts(browser("dirSource")), rootToTmp() << "music" << "album.mp3" << "sub");
        QVERIFY(messages.isEmpty());
    }

    // Long names that look alike are told apart by their tooltips, in every list of the page.
    void namesShowTheirWholeTextAsTooltip() {
        const std::string stem(60, 'n');
        const std::string first = stem + " take 1.mp3", second = stem + " take 2.mp3";
        touch("long/" + first);
        touch("long/" + second);
        tmp->mkdir("long/" + stem + " disc 1");
        startAt(path("long"), path("long"));
        select(list("filSource"), {1});
        click("cmdAdd1");
        const auto tipAt = [](QAbstractItemView* view, const QModelIndex& index) {
            view->scrollTo(index);
            const QPoint at = view->visualRect(index).center();
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &help);
            return QToolTip::text();
        };
        QCOMPARE(tipAt(list("filSource"), list("filSource")->model()->index(0, 0)), QString::fromStdString(first));
        QCOMPARE(tipAt(list("lstConvert"), list("lstConvert")->model()->index(0, 0)), QString::fromStdString(second));
        for (const char* name : {"dirSource", "dirDest"}) {
            ui::DirectoryBrowser* b = browser(name);
            QCOMPARE(tipAt(b, entry(b, QString::fromStdString(stem + " disc 1"))), QString::fromStdString(stem + " disc 1"));
        }
        QToolTip::hideText();
    }

    void controlsSitWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("tip");
        QTest::newRow("drvSource") << "drvSource" << QRect(8, 16, 153, 21) << "Source drive";
        QTest::newRow("dirSource") << "dirSource" << QRect(8, 40, 153, 306) << "Source directory";
        QTest::newRow("filSource") << "filSource" << QRect(168, 16, 153, 304) << "Source files";
        QTest::newRow("cboSourceFilter") << "cboSourceFilter" << QRect(168, 324, 153, 21)
                                         << "Files the source list shows: a choice, or a pattern such as *live*";
        QTest::newRow("cmdAdd1") << "cmdAdd1" << QRect(328, 16, 65, 33) << "Add selected file(s)";
        QTest::newRow("cmdAddAll") << "cmdAddAll" << QRect(328, 56, 65, 33) << "Add all";
        QTest::newRow("cmdRemAll") << "cmdRemAll" << QRect(328, 96, 65, 33) << "Remove all";
        QTest::newRow("cmdRem1") << "cmdRem1" << QRect(328, 136, 65, 33) << "Remove selected file(s)";
        QTest::newRow("cmdUp") << "cmdUp" << QRect(328, 216, 65, 33) << "Move the selected file(s) up (Ctrl+Up)";
        QTest::newRow("cmdDown") << "cmdDown" << QRect(328, 256, 65, 33) << "Move the selected file(s) down (Ctrl+Down)";
        QTest::newRow("lstConvert") << "lstConvert" << QRect(400, 16, 153, 329) << "Files to convert";
        QTest::newRow("drvDest") << "drvDest" << QRect(560, 16, 153, 21) << "Destination drive";
        QTest::newRow("dirDest") << "dirDest" << QRect(560, 40, 153, 276) << "Destination directory";
        QTest::newRow("cmdMkDir") << "cmdMkDir" << QRect(560, 320, 153, 25) << "Create a new directory";
    }
    void controlsSitWhereTheLayoutPutsThem() {
        QFETCH(QString, control);
        QFETCH(QRect, rect);
        QFETCH(QString, tip);
        startAt(path(), path());
        if (page->logicalDpiX() != 96) QSKIP("the pixel figures are those of 96 dpi");
        auto* w = page->findChild<QWidget*>(control);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), page.get());
        QCOMPARE(w->geometry(), rect);
        QCOMPARE(w->toolTip(), tip);
        QVERIFY(w->isVisible());
        QCOMPARE(page->objectName(), QStringLiteral("Frame3"));
        QCOMPARE(page->size(), QSize(721, 353));
    }

    void buttonCaptions() {
        startAt(path(), path());
        QStringList captions;
        for (const char* name : {"cmdAdd1", "cmdAddAll", "cmdRemAll", "cmdRem1", "cmdUp", "cmdDown", "cmdMkDir"})
            captions << page->findChild<QPushButton*>(name)->text();
        QCOMPARE(captions, (QStringList{"-->", "-->>", "<<--", "<--", "Up", "Down", "New Dir"}));
    }

    void browserMovesOnDoubleClickAndEnter() {
        tmp->mkdir("a/b");
        touch("a/b/deep.mp3");
        touch("a/top.mp3");
        startAt(path("a"), path("a"));
        doubleClick(browser("dirSource"), "b");
        QCOMPARE(page->sourceDirectory(), path("a/b"));
        QCOMPARE(texts(list("filSource")), QStringList{"deep.mp3"});
        QCOMPARE(stored("Spath"), QString::fromStdString(path("a/b")));

        // Enter on an ancestor goes up again.
        auto* b = browser("dirSource");
        b->setFocus();
        b->setCurrentIndex(entry(b, "a"));
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(page->sourceDirectory(), path("a"));
        QCOMPARE(texts(list("filSource")), QStringList{"top.mp3"});

        // The destination side moves the same way; its path never ends with a separator.
        doubleClick(browser("dirDest"), "b");
        QCOMPARE(page->destinationDirectory(), path("a/b"));
        QCOMPARE(stored("Dpath"), QString::fromStdString(path("a/b")));
        QCOMPARE(texts(list("filDest")), QStringList{"deep.mp3"});
        doubleClick(browser("dirDest"), QString::fromStdString(root()));
        QCOMPARE(page->destinationDirectory(), root());
        QVERIFY(messages.isEmpty());
    }

    // Folders other programs make or remove show up and go, in both trees; a click moves the
    // keyboard's place, never the highlight, which stays on the directory in use.
    void treesFollowTheDisk() {
        tmp->mkdir("a/old");
        startAt(path("a"), path("a"));
        fs::create_directory(tmp->path() / "a" / "new");
        fs::remove(tmp->path() / "a" / "old");
        for (const char* name : {"dirSource", "dirDest"}) {
            QTRY_VERIFY(browserTexts(browser(name)).contains("new"));
            QTRY_VERIFY(!browserTexts(browser(name)).contains("old"));
            QCOMPARE(highlighted(browser(name)), QStringList{"a"});
        }
        ui::DirectoryBrowser* b = browser("dirSource");
        const QModelIndex other = entry(b, "new");
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, b->visualRect(other).center());
        QCOMPARE(b->currentIndex(), other);
        QCOMPARE(highlighted(b), QStringList{"a"});
        // A change above that leaves the tree as it is keeps the keyboard's place; one that
        // changes it keeps it on the same entry.
        touch("elsewhere.mp3");
        QTest::qWait(300);
        QCOMPARE(b->currentIndex(), other);
        fs::create_directory(tmp->path() / "a" / "newer");
        QTRY_VERIFY(browserTexts(b).contains("newer"));
        QCOMPARE(b->currentIndex().data().toString(), QString("new"));
        QCOMPARE(highlighted(b), QStringList{"a"});
        QCOMPARE(page->sourceDirectory(), path("a"));
        QVERIFY(messages.isEmpty());
    }

    void vanishedDirectoryGivesWayToItsNearestAncestor_data() {
        QTest::addColumn<bool>("renamed");  // else removed
        QTest::newRow("removed") << false;
        QTest::newRow("a directory above it renamed") << true;
    }
    void vanishedDirectoryGivesWayToItsNearestAncestor() {
        QFETCH(bool, renamed);
#ifdef Q_OS_WIN
        QSKIP("Windows refuses to remove or rename a directory the window watches, or one above it");
#endif
        tmp->mkdir("a/b/c");
        touch("a/x.mp3");
        touch("a/b/c/y.mp3");
        startAt(path("a/b/c"), path("a/b/c"));
        QCOMPARE(page->sourceNames(), Names{"y.mp3"});
        if (renamed) fs::rename(tmp->path() / "a" / "b", tmp->path() / "a" / "r");
        else fs::remove_all(tmp->path() / "a" / "b");
        QTRY_COMPARE(page->sourceDirectory(), path("a"));
        QTRY_COMPARE(page->destinationDirectory(), path("a"));
        QCOMPARE(stored("Spath"), QString::fromStdString(path("a")));
        QCOMPARE(stored("Dpath"), QString::fromStdString(path("a")));
        QCOMPARE(page->sourceNames(), Names{"x.mp3"});
        QCOMPARE(highlighted(browser("dirSource")), QStringList{"a"});
        QCOMPARE(highlighted(browser("dirDest")), QStringList{"a"});
        const QString said = "The directory " + QString::fromStdString(path("a/b/c")) + " is gone. " +
                             QString::fromStdString(path("a")) + " is shown instead.";
        QTRY_COMPARE(messages, (QStringList{said, said}));
    }

    void directoryGoneSinceShownIsRefused() {
        tmp->mkdir("a/b");
        touch("a/top.mp3");
        startAt(path("a"), path("a"));
        fs::remove(tmp->path() / "a/b");
        doubleClick(browser("dirSource"), "b");
        QCOMPARE(messages, QStringList{QString::fromStdString("The directory cannot be read: " + path("a/b"))});
        QCOMPARE(page->sourceDirectory(), path("a"));
        QCOMPARE(texts(list("filSource")), QStringList{"top.mp3"});
        QCOMPARE(stored("Spath"), QString::fromStdString(path("a")));
    }

    // ---- The move commands -------------------------------------------------------------

    void addSelectedStoresTheDirectoryAndRefusesDuplicates() {
        for (const char* n : {"01.mp3", "02.mp3", "03.mp3"}) touch(std::string("music/") + n);
        startAt(path("music"), path());
        select(list("filSource"), {0, 2});
        click("cmdAdd1");
        QCOMPARE(texts(list("lstConvert")), (QStringList{"01.mp3", "03.mp3"}));
        QCOMPARE(directories(), (Names{storedDir("music"), storedDir("music")}));
        QCOMPARE(texts(list("lstPath")), QStringList(2, QString::fromStdString(storedDir("music"))));
        QCOMPARE(texts(list("filSource")), QStringList{"02.mp3"});

        // Away and back: the whole directory shows again; adding all of it again adds one.
        doubleClick(browser("dirSource"), QString::fromStdString(tmp->path().filename().string()));
        doubleClick(browser("dirSource"), "music");
        QCOMPARE(texts(list("filSource")), (QStringList{"01.mp3", "02.mp3", "03.mp3"}));
        select(list("filSource"), {0, 1, 2});
        click("cmdAdd1");
        QCOMPARE(texts(list("lstConvert")), (QStringList{"01.mp3", "03.mp3", "02.mp3"}));
        // The refused ones stay, still selected.
        QCOMPARE(texts(list("filSource")), (QStringList{"01.mp3", "03.mp3"}));
        QCOMPARE(selected(list("filSource")), (QList<int>{0, 1}));
        QVERIFY(messages.isEmpty());
    }

    void addSelectedFromTheRootStoresOneSeparator() {
        Names rootFiles;
        for (const auto& e : fs::directory_iterator(root()))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                rootFiles.push_back(e.path().filename().string());
#ifdef Q_OS_WIN
        // Wine's C: holds folders only: two files of our own, where the root may be written.
        std::vector<fs::path> made;
        for (const char* n : {"bmx-root-1.mp3", "bmx-root-2.mp3"}) {
            if (rootFiles.size() >= 2) break;
            if (!std::ofstream(fs::path(root()) / n)) break;
            made.push_back(fs::path(root()) / n);
            rootFiles.push_back(n);
        }
        const std::shared_ptr<void> removeMade(nullptr, [made](void*) {
            for (const auto& p : made) fs::remove(p);
        });
#endif
        if (rootFiles.size() < 2) QSKIP("the root holds fewer than two visible files");
        startAt(root(), root());
        QCOMPARE(page->destinationDirectory(), root());
        select(list("filSource"), {0});
        click("cmdAdd1");
        select(list("filSource"), {0});
        click("cmdAdd1");
        QCOMPARE(directories(), (Names{root(), root()}));
        QVERIFY(names()[0] != names()[1]);
        // Away and back to the root: the first one again is refused.
        const std::string first = names()[0];
        doubleClick(browser("dirSource"), QString::fromStdString(tmp->path().relative_path().begin()->string()));
        doubleClick(browser("dirSource"), QString::fromStdString(root()));
        const int row = static_cast<int>(texts(list("filSource")).indexOf(QString::fromStdString(first)));
        QVERIFY(row >= 0);
        select(list("filSource"), {row});
        click("cmdAdd1");
        QCOMPARE(page->conversionList().size(), 2);
        QCOMPARE(texts(list("filSource")).at(row), QString::fromStdString(first));
    }

    void nothingSelectedChangesNothing() {
        for (const char* n : {"a.mp3", "b.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path());
        select(list("filSource"), {1});
        click("cmdAdd1");
        list("filSource")->selectionModel()->clearSelection();
        click("cmdAdd1");
        click("cmdRem1");
        QCOMPARE(texts(list("lstConvert")), QStringList{"b.mp3"});
        QCOMPARE(texts(list("filSource")), QStringList{"a.mp3"});
    }

    void selectingWithClickShiftAndControl() {
        for (const char* n : {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path());
        QAbstractItemView* src = list("filSource");
        auto at = [&](int row) { return src->visualRect(src->model()->index(row, 0)).center(); };
        QTest::mouseClick(src->viewport(), Qt::LeftButton, {}, at(0));
        QTest::mouseClick(src->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2));
        QTest::mouseClick(src->viewport(), Qt::LeftButton, Qt::ControlModifier, at(4));
        QTest::mouseClick(src->viewport(), Qt::LeftButton, Qt::ControlModifier, at(1));  // off again
        click("cmdAdd1");
        QCOMPARE(texts(list("lstConvert")), (QStringList{"1.mp3", "3.mp3", "5.mp3"}));
        QCOMPARE(texts(src), (QStringList{"2.mp3", "4.mp3"}));
    }

    void addAllAppendsOnlyNewNamesAndEmptiesTheSourceList() {
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path());
        select(list("filSource"), {1});
        click("cmdAdd1");
        page->refreshSourceList();
        QCOMPARE(texts(list("filSource")), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
        click("cmdAddAll");
        QCOMPARE(texts(list("lstConvert")), (QStringList{"b.mp3", "a.mp3", "c.mp3", "d.mp3"}));
        QCOMPARE(texts(list("filSource")), QStringList{});
        QCOMPARE(texts(list("lstPath")).size(), 4);
    }

    void sameNameFromTwoDirectoriesIsTwoEntries() {
        touch("x/song.mp3");
        touch("y/song.mp3");
        startAt(path("x"), path());
        click("cmdAddAll");
        doubleClick(browser("dirSource"), QString::fromStdString(tmp->path().filename().string()));
        doubleClick(browser("dirSource"), "y");
        click("cmdAddAll");
        QCOMPARE(texts(list("lstConvert")), (QStringList{"song.mp3", "song.mp3"}));
        QCOMPARE(directories(), (Names{storedDir("x"), storedDir("y")}));

        // The entry of the other directory goes without coming back to the source list.
        select(list("lstConvert"), {0});
        click("cmdRem1");
        QCOMPARE(directories(), (Names{storedDir("y")}));
        QCOMPARE(texts(list("filSource")), QStringList{});
        // The one of the shown directory comes back.
        select(list("lstConvert"), {0});
        click("cmdRem1");
        QCOMPARE(page->conversionList().size(), 0);
        QCOMPARE(texts(list("filSource")), QStringList{"song.mp3"});
    }

    void removeSelectedAppendsEvenANameAlreadyShown() {
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path());
        click("cmdAddAll");
        page->refreshSourceList();
        select(list("lstConvert"), {0, 2});
        click("cmdRem1");
        QCOMPARE(texts(list("filSource")), (QStringList{"a.mp3", "b.mp3", "c.mp3", "a.mp3", "c.mp3"}));
        QCOMPARE(texts(list("lstConvert")), QStringList{"b.mp3"});
        QCOMPARE(texts(list("lstPath")), QStringList{QString::fromStdString(storedDir("m"))});

        // Adding the lower "a.mp3" takes the first line of that text away; the selected line
        // stays and stays selected.
        select(list("filSource"), {3});
        click("cmdAdd1");
        QCOMPARE(texts(list("filSource")), (QStringList{"b.mp3", "c.mp3", "a.mp3", "c.mp3"}));
        QCOMPARE(selected(list("filSource")), QList<int>{2});
        QCOMPARE(texts(list("lstConvert")), (QStringList{"b.mp3", "a.mp3"}));
    }

    void removeAllShowsTheLastListing() {
        for (const char* n : {"a.mp3", "b.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path());
        click("cmdAddAll");
        touch("m/new.mp3");
        click("cmdRemAll");
        QCOMPARE(texts(list("lstConvert")), QStringList{});
        QCOMPARE(texts(list("lstPath")), QStringList{});
        QCOMPARE(texts(list("filSource")), (QStringList{"a.mp3", "b.mp3"}));
        // A run ends by re-reading the listing.
        page->refreshSourceList();
        QCOMPARE(texts(list("filSource")), (QStringList{"a.mp3", "b.mp3", "new.mp3"}));
    }

    void listHoldsAtMost32767() {
        const fs::path& many = testsupport::manyFiles();
        startAt((many / "big").string(), path());
        const QString tooLong = "This directory holds more than 32767 files. The source list shows the first 32767 of them.";
        QCOMPARE(messages, QStringList{tooLong});
        QCOMPARE(page->sourceNames().size(), std::size_t(32767));
        QCOMPARE(page->sourceNames().back(), std::string("f32766.mp3"));

        click("cmdAddAll");
        QCOMPARE(page->conversionList().size(), 32767);
        QCOMPARE(page->sourceNames().size(), std::size_t(0));
        QCOMPARE(messages.size(), 1);

        // A full source list takes no more names back from Remove selected, and says so.
        page->refreshSourceList();
        messages.clear();
        select(list("lstConvert"), {0});
        click("cmdRem1");
        QCOMPARE(messages, QStringList{"The source list is full: it holds at most 32767 names. Not every file "
                                       "taken off the list of files to convert is shown in it."});
        QCOMPARE(page->conversionList().size(), 32766);
        QCOMPARE(page->sourceNames().size(), std::size_t(32767));
        QCOMPARE(page->sourceNames().back(), std::string("f32766.mp3"));
        select(list("filSource"), {0});
        click("cmdAdd1");
        QCOMPARE(page->conversionList().size(), 32767);
        QCOMPARE(names().back(), std::string("f00000.mp3"));

        const QString full = "The list of files to convert is full: it holds at most 32767 files. "
                             "The files that did not fit were not added.";
        doubleClick(browser("dirSource"), QString::fromStdString(many.filename().string()));
        doubleClick(browser("dirSource"), "small");
        messages.clear();
        select(list("filSource"), {0});
        click("cmdAdd1");
        QCOMPARE(messages, QStringList{full});
        QCOMPARE(texts(list("filSource")), (QStringList{"s1.mp3", "s2.mp3"}));

        // One place free: Add all takes what fits and keeps the rest in the source list.
        select(list("lstConvert"), {0});
        click("cmdRem1");
        messages.clear();
        click("cmdAddAll");
        QCOMPARE(messages, QStringList{full});
        QCOMPARE(page->conversionList().size(), 32767);
        QCOMPARE(names().back(), std::string("s1.mp3"));
        QCOMPARE(texts(list("filSource")), QStringList{"s2.mp3"});
        QCOMPARE(list("lstConvert")->model()->rowCount(), 32767);
    }

    // A name that is not UTF-8 (POSIX) shows with replacement characters, and one that the
    // ANSI code page cannot write (Windows) as it is; both are carried, renamed and undone
    // with their own bytes.
    void namesKeepTheirBytes_data() {
        QTest::addColumn<QByteArray>("stem");
        QTest::addColumn<QString>("shown");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe song") << QString(QChar(0xFFFD)) + QChar(0xFFFD) + " song";
        QTest::newRow("outside the ANSI code page")
            << QByteArray("\xe6\x97\xa5\xe6\x9c\xac song") << QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac song");
    }
    void namesKeepTheirBytes() {
        QFETCH(QByteArray, stem);
        QFETCH(QString, shown);
#ifdef Q_OS_WIN
        if (QString::fromUtf8(stem).contains(QChar(0xFFFD)))
            QSKIP("Windows names are UTF-16: every name has a UTF-8 form");
#endif
        const std::string odd = stem.toStdString() + ".mp3";
        touch("m/" + odd, "tune");
        startAt(path("m"), path("m"));
        QCOMPARE(texts(list("filSource")), QStringList{shown + ".mp3"});
        select(list("filSource"), {0});
        click("cmdAdd1");
        QCOMPARE(names(), Names{odd});

        testsupport::TempDir logDir;
        PageUi window(*page);
        engine::RenameEngine engine(window, logDir.file("undo.dat"));
        engine::RenameOptions options;
        options.chkUse[0] = 1;
        options.optText[0] = false;
        options.optOld[0] = true;
        options.chkUse[1] = 1;
        options.txtText[1] = "-new";
        options.dirDest = page->destinationDirectory();
        engine.Go(options, page->conversionList());
        page->conversionListChanged();
        const std::map<std::string, std::string> undone{{"m/" + odd, "tune"}};
#ifdef Q_OS_WIN
        // The undo log names files in the ANSI code page: one it cannot name is left as it is,
        // and the report says so by its name.
        QCOMPARE(window.messages.size(), 1);
        QVERIFY(window.messages[0].contains(shown + ".mp3"));
        QVERIFY(window.messages[0].contains("cannot be recorded for undo"));
        QCOMPARE(tmp->snapshot(), undone);
        return;
#endif
        QCOMPARE(window.messages, QStringList{});
        QCOMPARE(page->conversionList().size(), 0);
        QCOMPARE(list("lstConvert")->model()->rowCount(), 0);
        const std::string renamedName = stem.toStdString() + "-new.mp3";
        const std::map<std::string, std::string> renamed{{"m/" + renamedName, "tune"}};
        QCOMPARE(tmp->snapshot(), renamed);
        QCOMPARE(page->sourceNames(), Names{renamedName});

        engine.UndoLast();
        QCOMPARE(tmp->snapshot(), undone);
        QCOMPARE(page->sourceNames(), Names{odd});
    }

    // After a cancelled run and its undo, the source list offers only the files undone, not
    // those the list still holds; "-->>" over names that are all listed already does not call
    // a full list full, nor does a drop of listed files after the list was reordered.
    void listedFilesAreNotOfferedTwice() {
        for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) touch(std::string("m/") + n);
        startAt(path("m"), path("m"));
        click("cmdAddAll");

        testsupport::TempDir logDir;
        PageUi window(*page);
        window.cancelAfter = 2;
        engine::RenameEngine engine(window, logDir.file("undo.dat"));
        engine::RenameOptions options;
        options.chkUse[0] = 1;
        options.txtText[0] = "x";
        options.chkUse[1] = 1;
        options.optText[1] = false;
        options.optOld[1] = true;
        options.dirDest = page->destinationDirectory();
        engine.Go(options, page->conversionList());
        page->conversionListChanged();
        QCOMPARE(names(), (Names{"c.mp3", "d.mp3", "e.mp3"}));
        QCOMPARE(page->sourceNames(), (Names{"xa.mp3", "xb.mp3"}));
        QCOMPARE(window.messages, QStringList{"Cancelled after 2 of 5 files: those can be undone with \"Undo last\"; "
                                              "the other 3 stay in the list."});
        window.cancelAfter = -1;
        engine.UndoLast();
        QCOMPARE(page->sourceNames(), (Names{"a.mp3", "b.mp3"}));
        click("cmdAddAll");
        QCOMPARE(names(), (Names{"c.mp3", "d.mp3", "e.mp3", "a.mp3", "b.mp3"}));
        QCOMPARE(texts(list("filSource")), QStringList{});

        // A full list, and every name shown listed already.
        const fs::path big = testsupport::manyFiles() / "big";
        startAt(big.string(), path());
        click("cmdAddAll");
        QCOMPARE(page->conversionList().size(), 32767);
        page->refreshSourceList();
        messages.clear();
        click("cmdAddAll");
        QCOMPARE(messages, QStringList{});
        QCOMPARE(page->conversionList().size(), 32767);
        QCOMPARE(texts(list("filSource")), QStringList{});

        select(list("lstConvert"), {0});
        click("cmdDown");
        page->addDropped({(big / "f00005.mp3").string(), (big / "f00000.mp3").string()});
        QCOMPARE(messages, QStringList{});
        QCOMPARE(page->conversionList().size(), 32767);
        QCOMPARE(names()[0], std::string("f00001.mp3"));
        QCOMPARE(names()[1], std::string("f00000.mp3"));
        // The folder holds one file more than fits: that one is refused, and said so.
        page->addDropped({big.string()});
        QCOMPARE(messages, QStringList{"The list of files to convert is full: it holds at most 32767 files. "
                                       "The files that did not fit were not added."});
        QCOMPARE(page->conversionList().size(), 32767);
    }

    // ---- The source list's filter ------------------------------------------------------

    void filterChoosesWhatTheSourceListShows_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"Intro.MP3", "README", "cover.jpg", "live at home.mp3", "song.mp3", "song.mp3.txt"};
        QTest::newRow("all files") << "All files (*.*)" << all;
        QTest::newRow("mp3 files, any letter case") << "MP3 files (*.mp3)" << QStringList{"Intro.MP3", "live at home.mp3", "song.mp3"};
        QTest::newRow("typed pattern") << "*live*" << QStringList{"live at home.mp3"};
        QTest::newRow("two patterns") << "*.jpg; read*" << QStringList{"README", "cover.jpg"};
        QTest::newRow("one character") << "song.mp?" << QStringList{"song.mp3"};
        QTest::newRow("nothing matches") << "*.flac" << QStringList{};
    }
    void filterChoosesWhatTheSourceListShows() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        for (const char* n : {"song.mp3", "Intro.MP3", "live at home.mp3", "cover.jpg", "README", "song.mp3.txt"})
            touch(std::string("m/") + n);
        startAt(path("m"), path());
        auto* box = page->findChild<QComboBox*>("cboSourceFilter");
        QCOMPARE(box->currentText(), QString("All files (*.*)"));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(1), QString("MP3 files (*.mp3)"));
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, filter);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(texts(list("filSource")), shown);
        // Add all takes what is shown; the filter stays, and comes back at the next start.
        click("cmdAddAll");
        QCOMPARE(names().size(), std::size_t(shown.size()));
        click("cmdRemAll");
        QCOMPARE(texts(list("filSource")), shown);
        start();
        QCOMPARE(page->findChild<QComboBox*>("cboSourceFilter")->currentText(), filter);
        QCOMPARE(texts(list("filSource")), shown);
        QVERIFY(messages.isEmpty());
    }

    // ---- Remembered locations ----------------------------------------------------------

    void firstStartWritesTheFourKeysInOrder() {
        static const QSettings::Format recorded = QSettings::registerFormat("rec", readRecorded, writeRecorded);
        tmp->mkdir("cwd");
        const QString before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(path("cwd")));
        gWrites.clear();
        {
            QSettings s(QString::fromStdString(settingsDir->file("settings.rec")), recorded);
            FilesPage first(s);
            first.restoreLocations();
            QCOMPARE(first.sourceDirectory(), path("cwd"));
            QCOMPARE(first.destinationDirectory(), path("cwd"));
            QCOMPARE(s.value("Brindlemoxel/Spath").toByteArray().toStdString(), path("cwd"));
            QCOMPARE(s.value("Brindlemoxel/Dpath").toByteArray().toStdString(), path("cwd"));
            QVERIFY(s.value("Brindlemoxel/Sdrive").toString().startsWith(kDrive.left(1)));
            QCOMPARE(s.value("Brindlemoxel/Ddrive"), s.value("Brindlemoxel/Sdrive"));
        }
        QDir::setCurrent(before);
        QStringList order;
        for (const QStringList& keys : gWrites)
            for (const QString& k : keys)
                if (!order.contains(k)) order << k;
        QCOMPARE(order, (QStringList{"Brindlemoxel/Sdrive", "Brindlemoxel/Ddrive", "Brindlemoxel/Spath",
                                     "Brindlemoxel/Dpath"}));
        QCOMPARE(gWrites.size(), 4);
    }

    void secondStartRestoresTheSavedLocations_data() {
        QTest::addColumn<QString>("savedSource");
        QTest::addColumn<QString>("savedDest");
        QTest::newRow("as saved") << "src" << "dest";
        QTest::newRow("with trailing separators") << "src/" << "dest//";
    }
    void secondStartRestoresTheSavedLocations() {
        QFETCH(QString, savedSource);
        QFETCH(QString, savedDest);
        touch("src/s.mp3");
        touch("dest/d.mp3");
        tmp->mkdir("src/inner");
        startAt(path() + kSep + native(savedSource.toStdString()), path() + kSep + native(savedDest.toStdString()));
        QCOMPARE(page->sourceDirectory(), path("src"));
        QCOMPARE(page->destinationDirectory(), path("dest"));
        QCOMPARE(texts(list("filSource")), QStringList{"s.mp3"});
        QCOMPARE(texts(list("filSourceFilelist")), QStringList{"s.mp3"});
        QCOMPARE(texts(list("filDest")), QStringList{"d.mp3"});
        QVERIFY(browserTexts(browser("dirSource")).contains("inner"));
        QCOMPARE(stored("Spath"), QString::fromStdString(path("src")));
        QCOMPARE(stored("Dpath"), QString::fromStdString(path("dest")));
        // The drive texts are the selectors' own again.
        const auto* drv = page->findChild<ui::DriveSelector*>("drvSource");
        QCOMPARE(stored("Sdrive"), drv->currentText());
        QVERIFY(drv->currentText().startsWith(kDrive.left(1)));
        QVERIFY(messages.isEmpty());
    }

    void changesAreWrittenAtOnce() {
        tmp->mkdir("a/sub");
        startAt(path("a"), path("a"));
        doubleClick(browser("dirSource"), "sub");
        QCOMPARE(stored("Spath"), QString::fromStdString(path("a/sub")));
        QCOMPARE(stored("Dpath"), QString::fromStdString(path("a")));
        doubleClick(browser("dirDest"), "sub");
        QCOMPARE(stored("Dpath"), QString::fromStdString(path("a/sub")));

        // Choosing another volume moves to its root and saves both keys.
        const std::vector<platform::Volume> volumes = platform::mountedVolumes();
        const int current = platform::volumeOf(volumes, path("a/sub"));
        int other = -1;
        for (int i = 0; i < static_cast<int>(volumes.size()) && other < 0; ++i)
            if (i != current && platform::isReadableDirectory(volumes[static_cast<std::size_t>(i)].mountPoint)) other = i;
        if (other < 0) QSKIP("only one readable volume is mounted");
        const std::string root = volumes[static_cast<std::size_t>(other)].mountPoint;
        auto* drv = page->findChild<ui::DriveSelector*>("drvDest");
        drv->setCurrentIndex(other);
        emit drv->activated(other);
        QCOMPARE(page->destinationDirectory(), root);
        QCOMPARE(stored("Dpath"), QString::fromStdString(root));
        QCOMPARE(stored("Ddrive"), drv->itemText(other));

        // The next start finds them.
        start();
        QCOMPARE(page->sourceDirectory(), path("a/sub"));
        QCOMPARE(page->destinationDirectory(), root);
    }

    // Picking the drive in use again keeps the directory in use: the next GO goes there.
    void pickingTheDriveInUseChangesNothing() {
        tmp->mkdir("a/sub");
        touch("a/sub/x.mp3");
        startAt(path("a/sub"), path("a/sub"));
        const QString spath = stored("Spath"), dpath = stored("Dpath");
        for (const char* name : {"drvSource", "drvDest"}) {
            auto* drv = page->findChild<ui::DriveSelector*>(name);
            const int shown = drv->currentIndex();
            // What the box sends when the user picks the line already shown.
            emit drv->activated(shown);
            QCOMPARE(drv->currentIndex(), shown);
        }
        QCOMPARE(page->sourceDirectory(), path("a/sub"));
        QCOMPARE(page->destinationDirectory(), path("a/sub"));
        QCOMPARE(stored("Spath"), spath);
        QCOMPARE(stored("Dpath"), dpath);
        QCOMPARE(spath, QString::fromStdString(path("a/sub")));
        QCOMPARE(page->sourceNames(), Names{"x.mp3"});
        QVERIFY(messages.isEmpty());
    }

    void pathThatIsNotUtf8SurvivesTheStore() {
#ifdef Q_OS_WIN
        QSKIP("Windows names are UTF-16: every path has a UTF-8 form");
#endif
        const std::string odd = "\xe9t\xe9";  // Latin-1, not UTF-8
        touch(odd + "/x.mp3");
        startAt(path(), path());
        doubleClick(browser("dirSource"), QString(QChar(0xFFFD)) + "t" + QChar(0xFFFD));
        QCOMPARE(page->sourceDirectory(), path() + kSep + odd);
        start();
        QCOMPARE(page->sourceDirectory(), path() + kSep + odd);
        QCOMPARE(page->sourceNames(), Names{"x.mp3"});
    }

    // Each saved location comes back on its own; one that is gone gives way to the nearest
    // directory above it that is there, silently.
    void goneLocationFallsBackToItsNearestAncestor_data() {
        QTest::addColumn<QString>("ddrive");
        QTest::addColumn<QString>("sdrive");
        QTest::addColumn<QString>("dpath");  // below the test's directory; "-": not a path
        QTest::addColumn<QString>("spath");
        QTest::addColumn<QString>("dest");   // where each side shows afterwards ("home": the fallback)
        QTest::addColumn<QString>("source");
        QTest::newRow("source directory gone") << kDrive << kDrive << "dest" << "src/gone/deeper" << "dest" << "src";
        QTest::newRow("destination directory gone") << kDrive << kDrive << "dest/gone" << "src" << "dest" << "src";
        QTest::newRow("destination drive not mounted") << kGoneDrive << kDrive << "dest" << "src" << "dest" << "src";
        QTest::newRow("source drive not mounted") << kDrive << kGoneDrive << "dest" << "src" << "dest" << "src";
        QTest::newRow("source is a file") << kDrive << kDrive << "dest" << "src/s.mp3" << "dest" << "src";
        QTest::newRow("not a path") << kDrive << kDrive << "dest" << "-" << "dest" << "home";
        QTest::newRow("both gone") << kDrive << kDrive << "dest/x/y" << "src/z" << "dest" << "src";
    }
    void goneLocationFallsBackToItsNearestAncestor() {
        QFETCH(QString, ddrive);
        QFETCH(QString, sdrive);
        QFETCH(QString, dpath);
        QFETCH(QString, spath);
        QFETCH(QString, dest);
        QFETCH(QString, source);
        touch("src/s.mp3");
        touch("dest/d.mp3");
        touch("home/h.mp3");
        const auto saved = [&](const QString& p) {
            return p == "-" ? QString("relative/dir") : QString::fromStdString(path(p.toStdString()));
        };
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("Brindlemoxel/Ddrive", ddrive);
            s.setValue("Brindlemoxel/Sdrive", sdrive);
            s.setValue("Brindlemoxel/Dpath", saved(dpath));
            s.setValue("Brindlemoxel/Spath", saved(spath));
        }
        start();
        const auto shownAt = [&](const QString& where) { return where == "home" ? fallback() : path(where.toStdString()); };
        QCOMPARE(page->sourceDirectory(), shownAt(source));
        QCOMPARE(page->destinationDirectory(), shownAt(dest));
        // The system drive's root, the fallback on Windows, holds what it holds.
        if (shownAt(source) != root()) QCOMPARE(texts(list("filSource")), QStringList{source == "src" ? "s.mp3" : "h.mp3"});
        QCOMPARE(texts(list("filDest")), QStringList{"d.mp3"});
        QCOMPARE(stored("Spath"), QString::fromStdString(shownAt(source)));
        QCOMPARE(stored("Dpath"), QString::fromStdString(shownAt(dest)));
        QVERIFY(stored("Sdrive").startsWith(kDrive.left(1)));
        QVERIFY(stored("Ddrive").startsWith(kDrive.left(1)));
        QVERIFY(messages.isEmpty());
    }

    // ---- New Dir -----------------------------------------------------------------------

    void newDir_data() {
        QTest::addColumn<QStringList>("typed");     // each time the box opens; then Cancel
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("boxHeld");   // the text the box held each time
        QTest::addColumn<QStringList>("directoriesAfter");
        QTest::addColumn<QString>("destination");   // below dest/
        const QStringList before{"existing"};
        const QStringList invalid{kInvalidCharacter};
        QTest::newRow("new name") << QStringList{"Best of 1999"} << QStringList{} << QStringList{""}
                                  << QStringList{"Best of 1999", "existing"} << "Best of 1999";
        QTest::newRow("forbidden inside") << QStringList{"a*b"} << invalid << QStringList{"", "a*b"} << before << "";
        QTest::newRow("forbidden only at the start") << QStringList{"\"quoted"} << invalid << QStringList{"", "\"quoted"}
                                                     << before << "";
        QTest::newRow("two forbidden") << QStringList{"x:y?"} << invalid << QStringList{"", "x:y?"} << before << "";
        QTest::newRow("separator, put right") << QStringList{"a/b", "a-b"} << invalid << QStringList{"", "a/b"}
                                              << QStringList{"a-b", "existing"} << "a-b";
        QTest::newRow("existing name, put right")
            << QStringList{"existing", "existing 2"} << QStringList{"Directory already exists"}
            << QStringList{"", "existing"} << QStringList{"existing", "existing 2"} << "existing 2";
        QTest::newRow("empty") << QStringList{""} << QStringList{"Directory already exists"} << QStringList{""} << before << "";
        QTest::newRow("cancel") << QStringList{} << QStringList{} << QStringList{""} << before << "";
    }
    void newDir() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, boxHeld);
        QFETCH(QStringList, directoriesAfter);
        QFETCH(QString, destination);
        tmp->mkdir("dest/existing");
        startAt(path(), path("dest"));
        answers = typed;
        click("cmdMkDir");
        QCOMPARE(this->messages, messages);
        QCOMPARE(asked, boxHeld);
        // The box says where the directory is made.
        for (const QString& prompt : prompts) QCOMPARE(prompt, "New directory in " + QString::fromStdString(path("dest")) + ":");
        QStringList onDisk;
        for (const auto& e : fs::directory_iterator(tmp->path() / "dest")) onDisk << QString::fromStdString(e.path().filename().string());
        onDisk.sort();
        QCOMPARE(onDisk, directoriesAfter);
        // A directory made becomes the destination, shown and remembered.
        const std::string expected = destination.isEmpty() ? path("dest") : path("dest/" + destination.toStdString());
        QCOMPARE(page->destinationDirectory(), expected);
        QCOMPARE(stored("Dpath"), QString::fromStdString(expected));
        const QStringList tree = browserTexts(browser("dirDest"));
        if (destination.isEmpty()) QCOMPARE(tree.mid(tree.indexOf("dest") + 1), directoriesAfter);
        else QCOMPARE(highlighted(browser("dirDest")), QStringList{destination});
    }

    void newDirReportsByNumber_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("path/file access error") << 75 << "Directory already exists";
        QTest::newRow("file already exists") << 58 << "Directory already exists";
        QTest::newRow("device I/O error") << 57 << "Unknown error57";
        QTest::newRow("disk full") << 61 << "Unknown error61";
    }
    void newDirReportsByNumber() {
        QFETCH(int, number);
        QFETCH(QString, message);
        startAt(path(), root());
        std::vector<std::string> asked;
        platform::setFaultHook([&](platform::Operation op, const std::string& p) -> platform::Error {
            if (op != platform::Operation::MakeDirectory) return {};
            asked.push_back(p);
            return platform::makeError(number);
        });
        answers << "music";
        click("cmdMkDir");
        // At the root the name follows its one separator.
        QCOMPARE(asked, std::vector<std::string>{root() + "music"});
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(page->destinationDirectory(), root());
    }

    void newDirInADestinationThatIsGone() {
#ifdef Q_OS_WIN
        QSKIP("Windows refuses to remove a directory the window watches");
#endif
        tmp->mkdir("dest");
        startAt(path(), path("dest"));
        fs::remove(tmp->path() / "dest");
        answers << "x";
        click("cmdMkDir");
        QCOMPARE(messages, QStringList{"Unknown error76"});
        QCOMPARE(page->destinationDirectory(), path("dest"));
        QVERIFY(!fs::exists(tmp->path() / "dest"));
    }

    // ---- Volumes -----------------------------------------------------------------------

    void volumesAreRealFileSystemsRootFirst() {
#ifdef Q_OS_WIN
        QSKIP("Windows names its drives by letter: there is no mount table to read");
#else
        const std::string info =
            "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
            "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
            "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
            "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
            "40 28 8:17 / /media/my\\040stick rw shared:5 - vfat /dev/sdb1 rw\n"
            "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
            "41 28 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
            "42 28 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
            "43 28 0:41 /sub /mnt/data rw - btrfs /dev/sdc1 rw\n"
            "44 28 8:49 / /run/media/ann/BACKUP rw - ext4 /dev/sdd1 rw\n"
            "45 28 0:42 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "46 28 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
            // Where removable drives appear, any file system is one to browse.
            "47 28 0:50 / /media/ann/RAMDISK rw - tmpfs tmpfs rw\n"
            "48 28 7:4 / /run/media/ann/DISC ro - squashfs /dev/loop4 ro\n"
            "49 28 0:51 / /mnt/ram rw - tmpfs tmpfs rw\n";
        const std::map<std::string, std::string> labels{{"8:17", "MUSIC"}, {"/dev/sdc1", "data"}, {"8:49", "BACKUP"}};
        const auto volumes = platform::volumesFromMountInfo(info, labels);
        QStringList shown;
        for (const auto& v : volumes) shown << QString::fromStdString(platform::volumeText(v));
        QCOMPARE(shown, (QStringList{"/ [ext4]", "/boot [ext4]", "/media/ann/RAMDISK [tmpfs]", "/media/my stick [MUSIC]",
                                     "/mnt/data [data]", "/run/media/ann/BACKUP [BACKUP]", "/run/media/ann/DISC [squashfs]"}));
        // A saved text is taken back by its mount point, even when the label has changed.
        QCOMPARE(platform::findVolume(volumes, "/media/my stick [MUSIC]"), 3);
        QCOMPARE(platform::findVolume(volumes, "/media/my stick [OLD]"), 3);
        QCOMPARE(platform::findVolume(volumes, "/boot"), 1);
        QCOMPARE(platform::findVolume(volumes, "/media/gone [MUSIC]"), -1);
        QCOMPARE(platform::volumeOf(volumes, "/media/my stick/Albums"), 3);
        QCOMPARE(platform::volumeOf(volumes, "/media/my sticky"), 0);
        QCOMPARE(platform::volumeOf(volumes, "/home/ann"), 0);
#endif
    }

    // A volume mounted while the page is open shows in both drive lists within a few
    // seconds, and goes when it is taken away; the drive in use stays selected.
    void volumesMountedMeanwhileAppear() {
#ifdef _WIN32
        QSKIP("no volume can be mounted under Wine");
#else
        startAt(path(), path());
        testsupport::BindMount stick;
        if (!stick.ok()) QSKIP(stick.why().c_str());
        const QString mountPoint = QString::fromStdString(stick.path().string()) + " [";
        const int patience = 3 * ui::DriveSelector::kWatchMilliseconds;
        for (const char* name : {"drvSource", "drvDest"}) {
            auto* drive = page->findChild<ui::DriveSelector*>(name);
            const QString selected = drive->currentText();
            QTRY_VERIFY_WITH_TIMEOUT(drive->findText(mountPoint, Qt::MatchStartsWith) >= 0, patience);
            QCOMPARE(drive->currentText(), selected);
        }
        stick.unmount();
        for (const char* name : {"drvSource", "drvDest"}) {
            auto* drive = page->findChild<ui::DriveSelector*>(name);
            QTRY_VERIFY_WITH_TIMEOUT(drive->findText(mountPoint, Qt::MatchStartsWith) < 0, patience);
        }
        QCOMPARE(page->sourceDirectory(), path());
        QVERIFY(messages.isEmpty());
#endif
    }
};

BMX_TEST_MAIN(TestFilesPage)
#include "tst_FilesPage.moc"
