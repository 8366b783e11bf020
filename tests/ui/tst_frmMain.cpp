// The main window as a whole: how it opens, its layout, Help and Exit, and GO followed by Undo
// last over real files.
#include "TestMain.h"
#include "UiFixture.h"
#include "support/Mounts.h"
#include "platform/Files.h"
#include "support/ManyFiles.h"
#include "ui/FilesPage.h"
#include "ui/NameListModel.h"
#include "ui/SpinScrollBar.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTreeView>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <map>
#include <set>
#include <string>

using uitest::Window;
using Snapshot = std::map<std::string, std::string>;

namespace {

QStringList tabTexts(const QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    return texts;
}

// The controls this window places itself (the Files page places its own).
bool isPlacedControl(const QWidget* w) {
    static const QRegularExpression names("^(cmd|chk|opt|txt|lbl|ldl|cbo|scr|fra|frm|tab|SSTab1|Frame3)");
    return names.match(w->objectName()).hasMatch();
}

// A caption fits when the control is at least as large as the style needs for its text.
bool captionFits(const QWidget* w, QString* why) {
    QSize need;
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        // The text is drawn inside the button's frame.
        QString text = b->text();
        text.remove('&');
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        need = QSize(b->fontMetrics().horizontalAdvance(text) + 2 * frame + 2, b->fontMetrics().height() + 2 * frame);
    } else if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w)) {
        need = w->sizeHint();
    } else {
        return true;
    }
    if (w->width() >= need.width() && w->height() >= need.height()) return true;
    *why = QStringLiteral("%1 is %2x%3, its caption needs %4x%5")
               .arg(w->objectName())
               .arg(w->width())
               .arg(w->height())
               .arg(need.width())
               .arg(need.height());
    return false;
}

// Lists every file of the source directory and names them all with the text of the First Part.
void listAllAndNameThem(Window& w, const char* text) {
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    QTest::keyClicks(w.find("txtText_0"), text);
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(0);
}

// The same, and the Second Part numbers them from 1.
void numberThem(Window& w, const char* text) {
    listAllAndNameThem(w, text);
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(1);
    w.click("chkUse_1");
    w.click("optNumbers_1");
    QTest::keyClicks(w.find("txtStart_1"), "1");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(0);
}

}  // namespace

class tst_frmMain : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsCaptionTabsAndButtons();
    void layoutFollowsTheTwipsTable();
    void captionsFitAndNothingOverlaps();
    void helpOpensThePageBesideTheProgram();
    void helpThatCannotBeStartedSaysSo();
    void exitEndsAtOnceAndWritesNothing();
    void messagesAreModalBoxesWithOkOnly();
    void goThatIsRefusedSaysWhy_data();
    void goThatIsRefusedSaysWhy();
    void statusLineSumsUpEachRunAndUndo_data();
    void statusLineSumsUpEachRunAndUndo();
    void windowGrowsAndKeepsItsPlace();
    void everyControlIsNamedForScreenReaders_data();
    void everyControlIsNamedForScreenReaders();
    void pagesAndPreviewAnswerToAlt();
    void goRenamesAndUndoPutsEverythingBack();
    void goWritesTagsAndUndoRestoresTheBytes();
    void reportAfterARunSeesTheEmptiedList();
    void emptyNameIsSaidOnceARun();
    void undoLastSurvivesARestart();
    void inputDuringARunIsDropped_data();
    void inputDuringARunIsDropped();
    void keyboardReachesSpinnersAndHelp();
    void nothingIsShownBeforeTheWindow_data();
    void nothingIsShownBeforeTheWindow();
};

void tst_frmMain::opensWithItsCaptionTabsAndButtons() {
    Window w;
    QCOMPARE(w.window->windowTitle(), QString("Brindlemoxel - Version: 2.0"));
    auto* sstab = w.find<QTabWidget>("SSTab1");
    // Each page is reached with Alt and its underlined letter.
    QCOMPARE(tabTexts(sstab), QStringList({"F&iles", "&New file name", "Mp&3 options", "Mis&c."}));
    QCOMPARE(sstab->currentIndex(), 0);
    auto* options = w.find<QTabWidget>("tabOptions");
    QCOMPARE(tabTexts(options),
             QStringList({"&First Part", "&Second Part", "&Middle", "F&ourth Part", "&Last Part", "E&xtension"}));
    QCOMPARE(options->currentIndex(), 0);
    QVERIFY(w.find<QWidget>("Frame3")->isVisible());

    const QList<std::tuple<const char*, const char*, const char*>> buttons = {
        {"cmdUndo", "&Undo last", "Undo last conversion"},
        {"cmdPreview", "P&review", "Show what GO would do, changing nothing"},
        {"cmdGO", "&GO!", "Go!"},
        {"cmdHelp", "&Help", "Help"},
        {"cmdEnd", "&Exit", "Exit program"}};
    for (auto [name, caption, tip] : buttons) {
        auto* b = w.find<QPushButton>(name);
        QCOMPARE(b->text(), QString(caption));
        QCOMPARE(b->toolTip(), QString(tip));
        QCOMPARE(b->isEnabled(), QString(name) != "cmdUndo");
    }
    QVERIFY(w.messages.isEmpty());
}

