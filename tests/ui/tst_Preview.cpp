// The preview: Preview beside GO opens "Brindlemoxel - Preview", whose rows say what GO then
// does, file by file, with names taken inside and outside the run, tag text no file name may
// hold, and a file taking the name another file of the run has just given up.
#include "TestMain.h"
#include "UiFixture.h"
#include <QLineEdit>
#include "ui/FilesPage.h"
#include "ui/NameListModel.h"
#include "ui/PreviewModel.h"
#include "ui/Twips.h"
#include "ui/frmPreview.h"
#include "ui/frmReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <map>

using uitest::Window;
using Snapshot = std::map<std::string, std::string>;

namespace {

std::string padded(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
}

// An MPEG frame start of its own and an ID3v1 tag with the given artist (none when empty).
std::string mp3(const std::string& name, const std::string& artist) {
    const std::string audio = std::string("\xff\xfb\x90\x64", 4) + std::string(300, '\x33') + name;
    if (artist.empty()) return audio;
    return audio + "TAG" + padded("Title", 30) + padded(artist, 30) + padded("Album", 30) + "2001" +
           padded("", 30) + "\x01";
}

struct Row {
    QString file, newName, destination, note;
    bool renamed = false;
    bool standsOut = false;  // drawn on a colour of its own
};

// Answers the next modal preview: its rows and summary, then Close.
void readPreviewWhenOpen(std::vector<Row>& rows, QString& summary, QString& title) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=, &rows, &summary, &title] {
        auto* box = qobject_cast<ui::frmPreview*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        title = box->windowTitle();
        summary = box->lblPreviewSummary->text();
        const QAbstractItemModel* m = box->lstPreview->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            auto text = [&](int c) { return m->index(r, c).data().toString(); };
            rows.push_back({text(ui::PreviewModel::File), text(ui::PreviewModel::NewName),
                            text(ui::PreviewModel::Destination), text(ui::PreviewModel::Note),
                            m->index(r, 0).data(ui::PreviewModel::RenamedRole).toBool(),
                            m->index(r, ui::PreviewModel::NewName).data(Qt::BackgroundRole).isValid()});
        }
        QTest::mouseClick(box->cmdClose, Qt::LeftButton);
    });
    timer->start();
}

}  // namespace

class tst_Preview : public QObject {
    Q_OBJECT
private slots:
    void previewRowsAreWhatGoDoes_data();
    void previewRowsAreWhatGoDoes();
    void previewSitsBesideGoAndTheWindowKeepsItsSize();
    void previewOpensCentredSortsFiltersAndCopies();
    void previewTellsTheTagsEachFileGets_data();
    void previewTellsTheTagsEachFileGets();
    void reportShowsEveryLineAndCopies();
    void dialogsAreNamedForScreenReaders_data();
    void dialogsAreNamedForScreenReaders();
};

void tst_Preview::previewRowsAreWhatGoDoes_data() {
    QTest::addColumn<QString>("handling");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("zetaNote");
    QTest::addColumn<QString>("alphaNote");
    QTest::newRow("Don't rename file") << "optExistingLeave" << "2 files would be renamed, 6 not."
                                       << "not renamed: Outside.mp3 already exists"
                                       << "not renamed: Beta.mp3 already exists";
    QTest::newRow("Rename Existing file following extension")
        << "optExistingRename" << "3 files would be renamed, 5 not."
        << "the existing Outside.mp3 is renamed to Outside.old"
        << "not renamed: Beta.mp3 is another file of this run";
}

