#include "ui/frmMain.h"

#include "engine/Report.h"
#include "id3/modGenreList.h"
#include "platform/AppDirs.h"
#include "platform/Error.h"
#include "platform/Shell.h"
#include "ui/Accessibility.h"
#include "ui/BackgroundJob.h"
#include "ui/Controls.h"
#include "ui/FilesPage.h"
#include "ui/LiveNames.h"
#include "ui/MessageBox.h"
#include "ui/MiscPage.h"
#include "ui/Mp3OptionsPage.h"
#include "ui/NameListModel.h"
#include "ui/NewFileNamePage.h"
#include "ui/RememberedOptions.h"
#include "ui/SettingsKey.h"
#include "ui/Twips.h"
#include "ui/frmPreview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace ui {

namespace {

// The client area's height: the twips table's, and the status line below the buttons.
constexpr int kClientHeight = 6870;
const QLatin1String kGeometryKey("WindowGeometry");

frmMain::HelpOpener& helpOpener() {
    static frmMain::HelpOpener opener;
    return opener;
}

// The row keeps its right edge; a button whose caption needs more room grows to the left and
// pushes the buttons before it along.
void fitButtonRow(std::initializer_list<QPushButton*> row) {
    const std::vector<QPushButton*> buttons(row);
    int limit = buttons.back()->geometry().right() + 1;
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        QPushButton* b = *it;
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        const int width = std::max(b->width(), b->fontMetrics().horizontalAdvance(text) + 2 * frame + 2);
        const int right = std::min(b->geometry().right() + 1, limit);
        b->setGeometry(right - width, b->y(), width, b->height());
        limit = b->x() - 4;
    }
}

}  // namespace