void tst_frmMain::layoutFollowsTheTwipsTable() {
    Window w;
    if (w.window->logicalDpiX() != 96) QSKIP("the pixel figures below are for 96 dpi");
    // 15 twips to a pixel; the status line adds 20 pixels below the buttons.
    QCOMPARE(w.window->size(), QSize(753, 458));
    QCOMPARE(w.window->minimumSize(), QSize(753, 458));
    QCOMPARE(w.find("lblStatus")->geometry(), QRect(7, 437, 739, 19));
    QCOMPARE(w.find("SSTab1")->geometry(), QRect(7, 0, 739, 393));
    // Preview takes the place before GO; Undo last moves left by one button.
    QCOMPARE(w.find("cmdUndo")->geometry(), QRect(392, 400, 65, 33));
    QCOMPARE(w.find("cmdPreview")->geometry(), QRect(464, 400, 65, 33));
    QCOMPARE(w.find("cmdGO")->geometry(), QRect(536, 400, 65, 33));
    QCOMPARE(w.find("cmdHelp")->geometry(), QRect(608, 400, 65, 33));
    QCOMPARE(w.find("cmdEnd")->geometry(), QRect(680, 400, 65, 33));
    // Frame3 at 120, 360 on the tab, which Qt counts from below the row of tabs.
    QCOMPARE(w.find("Frame3")->geometry(), QRect(8, 4, 721, 353));
    // The tab control sits at the very top, the buttons in one row below it.
    QVERIFY(w.find("SSTab1")->geometry().bottom() < w.find("cmdGO")->y());
}