void tst_Preview::previewRowsAreWhatGoDoes() {
    QFETCH(QString, handling);
    QFETCH(QString, summary);
    QFETCH(QString, zetaNote);
    QFETCH(QString, alphaNote);
    Window w;
    const std::map<std::string, std::string> artists = {
        {"Alpha.mp3", "Beta"}, {"Beta.mp3", "Gamma"}, {"Delta.mp3", "Beta"}, {"Eps.mp3", "Gamma"},
        {"Eta.mp3", "AC/DC"},  {"Iota.mp3", "Iota"},  {"Theta.mp3", ""},     {"Zeta.mp3", "Outside"}};
    for (const auto& [name, artist] : artists) w.files.write(name, mp3(name, artist));
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    QCOMPARE(page->conversionList().size(), 8);
    w.files.write("Outside.mp3", "outside, not in the run");
    const Snapshot before = w.files.snapshot();

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optID3_0");
    w.click("optID3Artist_0");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("chkID3SafeNames");  // tag text as it is, "/" and all
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    w.click(handling);

    // The column beside "Files to convert" says the same, without a click.
    QVERIFY(w.settle());
    std::map<QString, Row> live;
    const QAbstractItemModel* list = w.find<QAbstractItemView>("lstConvert")->model();
    for (int r = 0; r < list->rowCount(); ++r) {
        const QModelIndex name = list->index(r, ui::ConversionListModel::NewName);
        live[list->index(r, 0).data().toString()] = {
            list->index(r, 0).data().toString(), name.data().toString(), {}, name.data(Qt::ToolTipRole).toString(),
            name.data(ui::ConversionListModel::RenamedRole).toBool(), !name.data(Qt::DecorationRole).isNull()};
    }

    std::vector<Row> rows;
    QString shownSummary, title;
    readPreviewWhenOpen(rows, shownSummary, title);
    w.click("cmdPreview");
    QCOMPARE(title, QString("Brindlemoxel - Preview"));
    QVERIFY(w.files.snapshot() == before);
    QCOMPARE(w.messages, QStringList{});
    QCOMPARE(shownSummary, summary);
    QCOMPARE(int(rows.size()), 8);

    const QString dir = QString::fromStdString(w.files.stored());
    auto row = [&](const QString& file) {
        for (const Row& r : rows)
            if (r.file == file) return r;
        return Row{};
    };
    QCOMPARE(row("Alpha.mp3").note, alphaNote);
    QCOMPARE(row("Zeta.mp3").note, zetaNote);
    QCOMPARE(row("Delta.mp3").newName, QString("Beta.mp3"));
    QVERIFY(row("Delta.mp3").renamed);
    QCOMPARE(row("Delta.mp3").note, QString());
    QCOMPARE(row("Eta.mp3").note, QString("not renamed: the new name \"AC/DC.mp3\" is not a valid file name"));
    QCOMPARE(row("Theta.mp3").note, QString("No filename created. Please select a part to include."));
    for (const Row& r : rows) {
        QCOMPARE(r.destination, dir);
        QCOMPARE(r.standsOut, !r.note.isEmpty());
        const Row& beside = live[r.file];
        QCOMPARE(beside.newName, r.newName);
        QCOMPARE(beside.renamed, r.renamed);
        QCOMPARE(beside.standsOut, !r.renamed);  // the mark
        QCOMPARE(beside.note, r.note.isEmpty() ? dir + r.newName : r.note);
    }

    // GO: every row comes true, and every refusal is reported in the preview's words.
    w.click("cmdGO");
    const Snapshot after = w.files.snapshot();
    QString report;
    for (const QString& m : w.messages)
        if (m.contains("Some files were not handled as asked")) report = m;
    Snapshot expected;
    for (const Row& r : rows) {
        const std::string old = r.file.toStdString();
        const std::string now = r.renamed ? r.newName.toStdString() : old;
        expected[now] = before.at(old);
        if (r.note.startsWith("not renamed")) QVERIFY2(report.contains(dir + r.file + ": " + r.note), qPrintable(r.note));
    }
    if (handling == "optExistingRename") expected["Outside.old"] = before.at("Outside.mp3");
    else expected["Outside.mp3"] = before.at("Outside.mp3");
    QVERIFY(after == expected);
}