frmMain::frmMain(QSettings& settings, std::string undoLogPath, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName("frmMain");
    if (undoLogPath.empty()) undoLogPath = platform::undoLogDirectory() + "/undo.dat";
    job_ = std::make_unique<BackgroundJob>(this, *this);
    engine_ = std::make_unique<engine::RenameEngine>(*job_, std::move(undoLogPath));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    auto* files = new QWidget(SSTab1);
    files->setObjectName("tabFiles");
    filesPage = new FilesPage(settings, files);
    placeOnTab(filesPage, 120, 360, 10815, 5295);
    SSTab1->addTab(files, QStringLiteral("F&iles"));
    newFileNamePage = new NewFileNamePage(SSTab1);
    newFileNamePage->setObjectName("tabNewFileName");
    SSTab1->addTab(newFileNamePage, QStringLiteral("&New file name"));
    mp3OptionsPage = new Mp3OptionsPage(SSTab1);
    mp3OptionsPage->setObjectName("tabMp3Options");
    SSTab1->addTab(mp3OptionsPage, QStringLiteral("Mp&3 options"));
    miscPage = new MiscPage(SSTab1);
    miscPage->setObjectName("tabMisc");
    SSTab1->addTab(miscPage, QStringLiteral("Mis&c."));
    SSTab1->setCurrentIndex(0);

    cmdUndo = pushButton(this, "cmdUndo", "&Undo last", "Undo last conversion");
    cmdPreview = pushButton(this, "cmdPreview", "P&review", "Show what GO would do, changing nothing");
    cmdGO = pushButton(this, "cmdGO", "&GO!", "Go!");
    cmdHelp = pushButton(this, "cmdHelp", "&Help", "Help");
    cmdEnd = pushButton(this, "cmdEnd", "&Exit", "Exit program");
    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setToolTip(QStringLiteral("What the last run or undo came to"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    connect(lblStatus, &QLabel::linkActivated, this, [this] { MessageBox::showReport(this, lastReport_); });
    // A run that was not undone, also one a crash cut short, can be undone after a restart.
    cmdUndo->setEnabled(engine_->undoEnabled());
    connect(cmdGO, &QPushButton::clicked, this, [this] { cmdGO_Click(); });
    connect(cmdUndo, &QPushButton::clicked, this, [this] { cmdUndo_Click(); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdEnd, &QPushButton::clicked, this, [this] { cmdEnd_Click(); });
    // F1 asks for help, as everywhere.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] { cmdHelp_Click(); });

    Form_Load(settings);
    setWindowTitle(caption());
    describeControls(this);

    // Size, place and maximised state come back as the user left them; each change is
    // written once it has settled, as the locations are.
    geometryTimer_ = new QTimer(this);
    geometryTimer_->setSingleShot(true);
    geometryTimer_->setInterval(500);
    connect(geometryTimer_, &QTimer::timeout, this, [this] { writeGeometry(); });
    const QByteArray geometry = settings.value(settingsKey(kGeometryKey)).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);

    liveNames_ = new LiveNames([this] { return renameOptions(); }, filesPage->conversionList(),
                               engine_->undoLogPath(), this);
    for (QWidget* page : std::initializer_list<QWidget*>{newFileNamePage, mp3OptionsPage, miscPage})
        liveNames_->watch(page);
    liveNames_->watchActivation(this);
    connect(filesPage, &FilesPage::conversionListEdited, liveNames_, [this] { liveNames_->schedule(true); });
    connect(filesPage, &FilesPage::destinationChanged, liveNames_, [this] { liveNames_->schedule(); });
    connect(liveNames_, &LiveNames::pending, filesPage, &FilesPage::planPending);
    connect(liveNames_, &LiveNames::planned, filesPage,
            [this] { liveNames_->recycle(filesPage->showPlan(liveNames_->takePlan())); });
    liveNames_->schedule(true);
}

frmMain::~frmMain() = default;

QString frmMain::caption() {
    return QStringLiteral("Brindlemoxel - Version: %1.%2").arg(BRINDLEMOXEL_VERSION_MAJOR).arg(BRINDLEMOXEL_VERSION_MINOR);
}

void frmMain::Form_Load(QSettings& settings) {
    miscPage->FillExtensionList();
    id3::LoadGenreNames();
    mp3OptionsPage->FillGenreList();
    rememberOptions(settings, {newFileNamePage, mp3OptionsPage, miscPage});
    mp3OptionsPage->applyEnableRules();
    // The Files page falls back on its own when a saved location is gone.
    filesPage->restoreLocations();

    // The first size is the smallest: below it captions would not fit.
    setMinimumSize(twips(11295), twips(kClientHeight));
    resize(minimumSize());
    layOut();
}

void frmMain::layOut() {
    const int dx = std::max(0, width() - minimumWidth());
    const int dy = std::max(0, height() - minimumHeight());
    SSTab1->setGeometry(twipsRect(105, 0, 11085, 5895).adjusted(0, 0, dx, dy));
    filesPage->setGeometry(twipsRect(120, 360 - kTabRowTwips, 10815, 5295).adjusted(0, 0, dx, dy));
    // Preview sits before GO, as large as the others; Undo last makes room for it. The row
    // keeps its place by the lower right corner.
    place(cmdUndo, 5880, 6000, 975, 495);
    place(cmdPreview, 6960, 6000, 975, 495);
    place(cmdGO, 8040, 6000, 975, 495);
    place(cmdHelp, 9120, 6000, 975, 495);
    place(cmdEnd, 10200, 6000, 975, 495);
    fitButtonRow({cmdUndo, cmdPreview, cmdGO, cmdHelp, cmdEnd});
    for (QPushButton* b : {cmdUndo, cmdPreview, cmdGO, cmdHelp, cmdEnd}) b->move(b->x() + dx, b->y() + dy);
    lblStatus->setGeometry(twipsRect(105, 6555, 11085, 285).translated(0, dy).adjusted(0, 0, dx, 0));
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
    geometryChanged();
}

void frmMain::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    geometryChanged();
}

void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) geometryChanged();
}

void frmMain::geometryChanged() {
    if (geometryTimer_ && isVisible()) geometryTimer_->start();
}

void frmMain::writeGeometry() {
    const QByteArray geometry = QWidget::saveGeometry();
    if (settings_.value(settingsKey(kGeometryKey)).toByteArray() == geometry) return;
    settings_.setValue(settingsKey(kGeometryKey), geometry);
    settings_.sync();
}

engine::RenameOptions frmMain::renameOptions() const {
    engine::RenameOptions o;
    newFileNamePage->readOptions(o);
    mp3OptionsPage->readOptions(o);
    miscPage->readOptions(o);
    o.dirDest = filesPage->destinationDirectory();
    return o;
}

bool frmMain::newNamesSettled() const { return liveNames_->settled(); }