void tst_frmMain::captionsFitAndNothingOverlaps() {
    Window w;
    // The step labels at their widest.
    for (QScrollBar* bar : w.window->findChildren<QScrollBar*>(QRegularExpression("^scr"))) bar->setValue(32767);
    QCOMPARE(w.find<QLabel>("ldlID3NumStep")->text(), QString("32767"));
    // A tab page gets its size when it is first shown.
    auto* sstab = w.find<QTabWidget>("SSTab1");
    auto* options = w.find<QTabWidget>("tabOptions");
    for (int i = 0; i < sstab->count(); ++i) {
        sstab->setCurrentIndex(i);
        for (int k = 0; i == 1 && k < options->count(); ++k) {
            options->setCurrentIndex(k);
            QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    QStringList faults;
    std::vector<QWidget*> placed;
    for (QWidget* root : {w.find("tabNewFileName"), w.find("tabMp3Options"), w.find("tabMisc")})
        for (QWidget* c : root->findChildren<QWidget*>())
            if (isPlacedControl(c)) placed.push_back(c);
    for (QWidget* c : w.window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) placed.push_back(c);

    for (QWidget* c : placed) {
        QString why;
        if (!captionFits(c, &why)) faults << why;
        QWidget* parent = c->parentWidget();
        const bool managed = qobject_cast<QTabWidget*>(parent->parentWidget()) != nullptr;  // a tab page
        if (!managed && !parent->rect().contains(c->geometry()))
            faults << QStringLiteral("%1 reaches out of %2").arg(c->objectName(), parent->objectName());
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            QWidget *a = placed[i], *b = placed[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (qobject_cast<QTabWidget*>(a->parentWidget()->parentWidget())) continue;  // stacked pages
            // The twips table itself lets a label and the field under it share a rounding pixel.
            const QRect shared = a->geometry().intersected(b->geometry());
            if (shared.width() > 1 && shared.height() > 1)
                faults << QStringLiteral("%1 overlaps %2").arg(a->objectName(), b->objectName());
        }
    if (!faults.isEmpty()) QFAIL(qPrintable(faults.join("\n")));
    QVERIFY(placed.size() > 100);
}

void tst_frmMain::helpOpensThePageBesideTheProgram() {
    Window w;
    QList<QUrl> opened;
    ui::frmMain::setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    w.click("cmdHelp");
    ui::frmMain::setHelpOpener({});
    QCOMPARE(opened.size(), 1);
    // In the build tree the application directory is the program's own directory.
    QCOMPARE(opened[0], QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/help.htm"));
    QVERIFY(QFileInfo(opened[0].toLocalFile()).isFile());
    QFile page(opened[0].toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("Undo last"));
    QVERIFY(w.messages.isEmpty());
}

void tst_frmMain::helpThatCannotBeStartedSaysSo() {
    Window w;
    ui::frmMain::setHelpOpener([](const QUrl&) { return false; });
    w.click("cmdHelp");
    ui::frmMain::setHelpOpener({});
    QCOMPARE(w.messages, QStringList{"Error: 53 File not found"});
}

void tst_frmMain::exitEndsAtOnceAndWritesNothing() {
    Window w;
    const std::string settingsBefore = w.scratch.read("settings.ini");
    const Snapshot filesBefore = w.files.snapshot();
    QVERIFY(w.window->isVisible());
    w.click("cmdEnd");
    QVERIFY(!w.window->isVisible());
    QCOMPARE(w.scratch.read("settings.ini"), settingsBefore);
    QVERIFY(w.files.snapshot() == filesBefore);
    QVERIFY(!QFileInfo::exists(QString::fromStdString(w.scratch.file("undo.dat"))));
    QVERIFY(w.messages.isEmpty());
}

void tst_frmMain::messagesAreModalBoxesWithOkOnly() {
    Window w;
    ui::MessageBox::setHook({});  // the real box this time
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Information;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality = Qt::NonModal;
    } seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->windowModality()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    QTest::keyClicks(w.find("txtText_0"), "a:b");
    QCOMPARE(seen.title, QString("Brindlemoxel"));
    QCOMPARE(seen.text,
             QString("Invalid character. Filename cannot contain the following characters: \\ / : * ? \" < > | "));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.modality, Qt::ApplicationModal);
    QCOMPARE(w.find<QLineEdit>("txtText_0")->text(), QString("ab"));
}

void tst_frmMain::goThatIsRefusedSaysWhy_data() {
    QTest::addColumn<bool>("partInUse");
    QTest::addColumn<bool>("listed");       // the file is in the list of files to convert
    QTest::addColumn<bool>("unwritable");   // the destination cannot be written
    QTest::addColumn<QString>("message");   // empty: the destination's own words
    QTest::newRow("no part in use") << false << true << false << "You have to define a new filename.";
    QTest::newRow("empty list") << true << false << false << "There are no files to convert.";
    QTest::newRow("destination cannot be written") << true << true << true << "";
}

void tst_frmMain::goThatIsRefusedSaysWhy() {
    QFETCH(bool, partInUse);
    QFETCH(bool, listed);
    QFETCH(bool, unwritable);
    QFETCH(QString, message);
#ifdef _WIN32
    if (unwritable) QSKIP("a folder cannot be made unwritable under Wine");
    const std::string why;
#else
    testsupport::UnwritableDirectory destination;
    if (unwritable && !destination.ok()) QSKIP("no directory could be made unwritable");
    const std::string why = destination.why();
#endif
    Window w(false);
    w.files.write("song.mp3", "song bytes");
#ifndef _WIN32
    if (unwritable) {
        // Where an earlier start left the destination.
        QSettings saved(QString::fromStdString(w.scratch.file("settings.ini")), QSettings::IniFormat);
        saved.setValue("Brindlemoxel/Ddrive", "/ [disk]");
        saved.setValue("Brindlemoxel/Sdrive", "/ [disk]");
        saved.setValue("Brindlemoxel/Spath", QString::fromStdString(w.files.path().string()));
        saved.setValue("Brindlemoxel/Dpath", QString::fromStdString(destination.path().string()));
        message = QString::fromStdString("The destination " + destination.path().string() + " cannot be written (" +
                                         why + "): nothing was moved.");
    }
#endif
    w.open();
    if (listed) {
        w.window->findChild<ui::FilesPage*>()->refreshSourceList();
        w.click("cmdAddAll");
    }
    if (partInUse) {
        w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
        w.click("chkUse_0");
        QTest::keyClicks(w.find("txtText_0"), "new");
        w.find<QTabWidget>("SSTab1")->setCurrentIndex(0);
    }
    QList<Qt::CursorShape> cursors;
    ui::MessageBox::setHook([&](const QString& text) {
        w.messages << text;
        cursors << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor);
    });
    w.click("cmdGO");
    QCOMPARE(w.messages, QStringList{message});
    // The box is answered with the arrow; afterwards no pointer of the run is left behind.
    QCOMPARE(cursors, QList<Qt::CursorShape>{Qt::ArrowCursor});
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    QCOMPARE(w.find<QLabel>("lblStatus")->text(), QString());
    QCOMPARE(w.window->findChild<ui::FilesPage*>()->conversionList().size(), listed ? 1 : 0);
    QVERIFY((w.files.snapshot() == Snapshot{{"song.mp3", "song bytes"}}));
    // Preview says what GO says, before any file is looked at.
    if (listed) {
        w.click("cmdPreview");
        QCOMPARE(w.messages, QStringList({message, message}));
    }
}

void tst_frmMain::goRenamesAndUndoPutsEverythingBack() {
    Window w;
    w.files.write("song.mp3", "song bytes");
    w.files.write("other.mp3", "other bytes");
    const Snapshot before = w.files.snapshot();
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");  // the listing is sorted: other.mp3, song.mp3
    QCOMPARE(page->conversionList().size(), 2);

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    QTest::keyClicks(w.find("txtText_0"), "Track");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(1);
    w.click("chkUse_1");
    w.click("optNumbers_1");
    QTest::keyClicks(w.find("txtStart_1"), "1");

    // Every file operation of the run happens under the hourglass (the new names, looked
    // for on their own thread, are done first).
    QVERIFY(w.settle());
    std::set<int> cursors;
    platform::setFaultHook([&](platform::Operation, const std::string&) {
        cursors.insert(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
        return platform::Error{};
    });
    w.click("cmdGO");
    QCOMPARE(w.messages, QStringList{});
    QVERIFY((w.files.snapshot() == Snapshot{{"Track 1.mp3", "other bytes"}, {"Track 2.mp3", "song bytes"}}));
    QVERIFY((cursors == std::set<int>{Qt::WaitCursor}));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(w.find("cmdUndo")->isEnabled());
    QCOMPARE(page->conversionList().size(), 0);
    QVERIFY((page->sourceNames() == std::vector<std::string>{"Track 1.mp3", "Track 2.mp3"}));
    QCOMPARE(QFileInfo(QString::fromStdString(w.scratch.file("undo.dat"))).size(), 2 * 1288);

    cursors.clear();
    w.click("cmdUndo");
    platform::setFaultHook({});
    QVERIFY(w.files.snapshot() == before);
    QVERIFY((cursors == std::set<int>{Qt::WaitCursor}));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    QVERIFY((page->sourceNames() == std::vector<std::string>{"other.mp3", "song.mp3"}));
    QCOMPARE(w.messages, QStringList{});
}

void tst_frmMain::goWritesTagsAndUndoRestoresTheBytes() {
    Window w;
    const std::string audio(600, '\x55');
    w.files.write("song.mp3", audio);
    const Snapshot before = w.files.snapshot();
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");

    // Name: artist (with separator) and old name, "o" replaced by "0", extension mp2.
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optID3_0");
    w.click("optID3Artist_0");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(4);
    w.click("chkUse_4");
    w.click("optOld_4");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(5);
    w.click("optExtNew");
    QTest::keyClicks(w.find("txtNewExt"), "mp2");

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("optID3Change");
    w.click("chkID3ChangeArtist");
    QTest::keyClicks(w.find("txtID3NewArtist"), "Nobody");
    w.click("chkID3ChangeYear");
    QTest::keyClicks(w.find("txtID3NewYear"), "1999");

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    QTest::keyClicks(w.find("txtID3Separator"), "-");
    w.click("chkReplace");
    QTest::keyClicks(w.find("txtReplaceSource"), "o");
    QTest::keyClicks(w.find("txtReplaceWith"), "0");

    w.click("cmdGO");
    QCOMPARE(w.messages, QStringList{});
    const Snapshot after = w.files.snapshot();
    QCOMPARE(after.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(after.begin()->first), QString("N0b0dy-s0ng.mp2"));
    const std::string& bytes = after.begin()->second;
    QCOMPARE(bytes.size(), audio.size() + 128);  // a tag was appended
    QCOMPARE(bytes.substr(0, audio.size()), audio);
    QCOMPARE(bytes.substr(audio.size(), 3), std::string("TAG"));
    QCOMPARE(bytes.substr(audio.size() + 33, 6), std::string("Nobody"));
    QCOMPARE(bytes.substr(audio.size() + 93, 4), std::string("1999"));

    w.click("cmdUndo");
    QVERIFY(w.files.snapshot() == before);
    QCOMPARE(w.messages, QStringList{});
}

void tst_frmMain::reportAfterARunSeesTheEmptiedList() {
    Window w;
    w.files.write("a.mp3", "A");
    w.files.write("b.mp3", "B");
    listAllAndNameThem(w, "same");  // b.mp3 finds same.mp3 taken
    auto* lstConvert = w.find<QAbstractItemView>("lstConvert");
    auto* filSource = w.find<QListView>("filSource");
    auto* page = w.window->findChild<ui::FilesPage*>();
    QCOMPARE(lstConvert->model()->rowCount(), 2);

    QList<int> rowsShown, rowsListed;
    ui::MessageBox::setHook([&](const QString& text) {
        w.messages << text;
        QVERIFY(lstConvert->isVisible());
        rowsShown << lstConvert->model()->rowCount() << filSource->model()->rowCount();
        rowsListed << page->conversionList().size() << static_cast<int>(page->sourceNames().size());
        lstConvert->grab();  // painted while the box is up
        filSource->grab();
    });
    w.click("cmdGO");
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages[0].startsWith("Some files were not handled as asked:"));
    QCOMPARE(rowsShown, rowsListed);
    QCOMPARE(rowsShown, (QList<int>{0, 2}));
    QVERIFY((w.files.snapshot() == Snapshot{{"b.mp3", "B"}, {"same.mp3", "A"}}));
}

void tst_frmMain::emptyNameIsSaidOnceARun() {
    Window w;
    for (int i = 0; i < 20; ++i) w.files.write(QStringLiteral("song %1.mp3").arg(i, 2, 10, QChar('0')).toStdString(), "x");
    const Snapshot before = w.files.snapshot();
    listAllAndNameThem(w, "");
    w.click("cmdGO");
    // One message after the run, none in the middle of it.
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages[0].startsWith("No filename created. Please select a part to include.\n\n"));
    for (int i = 0; i < 20; ++i) {
        const QString line = QString::fromStdString(w.files.file(QStringLiteral("song %1.mp3").arg(i, 2, 10, QChar('0')).toStdString())) +
                             ": the parts in use give it no text";
        QVERIFY2(w.messages[0].contains(line), qPrintable(line));
    }
    QVERIFY(w.files.snapshot() == before);
}