void tst_Preview::previewSitsBesideGoAndTheWindowKeepsItsSize() {
    Window w;
    auto* preview = w.find<QPushButton>("cmdPreview");
    auto* go = w.find<QPushButton>("cmdGO");
    auto* undo = w.find<QPushButton>("cmdUndo");
    QCOMPARE(preview->size(), go->size());
    QCOMPARE(preview->y(), go->y());
    QVERIFY(preview->geometry().right() < go->x());
    QVERIFY(undo->geometry().right() < preview->x());
    QCOMPARE(preview->font(), go->font());
    QVERIFY(preview->isEnabled());
    // The status line below the buttons adds its own height.
    QCOMPARE(w.window->size(), QSize(ui::twips(11295), ui::twips(6870)));

    // A run GO would refuse is refused with GO's words, and no preview opens.
    bool opened = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<ui::frmPreview*>(QApplication::activeModalWidget())) {
            opened = true;
            box->reject();
        }
    });
    guard.start(1000);
    w.click("cmdPreview");
    QCOMPARE(w.messages, QStringList{"You have to define a new filename."});
    QVERIFY(!opened);
}

// Runs check on the next modal dialog of type D, then closes it.
template <typename D>
void whenOpen(const std::function<void(D*)>& check) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* box = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        check(box);
        box->accept();
    });
    timer->start();
}