void frmMain::runJob(const QString& name, const std::function<void()>& work) {
    liveNames_->hold();
    job_->run(name, work);
    liveNames_->release();
}

void frmMain::cmdGO_Click() {
    const engine::RenameOptions options = renameOptions();
    runList_ = filesPage->conversionList();
    runJob(QStringLiteral("Renaming"), [&] { engine_->Go(options, *runList_); });
    runList_.reset();
}

void frmMain::cmdPreview_Click() {
    const engine::RenameOptions options = renameOptions();
    engine::DryRunResult plan;
    runJob(QStringLiteral("Preview"), [&] { plan = engine_->DryRun(options, filesPage->conversionList()); });
    if (plan.cancelled) return;
    // A run GO would refuse is refused here with GO's words.
    if (!plan.refusal.empty()) {
        showMessage(plan.refusal);
        return;
    }
    frmPreview preview(std::move(plan), this);
    preview.exec();
}

void frmMain::cmdUndo_Click() {
    runJob(QStringLiteral("Undo last"), [&] { engine_->UndoLast(); });
}

QString frmMain::helpPath() {
    // Decoded as every path of ours (QFile::decodeName would read the ANSI code page on
    // Windows); Qt takes "/" on every system.
    return QDir::fromNativeSeparators(decodedName(platform::applicationDirectory())) +
           QStringLiteral("/help/help.htm");
}

void frmMain::setHelpOpener(HelpOpener opener) { helpOpener() = std::move(opener); }

void frmMain::cmdHelp_Click() {
    // A doubled separator (program at the root) would read as a host name in a file URL.
    const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(helpPath()));
    // openUrl hands the page to the desktop's launcher without waiting: what the viewer then
    // finds (no page, no program for HTML) never comes back here. False means the launcher
    // itself could not be found or started, so the call could not be made at all.
    // On Windows Qt's opener gives false also when the shell only reports a missing page, so
    // the shell is called there directly and its report is not looked at.
    platform::Error error;
    bool made = true;
    if (helpOpener())
        made = helpOpener()(url);
    else if (!platform::shellOpen(QDir::toNativeSeparators(helpPath()).toStdString(), error))
        made = QDesktopServices::openUrl(url);
    if (!made && !error) error = platform::makeError(platform::ErrFileNotFound);
    if (error)
        MessageBox::show(this,
                         QStringLiteral("Error: %1 %2").arg(error.number).arg(QString::fromStdString(error.description)));
}

void frmMain::cmdEnd_Click() {
    // Nothing to save: the locations were written as they changed.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void frmMain::showMessage(const std::string& text) {
    // The hourglass belongs to the window, not to the box that asks for a click.
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageBox::show(this, QString::fromStdString(text));
    if (busy_) QApplication::restoreOverrideCursor();
}

void frmMain::showReport(const std::string& text) {
    lastReport_ = QString::fromStdString(text);
    // The summary's closing words lead back to this report once it is closed.
    const QString summary = lblStatus->text(), link = QString::fromUtf8(engine::kSeeTheReport);
    if (lblStatus->textFormat() == Qt::PlainText && summary.endsWith(link)) {
        lblStatus->setTextFormat(Qt::RichText);
        lblStatus->setText(summary.chopped(link.size()).toHtmlEscaped() + QStringLiteral("<a href=\"report\">") + link + "</a>");
    }
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    MessageBox::showReport(this, lastReport_);
    if (busy_) QApplication::restoreOverrideCursor();
}

engine::UserInterface::Answer frmMain::ask(const std::string& question) {
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const Answer answer = MessageBox::ask(this, QString::fromStdString(question));
    if (busy_) QApplication::restoreOverrideCursor();
    return answer;
}

void frmMain::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmMain::refreshSourceList() {
    // The run is done with its files: the page takes over what is left of the list before
    // the run's report can show.
    if (runList_) {
        filesPage->conversionList() = *runList_;
        filesPage->conversionListChanged();
    }
    filesPage->refreshAfterJob();
}

void frmMain::setUndoEnabled(bool enabled) { cmdUndo->setEnabled(enabled); }

void frmMain::showSummary(const std::string& text) {
    lastReport_.clear();
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setText(QString::fromStdString(text));
}

}  // namespace ui