// Undo last is offered for a run that was not undone, also after the program ended or was cut
// short, and no longer once it was undone.
void tst_frmMain::undoLastSurvivesARestart() {
    Window w;
    w.files.write("a.mp3", "A");
    w.files.write("b.mp3", "B");
    const Snapshot before = w.files.snapshot();
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    numberThem(w, "n");
    w.click("cmdGO");
    QVERIFY((w.files.snapshot() == Snapshot{{"n 1.mp3", "A"}, {"n 2.mp3", "B"}}));

    w.restart();
    QVERIFY(w.find("cmdUndo")->isEnabled());
    w.click("cmdUndo");
    QVERIFY(w.files.snapshot() == before);
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    w.restart();
    QVERIFY(!w.find("cmdUndo")->isEnabled());

    // A run killed after its first file: the log holds that file's record only.
    // The options of the first run are remembered.
    w.window->findChild<ui::FilesPage*>()->refreshSourceList();
    w.click("cmdAddAll");
    w.click("cmdGO");
    QVERIFY((w.files.snapshot() == Snapshot{{"n 1.mp3", "A"}, {"n 2.mp3", "B"}}));
    const std::string log = w.scratch.read("undo.dat");
    QCOMPARE(log.size(), std::size_t(2 * 1288));
    w.window.reset();
    w.scratch.write("undo.dat", log.substr(0, 1288));
    w.open();
    QVERIFY(w.find("cmdUndo")->isEnabled());
    w.click("cmdUndo");
    // The journal beside the log knows the file the log lost.
    QVERIFY(w.files.snapshot() == before);
    w.restart();
    QVERIFY(!w.find("cmdUndo")->isEnabled());
    QCOMPARE(w.messages, QStringList{});
}