void tst_Preview::previewOpensCentredSortsFiltersAndCopies() {
    Window w;
    const std::map<std::string, std::string> artists = {{"a.mp3", "Alpha"}, {"b.mp3", "Beta"}, {"c.mp3", "AC/DC"}};
    for (const auto& [name, artist] : artists) w.files.write(name, mp3(name, artist));
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    w.files.write("Beta.mp3", "taken");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optID3_0");
    w.click("optID3Artist_0");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("chkID3SafeNames");  // "AC/DC" as it is: no name GO can give
    // The window in the middle of the screen: the preview, smaller than the screen, fits
    // centred on it without being pushed back onto the screen.
    QRect frame = w.window->frameGeometry();
    frame.moveCenter(w.window->screen()->availableGeometry().center());
    w.window->move(frame.topLeft());
    const QString dir = QString::fromStdString(w.files.stored());

    QStringList shown, sorted, noted;
    QString copied, copiedNoted;
    QPoint centre, windowCentre;
    whenOpen<ui::frmPreview>([&](ui::frmPreview* box) {
        centre = box->frameGeometry().center();
        windowCentre = w.window->frameGeometry().center();
        const QAbstractItemModel* m = box->lstPreview->model();
        const auto files = [m] {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, ui::PreviewModel::File).data().toString();
            return out;
        };
        shown = files();
        QHeaderView* header = box->lstPreview->header();
        const auto clickHeader = [header](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 8, header->height() / 2));
        };
        // Descending by the note: the one note first.
        clickHeader(ui::PreviewModel::Note);
        if (header->sortIndicatorOrder() != Qt::DescendingOrder) clickHeader(ui::PreviewModel::Note);
        QCOMPARE(header->sortIndicatorSection(), int(ui::PreviewModel::Note));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        sorted = files();
        QTest::mouseClick(box->chkOnlyNotes, Qt::LeftButton, {}, QPoint(7, box->chkOnlyNotes->height() / 2));
        noted = files();
        QTest::mouseClick(box->cmdCopy, Qt::LeftButton);
        copiedNoted = QGuiApplication::clipboard()->text();
        box->chkOnlyNotes->setChecked(false);
        clickHeader(ui::PreviewModel::File);
        if (header->sortIndicatorOrder() != Qt::AscendingOrder) clickHeader(ui::PreviewModel::File);
        QTest::mouseClick(box->cmdCopy, Qt::LeftButton);
        copied = QGuiApplication::clipboard()->text();
    });
    w.click("cmdPreview");
    QVERIFY2(std::abs(centre.x() - windowCentre.x()) <= 2 && std::abs(centre.y() - windowCentre.y()) <= 2,
             qPrintable(QStringLiteral("preview centred at %1,%2, the window at %3,%4")
                            .arg(centre.x()).arg(centre.y()).arg(windowCentre.x()).arg(windowCentre.y())));
    // It opens in the list's order, the order GO goes in.
    QCOMPARE(shown, (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    // "not renamed: the new name ..." sorts after "not renamed: Beta...".
    QCOMPARE(sorted, (QStringList{"c.mp3", "b.mp3", "a.mp3"}));
    QCOMPARE(noted, (QStringList{"c.mp3", "b.mp3"}));
    const QString head = "File\tNew name\tDestination\tTags written\tNote\n";
    // A cell with a quote (or a tab, or a line break) goes in quotes, its quotes doubled, so
    // that it stays one cell.
    const QString b = "b.mp3\tBeta.mp3\t" + dir + "\t\tnot renamed: Beta.mp3 already exists\n";
    const QString c = "c.mp3\tAC/DC.mp3\t" + dir + "\t\t\"not renamed: the new name \"\"AC/DC.mp3\"\" is not a valid file name\"\n";
    QCOMPARE(copiedNoted, head + c + b);
    QCOMPARE(copied, head + "a.mp3\tAlpha.mp3\t" + dir + "\t\t\n" + b + c);
}

// An ID3v2.3 tag with a title and room to spare, before the audio of mp3().
std::string withID3v2(const std::string& audio) {
    const std::string title = std::string(1, '\0') + "Old title";
    std::string frame = "TIT2" + std::string(3, '\0') + std::string(1, static_cast<char>(title.size())) +
                        std::string(2, '\0') + title;
    const std::string body = frame + std::string(512, '\0');
    std::string size(4, '\0');
    for (int i = 0; i < 4; ++i) size[3 - i] = static_cast<char>((body.size() >> (7 * i)) & 0x7f);
    return "ID3" + std::string(1, '\3') + std::string(2, '\0') + size + body + audio;
}

void tst_Preview::previewTellsTheTagsEachFileGets_data() {
    QTest::addColumn<QString>("tagOption");
    QTest::addColumn<QString>("writeOption");
    QTest::addColumn<QString>("plainFile");
    QTest::addColumn<QString>("taggedFile");
    QTest::newRow("Keep As Is") << "optID3Keep" << "optID3WriteV2" << "" << "";
    QTest::newRow("ID3v1 only") << "optID3Change" << "optID3WriteV1" << "ID3v1" << "ID3v1";
    QTest::newRow("ID3v1, and the ID3v2 tag the file has")
        << "optID3Change" << "optID3WriteV2" << "ID3v1" << "ID3v1 and ID3v2";
}

// The preview says which tags GO would write into each file, and writes none of them.
void tst_Preview::previewTellsTheTagsEachFileGets() {
    QFETCH(QString, tagOption);
    QFETCH(QString, writeOption);
    QFETCH(QString, plainFile);
    QFETCH(QString, taggedFile);
    Window w;
    w.files.write("plain.mp3", mp3("plain.mp3", "Artist"));
    w.files.write("tagged.mp3", withID3v2(mp3("tagged.mp3", "Artist")));
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    const Snapshot before = w.files.snapshot();
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optOld_0");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click(tagOption);
    w.click(writeOption);
    if (tagOption == "optID3Change") {
        w.click("chkID3ChangeTitle");
        w.find<QLineEdit>("txtID3NewTitle")->setText("New title");
    }

    QStringList tags;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=, &tags] {
        auto* box = qobject_cast<ui::frmPreview*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        const QAbstractItemModel* m = box->lstPreview->model();
        QCOMPARE(m->headerData(ui::PreviewModel::Tags, Qt::Horizontal).toString(), QString("Tags written"));
        for (int r = 0; r < m->rowCount(); ++r)
            tags << m->index(r, ui::PreviewModel::File).data().toString() + "=" +
                        m->index(r, ui::PreviewModel::Tags).data().toString();
        QTest::mouseClick(box->cmdClose, Qt::LeftButton);
    });
    timer->start();
    w.click("cmdPreview");
    QCOMPARE(tags, (QStringList{"plain.mp3=" + plainFile, "tagged.mp3=" + taggedFile}));
    QVERIFY(w.files.snapshot() == before);
}

// However many files a run could not handle, its report names every one of them in a text
// that scrolls, and "Copy" puts it all on the clipboard.
void tst_Preview::reportShowsEveryLineAndCopies() {
    Window w;
    w.files.write("taken.mp3", "T");
    for (int i = 0; i < 40; ++i) w.files.write("f" + std::to_string(i) + ".mp3", std::to_string(i));
    auto* page = w.window->findChild<ui::FilesPage*>();
    page->refreshSourceList();
    w.click("cmdAddAll");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    QTest::keyClicks(w.find("txtText_0"), "taken");
    ui::MessageBox::setHook({});  // the real report

    QString text, copied;
    bool readOnly = false;
    Qt::TextInteractionFlags flags;
    whenOpen<ui::frmReport>([&](ui::frmReport* box) {
        text = box->txtReport->toPlainText();
        readOnly = box->txtReport->isReadOnly();
        flags = box->txtReport->textInteractionFlags();
        QTest::mouseClick(box->cmdCopy, Qt::LeftButton);
        copied = QGuiApplication::clipboard()->text();
    });
    w.click("cmdGO");
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.first(), QString("Some files were not handled as asked:"));
    QCOMPARE(lines.size(), 2 + 40);  // the heading, a blank line, every file (taken.mp3 keeps its name)
    const QString dir = QString::fromStdString(w.files.stored());
    QVERIFY(lines.contains(dir + "f39.mp3: not renamed: taken.mp3 already exists"));
    QVERIFY(readOnly);
    QVERIFY(flags & Qt::TextSelectableByMouse);
    QCOMPARE(copied, text);
}

void tst_Preview::dialogsAreNamedForScreenReaders_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("preview") << "frmPreview" << "Preview" << "Preview";
    QTest::newRow("preview's list") << "lstPreview" << "What GO would do" << "What GO would do";
    QTest::newRow("filter") << "chkOnlyNotes" << "Only files with a note"
                            << "Show only the files GO would refuse or do something more with";
    QTest::newRow("copy rows") << "cmdCopy" << "Copy" << "Copy the rows shown, tab-separated, for a spreadsheet";
    QTest::newRow("report") << "frmReport" << "Report" << "Report";
    QTest::newRow("report's text") << "txtReport" << "Report text" << "Report text";
    QTest::newRow("copy report") << "frmReport/cmdCopy" << "Copy" << "Copy the whole report";
}

void tst_Preview::dialogsAreNamedForScreenReaders() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
#if !QT_CONFIG(accessibility)
    QSKIP("this Qt is built without accessibility");
#else
    ui::frmPreview preview(engine::DryRunResult{}, nullptr);
    ui::frmReport report(QStringLiteral("Some files were not handled as asked:"), nullptr);
    const bool inReport = control.startsWith("frmReport") || control == "txtReport";
    QWidget* dialog = inReport ? static_cast<QWidget*>(&report) : &preview;
    const QString object = control.section('/', -1);
    QWidget* c = dialog->objectName() == object ? dialog : dialog->findChild<QWidget*>(object);
    QVERIFY(c);
    QCOMPARE(c->accessibleName(), name);
    QCOMPARE(c->accessibleDescription(), description);
    // Nothing in either is left for a screen reader to call by its kind alone.
    QCOMPARE(uitest::undescribedControls(&preview), QStringList{});
    QCOMPARE(uitest::undescribedControls(&report), QStringList{});
#endif
}

BMX_TEST_MAIN(tst_Preview)
#include "tst_Preview.moc"