void tst_frmMain::inputDuringARunIsDropped_data() {
    QTest::addColumn<bool>("keys");  // the second GO comes from the keyboard
    QTest::newRow("double click on GO") << false;
    QTest::newRow("space bar on GO twice") << true;
}

// Input waits in the queue while a run keeps the event loop busy; posting it there is what a
// user's second click does.
void tst_frmMain::inputDuringARunIsDropped() {
    QFETCH(bool, keys);
    Window w;
    w.files.write("a.mp3", "A");
    w.files.write("b.mp3", "B");
    numberThem(w, "n");
    auto* go = w.find<QPushButton>("cmdGO");
    go->setFocus();
    const QPoint at = go->rect().center();
    for (int i = 0; i < 2; ++i) {
        if (keys) {
            QCoreApplication::postEvent(go, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
            QCoreApplication::postEvent(go, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
        } else {
            const QPointF global = go->mapToGlobal(QPointF(at));
            QCoreApplication::postEvent(go, new QMouseEvent(i ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, QPointF(at),
                                                            global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(go, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        }
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY((w.files.snapshot() == Snapshot{{"n 1.mp3", "A"}, {"n 2.mp3", "B"}}));
    // One GO: its log is there to undo, not emptied by a second one.
    QCOMPARE(QFileInfo(QString::fromStdString(w.scratch.file("undo.dat"))).size(), 2 * 1288);
    QVERIFY(w.find("cmdUndo")->isEnabled());
    // Input made after the run counts again.
    w.click("cmdUndo");
    QVERIFY((w.files.snapshot() == Snapshot{{"a.mp3", "A"}, {"b.mp3", "B"}}));
    QCOMPARE(w.messages, QStringList{});
}

void tst_frmMain::keyboardReachesSpinnersAndHelp() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optNumbers_0");
    auto* start = w.find<QLineEdit>("txtStart_0");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Tab);
    auto* spinner = w.find<QScrollBar>("scrCount_0");
    QCOMPARE(QApplication::focusWidget(), spinner);
    QTest::keyClick(spinner, Qt::Key_Up);
    QTest::keyClick(spinner, Qt::Key_Up);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("3"));
    QTest::keyClick(spinner, Qt::Key_Down);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("2"));

    // Every spinner is tall enough for both arrows, side by side with nothing.
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    for (auto* bar : w.window->findChildren<ui::SpinScrollBar*>()) {
        const QRect up = bar->subControlRect(QStyle::SC_ScrollBarSubLine);
        const QRect down = bar->subControlRect(QStyle::SC_ScrollBarAddLine);
        QVERIFY2(!up.isEmpty() && !down.isEmpty() && !up.intersects(down) && bar->rect().contains(up) &&
                     bar->rect().contains(down),
                 qPrintable(bar->objectName()));
    }
    QVERIFY(w.find<QScrollBar>("scrID3Num")->focusPolicy() & Qt::TabFocus);

    QList<QUrl> opened;
    ui::frmMain::setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QTest::keyClick(w.find("txtText_0"), Qt::Key_F1);
    ui::frmMain::setHelpOpener({});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/help/help.htm")});
}

void tst_frmMain::nothingIsShownBeforeTheWindow_data() {
    QTest::addColumn<QString>("earlier");  // where an earlier start was: "", "small" or "big"
    QTest::addColumn<QString>("now");      // the process's directory at this start
    QTest::addColumn<bool>("noted");
    QTest::newRow("first start in a big directory") << "" << "big" << true;
    QTest::newRow("start in a big directory, a small one saved") << "small" << "big" << false;
    QTest::newRow("a big directory saved") << "big" << "small" << true;
}

void tst_frmMain::nothingIsShownBeforeTheWindow() {
    QFETCH(QString, earlier);
    QFETCH(QString, now);
    QFETCH(bool, noted);
    Window w(false);
    const auto directory = [&](const QString& which) {
        return QString::fromStdString(which == "big" ? (testsupport::manyFiles() / "big").string() : w.files.path().string());
    };
    if (!earlier.isEmpty()) {
        QDir::setCurrent(directory(earlier));
        w.open();
        w.window.reset();
        w.messages.clear();
        w.withWindow.clear();
    }
    QDir::setCurrent(directory(now));
    w.open();
    QApplication::processEvents();
    const QString tooLong = "This directory holds more than 32767 files. The source list shows the first 32767 of them.";
    QCOMPARE(w.messages, noted ? QStringList{tooLong} : QStringList{});
    QCOMPARE(w.withWindow, noted ? QList<bool>{true} : QList<bool>{});
}

void tst_frmMain::statusLineSumsUpEachRunAndUndo_data() {
    QTest::addColumn<QString>("text");         // the First Part's text; "n" numbers the files too
    QTest::addColumn<QString>("afterGo");
    QTest::addColumn<int>("boxes");             // the run's report, when there is one
    QTest::addColumn<QString>("afterUndo");
    QTest::addColumn<QString>("heading");      // of the report
    QTest::newRow("every file renamed") << "n" << "2 files renamed." << 0 << "2 files put back." << "";
    QTest::newRow("a taken name") << "same" << "1 file renamed, 1 left as it was: see the report" << 1
                                  << "1 file put back." << "Some files were not handled as asked:";
    QTest::newRow("no name made") << "" << "0 files renamed, 2 left as they were: see the report" << 1
                                  << "0 files put back." << "No filename created. Please select a part to include.";
}

void tst_frmMain::statusLineSumsUpEachRunAndUndo() {
    QFETCH(QString, text);
    QFETCH(QString, afterGo);
    QFETCH(int, boxes);
    QFETCH(QString, afterUndo);
    QFETCH(QString, heading);
    Window w;
    w.files.write("a.mp3", "A");
    w.files.write("b.mp3", "B");
    if (text == "n") numberThem(w, "n");
    else listAllAndNameThem(w, qPrintable(text));
    auto* status = w.find<QLabel>("lblStatus");
    // The words as they read: a report's mention is a link.
    const auto shown = [status] {
        return status->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(status->text()).toPlainText()
                                                    : status->text();
    };
    QStringList statusWithBox;
    ui::MessageBox::setHook([&](const QString& message) {
        w.messages << message;
        statusWithBox << shown();
    });
    w.click("cmdGO");
    QCOMPARE(shown(), afterGo);
    QCOMPARE(w.messages.size(), boxes);
    if (boxes > 0) {
        // The line is there already while the report is read, and opens it again afterwards.
        QCOMPARE(statusWithBox.last(), afterGo);
        QVERIFY(status->text().endsWith("<a href=\"report\">see the report</a>"));
        emit status->linkActivated(QStringLiteral("report"));
        QCOMPARE(w.messages.size(), boxes + 1);
        QVERIFY(w.messages.last().startsWith(heading));
        QCOMPARE(w.messages.last(), w.messages.at(boxes - 1));
    }
    w.messages.clear();
    w.click("cmdUndo");
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QCOMPARE(status->text(), afterUndo);
    QCOMPARE(w.messages, QStringList{});
    QVERIFY((w.files.snapshot() == Snapshot{{"a.mp3", "A"}, {"b.mp3", "B"}}));
}

// Larger, the lists and trees take the room; the buttons keep their corner; the size and
// place come back at the next start, maximised too.
void tst_frmMain::windowGrowsAndKeepsItsPlace() {
    Window w;
    auto* page = w.find("Frame3");
    // A list with entries: a model reset is no width given by the user.
    w.files.write("a.mp3", "a");
    w.window->findChild<ui::FilesPage*>()->refreshSourceList();
    w.click("cmdAddAll");
    const QStringList grow{"dirSource", "filSource", "lstConvert", "dirDest"};
    const QStringList keep{"drvSource", "cmdAdd1", "cmdAddAll", "cmdRemAll", "cmdRem1", "cmdUp", "cmdDown", "drvDest", "cmdMkDir",
                           "cboSourceFilter", "cmdUndo", "cmdPreview", "cmdGO", "cmdHelp", "cmdEnd", "lblStatus"};
    std::map<QString, QRect> before;
    for (const QString& name : grow + keep) before[name] = w.find(name)->geometry();
    const QSize small = w.window->size();
    const QRect smallTab = w.find("SSTab1")->geometry();
    QHeaderView* columns = w.find<QTreeView>("lstConvert")->header();
    const int fileWidth = columns->sectionSize(ui::ConversionListModel::File);
    const int newNameWidth = columns->sectionSize(ui::ConversionListModel::NewName);

    w.window->resize(1900, 1000);
    const int dx = 1900 - small.width(), dy = 1000 - small.height();
    QCOMPARE(w.find("SSTab1")->geometry(), smallTab.adjusted(0, 0, dx, dy));
    QCOMPARE(page->size(), QSize(ui::twips(10815) + dx, ui::twips(5295) + dy));
    int widthGained = 0;
    for (const QString& name : grow) {
        const QRect now = w.find(name)->geometry();
        // The files to convert, with their new names beside them, take two shares.
        const int shares = name == "lstConvert" ? 2 : 1;
        QVERIFY2(now.width() >= before[name].width() + shares * (dx / 5), qPrintable(name));
        QCOMPARE(now.height(), before[name].height() + dy);
        QCOMPARE(now.y(), before[name].y());
        widthGained += now.width() - before[name].width();
    }
    QCOMPARE(widthGained, dx);
    // Both columns of the files to convert take their half of it.
    QVERIFY(columns->sectionSize(ui::ConversionListModel::File) >= fileWidth + dx / 5);
    QVERIFY(columns->sectionSize(ui::ConversionListModel::NewName) >= newNameWidth + dx / 5);
    // Each keeps its size and its distance to the nearest corner of what holds it; Up and Down
    // stay under the buttons above them.
    for (const QString& name : keep) {
        QWidget* c = w.find(name);
        const QRect now = c->geometry(), was = before[name];
        QVERIFY2(now.height() == was.height(), qPrintable(name));
        const bool low = was.center().y() > (c->parentWidget() == page ? 353 : 458) / 2 && !name.startsWith("cmdUp") &&
                         !name.startsWith("cmdDown");
        QVERIFY2(now.y() == was.y() + (low ? dy : 0), qPrintable(name));
        if (name != "lblStatus" && c->parentWidget() != page) QCOMPARE(now.topLeft(), was.topLeft() + QPoint(dx, dy));
        if (name != "lblStatus" && name != "cboSourceFilter" && !name.startsWith("drv") && name != "cmdMkDir")
            QCOMPARE(now.width(), was.width());
    }
    // The columns still stand side by side.
    QVERIFY(w.find("dirSource")->geometry().right() < w.find("filSource")->x());
    QVERIFY(w.find("filSource")->geometry().right() < w.find("cmdAdd1")->x());
    QVERIFY(w.find("cmdAdd1")->geometry().right() < w.find("lstConvert")->x());
    QVERIFY(w.find("cmdDown")->geometry().right() < w.find("lstConvert")->x());
    QVERIFY(w.find("lstConvert")->geometry().right() < w.find("dirDest")->x());
    QVERIFY(page->rect().contains(w.find("dirDest")->geometry()));
    QVERIFY(page->rect().contains(w.find("cmdMkDir")->geometry()));
    QCOMPARE(w.find("cmdUp")->y() - w.find("cmdRem1")->geometry().bottom(), before["cmdUp"].y() - before["cmdRem1"].bottom());

    // A width the user gives the File column stays through every resize.
    columns->resizeSection(ui::ConversionListModel::File, 150);
    w.window->resize(1200, 800);
    QCOMPARE(columns->sectionSize(ui::ConversionListModel::File), 150);
    w.click("cmdRemAll");
    w.window->resize(small);
    QCOMPARE(columns->sectionSize(ui::ConversionListModel::File), 150);

    // Never smaller than at first.
    w.window->resize(300, 200);
    QCOMPARE(w.window->size(), small);

    // Within the smallest screen a test may have (Wine's is 800 x 600): the store gives back
    // only what fits on a screen.
    const QSize bigger = small + QSize(20, 30);
    w.window->resize(bigger);
    w.window->move(20, 60);
    QTRY_VERIFY(w.settings->contains("Brindlemoxel/WindowGeometry"));
    QTRY_COMPARE(w.settings->value("Brindlemoxel/WindowGeometry").toByteArray(), w.window->saveGeometry());
    w.restart();
    QCOMPARE(w.window->size(), bigger);
    QCOMPARE(w.window->pos(), QPoint(20, 60));
    QCOMPARE(w.find("lstConvert")->height(), before["lstConvert"].height() + 30);

    w.window->showMaximized();
    QTRY_VERIFY(w.window->isMaximized());
    QTRY_COMPARE(w.settings->value("Brindlemoxel/WindowGeometry").toByteArray(), w.window->saveGeometry());
    w.restart();
    QVERIFY(w.window->isMaximized());
    QVERIFY(w.messages.isEmpty());
}

void tst_frmMain::everyControlIsNamedForScreenReaders_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("list") << "lstConvert" << "Files to convert" << "Files to convert (Files)";
    QTest::newRow("arrow button") << "cmdAddAll" << "Add all" << "Add all (Files)";
    QTest::newRow("move button") << "cmdUp" << "Move up" << "Move the selected file(s) up (Ctrl+Up)";
    QTest::newRow("button") << "cmdGO" << "GO!" << "Go!";
    QTest::newRow("field without caption") << "txtText_1" << "Fixed text" << "Fixed text (Second Part, New file name)";
    QTest::newRow("filter") << "cboSourceFilter" << "Source filter"
                            << "Files the source list shows: a choice, or a pattern such as *live*";
    QTest::newRow("status") << "lblStatus" << "Status" << "What the last run or undo came to";
    QTest::newRow("page") << "tabMisc" << "Misc." << "Misc. (Misc.)";
}

void tst_frmMain::everyControlIsNamedForScreenReaders() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
#if !QT_CONFIG(accessibility)
    QSKIP("this Qt is built without accessibility");
#else
    Window w;
    QCOMPARE(w.find(control)->accessibleName(), name);
    QCOMPARE(w.find(control)->accessibleDescription(), description);
    QCOMPARE(uitest::undescribedControls(w.window.get()), QStringList{});
#endif
}

// The pages and Preview answer to Alt and their underlined letter.
void tst_frmMain::pagesAndPreviewAnswerToAlt() {
    Window w;
    auto* sstab = w.find<QTabWidget>("SSTab1");
    for (auto [key, page] : {std::pair{Qt::Key_N, 1}, {Qt::Key_3, 2}, {Qt::Key_C, 3}, {Qt::Key_I, 0}}) {
        QTest::keyClick(w.window.get(), key, Qt::AltModifier);
        QCOMPARE(sstab->currentIndex(), page);
    }
    QCOMPARE(w.find<QPushButton>("cmdPreview")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
}

BMX_TEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
