#include "ui/FilesPage.h"

#include "platform/AppDirs.h"
#include "platform/Directory.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "ui/Controls.h"
#include "ui/ConversionListView.h"
#include "ui/DirectoryBrowser.h"
#include "ui/DriveSelector.h"
#include "ui/KeyFilters.h"
#include "ui/MessageBox.h"
#include "ui/NameListModel.h"
#include "ui/SettingsKey.h"
#include "ui/SortOrder.h"
#include "ui/Twips.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QItemSelection>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace ui {
namespace {

// Both lists hold at most this many names (their counts are 16-bit signed).
constexpr std::size_t kListLimit = engine::ConversionList::kMaxEntries;

const char* const kDirectoryExists = "Directory already exists";
const char* const kUnknownError = "Unknown error";
const char* const kNewDirectoryPrompt = "New directory in %1:";
const char* const kConversionListFull =
    "The list of files to convert is full: it holds at most 32767 files. The files that did "
    "not fit were not added.";
const char* const kSourceListFull =
    "The source list is full: it holds at most 32767 names. Not every file taken off the list "
    "of files to convert is shown in it.";
const char* const kNotOpened =
    "These were not opened: they are not there, cannot be read, or are not files the lists "
    "show (hidden files, for example).";
const char* const kListingTooLong =
    "This directory holds more than 32767 files. The source list shows the first 32767 of them.";

FilesPage::InputHook& inputHook() {
    static FilesPage::InputHook hook;
    return hook;
}

// Reads a directory's files into model; true when it held more than a list can.
bool readListing(const std::string& directory, NameListModel* model) {
    std::vector<std::string> names;
    // The browser has just read this directory; should it fail now, the list is empty.
    if (platform::listFiles(directory, names)) names.clear();
    const bool capped = names.size() > kListLimit;
    if (capped) names.resize(kListLimit);
    model->setNames(std::move(names));
    return capped;
}

QListView* makeList(QWidget* parent, const char* name, QAbstractItemModel* model, bool shown) {
    auto* view = new QListView(parent);
    view->setObjectName(name);
    view->setModel(model);
    // Rows of one height: the view lays out 32767 names without asking each for its size.
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setVisible(shown);
    return view;
}

// A name from the command line as a normal path; empty when it cannot be one.
std::string absolutePath(const std::string& name) {
    std::string path = platform::normalPath(name);
    const std::string cwd = path.empty() ? platform::currentDirectory() : std::string();
    if (!cwd.empty()) path = platform::normalPath(platform::joinPath(cwd, name));
    return path;
}

}  // namespace

void FilesPage::setInputHook(InputHook hook) { inputHook() = std::move(hook); }

FilesPage::FilesPage(QSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName("Frame3");
    buildControls();

    // Until start-up restores the saved locations, both sides show the process's own
    // directory, as a fresh start keeps them; nothing is saved yet.
    std::string start = platform::currentDirectory();
    if (start.empty() || dirSource_->setPath(start)) {
        start = platform::normalPath(platform::homeDirectory());
        if (start.empty() || dirSource_->setPath(start)) start = platform::systemRoot();
        dirSource_->setPath(start);
    }
    dirDest_->setPath(start);
    drvSource_->selectVolumeOf(start);
    drvDest_->selectVolumeOf(start);
    readListing(dirDest_->path(), destListingModel_);
    refreshSourceList();
}

FilesPage::~FilesPage() {
    // The model reads list_, which goes before the views do: they must not ask it on the way.
    delete convertModel_;
}

void FilesPage::buildControls() {
    // The window places the frame on its tab; alone (tests) it keeps the frame's size.
    resize(twipsRect(120, 360, 10815, 5295).size());

    drvSource_ = new DriveSelector(this);
    drvSource_->setObjectName("drvSource");
    drvSource_->setToolTip("Source drive");

    dirSource_ = new DirectoryBrowser(this);
    dirSource_->setObjectName("dirSource");
    dirSource_->setToolTip("Source directory");

    listingModel_ = new NameListModel(this);
    filSourceFilelist_ = makeList(this, "filSourceFilelist", listingModel_, false);

    sourceModel_ = new NameListModel(this);
    filSource_ = makeList(this, "filSource", sourceModel_, true);
    filSource_->setToolTip("Source files");

    cboSourceFilter_ = new QComboBox(this);
    cboSourceFilter_->setObjectName("cboSourceFilter");
    cboSourceFilter_->setToolTip("Files the source list shows: a choice, or a pattern such as *live*");
    cboSourceFilter_->setEditable(true);
    cboSourceFilter_->setInsertPolicy(QComboBox::NoInsert);
    cboSourceFilter_->addItems(SourceFilter::choices());

    cmdAdd1_ = pushButton(this, "cmdAdd1", "-->", "Add selected file(s)");
    cmdAddAll_ = pushButton(this, "cmdAddAll", "-->>", "Add all");
    cmdRemAll_ = pushButton(this, "cmdRemAll", "<<--", "Remove all");
    cmdRem1_ = pushButton(this, "cmdRem1", "<--", "Remove selected file(s)");
    // The order of the list is the order of the run: these move entries within it.
    cmdUp_ = pushButton(this, "cmdUp", "Up", "Move the selected file(s) up (Ctrl+Up)");
    cmdDown_ = pushButton(this, "cmdDown", "Down", "Move the selected file(s) down (Ctrl+Down)");

    convertModel_ = new ConversionListModel(list_, this);
    lstConvert_ = new ConversionListView(convertModel_, this);
    lstConvert_->setObjectName("lstConvert");
    lstConvert_->setToolTip("Files to convert");
    lstPath_ = makeList(this, "lstPath", convertModel_, false);
    lstPath_->setModelColumn(ConversionListModel::Directory);

    drvDest_ = new DriveSelector(this);
    drvDest_->setObjectName("drvDest");
    drvDest_->setToolTip("Destination drive");

    dirDest_ = new DirectoryBrowser(this);
    dirDest_->setObjectName("dirDest");
    dirDest_->setToolTip("Destination directory");

    destListingModel_ = new NameListModel(this);
    filDest_ = makeList(this, "filDest", destListingModel_, false);

    cmdMkDir_ = pushButton(this, "cmdMkDir", "New Dir", "Create a new directory");
    layOut();

    // Kept under the control's name, as the options of the other pages are.
    const QString remembered = settings_.value(settingsKey(QStringLiteral("cboSourceFilter"))).toString();
    if (!remembered.isEmpty()) cboSourceFilter_->setCurrentText(remembered);
    filter_.setText(cboSourceFilter_->currentText());
    // A choice counts at once; a typed pattern when it is finished (Enter or leaving the box).
    connect(cboSourceFilter_, &QComboBox::activated, this, [this] { setSourceFilter(cboSourceFilter_->currentText()); });
    connect(cboSourceFilter_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { setSourceFilter(cboSourceFilter_->currentText()); });

    connect(cmdAdd1_, &QPushButton::clicked, this, &FilesPage::cmdAdd1_Click);
    connect(cmdAddAll_, &QPushButton::clicked, this, &FilesPage::cmdAddAll_Click);
    connect(cmdRemAll_, &QPushButton::clicked, this, &FilesPage::cmdRemAll_Click);
    connect(cmdRem1_, &QPushButton::clicked, this, &FilesPage::cmdRem1_Click);
    connect(cmdMkDir_, &QPushButton::clicked, this, &FilesPage::cmdMkDir_Click);
    connect(cmdUp_, &QPushButton::clicked, this, &FilesPage::cmdUp_Click);
    connect(cmdDown_, &QPushButton::clicked, this, &FilesPage::cmdDown_Click);
    connect(lstConvert_, &ConversionListView::deleteRequested, this, &FilesPage::cmdRem1_Click);
    connect(lstConvert_, &ConversionListView::moveRequested, this, &FilesPage::moveSelected);
    connect(lstConvert_, &ConversionListView::filesDropped, this, &FilesPage::addDropped);
    connect(lstConvert_, &ConversionListView::rowsDropped, this, &FilesPage::moveRows);
    connect(lstConvert_->header(), &QHeaderView::sectionClicked, this, &FilesPage::sortBy);
    connect(lstConvert_->header(), &QHeaderView::sectionResized, this, [this](int section) {
        if (!layingOut_ && section == ConversionListModel::File) fileColumnSized_ = true;
    });
    connect(drvSource_, &QComboBox::activated, this, [this] { userChoseDrive(true); });
    connect(drvDest_, &QComboBox::activated, this, [this] { userChoseDrive(false); });
    connect(dirSource_, &DirectoryBrowser::openRequested, this,
            [this](const QByteArray& path) { userOpenedDirectory(true, path.toStdString()); });
    connect(dirDest_, &DirectoryBrowser::openRequested, this,
            [this](const QByteArray& path) { userOpenedDirectory(false, path.toStdString()); });
    connect(dirSource_, &DirectoryBrowser::vanished, this,
            [this](const QByteArray& path) { directoryVanished(true, path.toStdString()); });
    connect(dirDest_, &DirectoryBrowser::vanished, this,
            [this](const QByteArray& path) { directoryVanished(false, path.toStdString()); });
}

namespace {

// Where a control goes when the page grows: its column takes a share of the extra width; a
// control that reaches down to the list's foot takes the extra height (grow), and one in the
// lower half moves down with it (sink), keeping its distance to the nearest corner.
enum class Column { SourceTree, SourceList, Buttons, Convert, Destination };
enum class Vertical { Stay, Grow, Sink };
struct Slot {
    QWidget* widget;
    int left, top, width, height;  // twips, at the page's own size
    Column column;
    Vertical vertical;
};

}  // namespace

void FilesPage::layOut() {
    const QSize base = twipsRect(120, 360, 10815, 5295).size();
    const int dx = std::max(0, width() - base.width());
    const int dy = std::max(0, height() - base.height());
    // The columns of names share the extra width, the list of files to convert twice over for
    // its two columns; the buttons between them keep theirs.
    const int share = dx / 5;
    const auto extraWidth = [&](Column c) {
        switch (c) {
        case Column::Buttons: return 0;
        case Column::Convert: return 2 * share;
        case Column::Destination: return dx - 4 * share;
        default: return share;
        }
    };
    const auto shift = [&](Column c) {
        int x = 0;
        for (Column before = Column::SourceTree; before != c; before = static_cast<Column>(static_cast<int>(before) + 1))
            x += extraWidth(before);
        return x;
    };
    const Slot table[] = {
        {drvSource_, 120, 240, 2295, 315, Column::SourceTree, Vertical::Stay},
        {dirSource_, 120, 600, 2295, 4590, Column::SourceTree, Vertical::Grow},
        {filSource_, 2520, 240, 2295, 4560, Column::SourceList, Vertical::Grow},
        {cboSourceFilter_, 2520, 4860, 2295, 315, Column::SourceList, Vertical::Sink},
        {cmdAdd1_, 4920, 240, 975, 495, Column::Buttons, Vertical::Stay},
        {cmdAddAll_, 4920, 840, 975, 495, Column::Buttons, Vertical::Stay},
        {cmdRemAll_, 4920, 1440, 975, 495, Column::Buttons, Vertical::Stay},
        {cmdRem1_, 4920, 2040, 975, 495, Column::Buttons, Vertical::Stay},
        // Up and Down go with the buttons above them, whatever the height.
        {cmdUp_, 4920, 3240, 975, 495, Column::Buttons, Vertical::Stay},
        {cmdDown_, 4920, 3840, 975, 495, Column::Buttons, Vertical::Stay},
        {lstConvert_, 6000, 240, 2295, 4935, Column::Convert, Vertical::Grow},
        {drvDest_, 8400, 240, 2295, 315, Column::Destination, Vertical::Stay},
        {dirDest_, 8400, 600, 2295, 4140, Column::Destination, Vertical::Grow},
        {cmdMkDir_, 8400, 4800, 2295, 375, Column::Destination, Vertical::Sink},
    };
    for (const Slot& slot : table) {
        QRect r = twipsRect(slot.left, slot.top, slot.width, slot.height);
        r.translate(shift(slot.column), slot.vertical == Vertical::Sink ? dy : 0);
        r.setWidth(r.width() + extraWidth(slot.column));
        if (slot.vertical == Vertical::Grow) r.setHeight(r.height() + dy);
        slot.widget->setGeometry(r);
    }
    // The file column keeps half the list, until the user drags it; the new name stretches
    // over the rest.
    if (fileColumnSized_) return;
    layingOut_ = true;
    lstConvert_->header()->resizeSection(ConversionListModel::File, lstConvert_->width() / 2);
    layingOut_ = false;
}

void FilesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void FilesPage::setSourceFilter(const QString& text) {
    if (cboSourceFilter_->currentText() != text) cboSourceFilter_->setCurrentText(text);
    if (text == filter_.text()) return;
    filter_.setText(text);
    settings_.setValue(settingsKey(QStringLiteral("cboSourceFilter")), text);
    settings_.sync();
    sourceModel_->setNames(unlistedNames());
}

std::vector<std::string> FilesPage::unlistedNames() const {
    const std::string directory = storedSourceDirectory();
    std::vector<std::string> names;
    for (const std::string& name : listingModel_->names())
        if (filter_.matches(name) && !list_.contains(name, directory)) names.push_back(name);
    return names;
}

engine::ConversionList& FilesPage::conversionList() { return list_; }

std::string FilesPage::destinationDirectory() const { return dirDest_->path(); }

std::string FilesPage::sourceDirectory() const { return dirSource_->path(); }

const std::vector<std::string>& FilesPage::sourceNames() const { return sourceModel_->names(); }

const std::vector<std::string>& FilesPage::sourceListing() const { return listingModel_->names(); }

// ---- Locations -------------------------------------------------------------------------

void FilesPage::restoreLocations() {
    const std::string destDrive = load("Ddrive");
    if (destDrive != "0") {
        // All four are read before any control moves: each move saves its own location.
        const std::string sourceDrive = load("Sdrive");
        const std::string destPath = load("Dpath");
        const std::string sourcePath = load("Spath");
        // Each location on its own: a stick that is gone takes neither the other side nor its
        // own drive's other directories with it. A drive that is not there leaves the choice
        // to its directory, whose volume the selector then shows.
        restoreDrive(false, destDrive);
        restoreDrive(true, sourceDrive);
        restoreNearest(false, destPath);
        restoreNearest(true, sourcePath);
    } else {
        save("Sdrive", drvSource_->driveText());
        save("Ddrive", drvDest_->driveText());
        save("Spath", dirSource_->path());
        save("Dpath", dirDest_->path());
    }
    starting_ = false;
    // Only the directory the start ended in matters, and only once the window shows.
    if (startListingCapped_)
        QTimer::singleShot(0, this, [this] { message(QString::fromUtf8(kListingTooLong)); });
}

bool FilesPage::restoreDrive(bool source, const std::string& text) {
    DriveSelector* drive = source ? drvSource_ : drvDest_;
    if (!drive->selectDrive(text) || !platform::isReadableDirectory(drive->mountPoint())) return false;
    source ? drvSource_Change() : drvDest_Change();
    return true;
}

bool FilesPage::restoreDirectory(bool source, const std::string& path) {
    DirectoryBrowser* dir = source ? dirSource_ : dirDest_;
    if (dir->setPath(path)) return false;
    source ? dirSource_Change() : dirDest_Change();
    return true;
}

void FilesPage::restoreNearest(bool source, const std::string& path) {
    if (restoreDirectory(source, path) || showNearestAbove(source, path)) return;
    // Not a path at all: home, silently, and the store follows.
    const std::string home = platform::normalPath(platform::homeDirectory());
    if (home.empty() || !restoreDirectory(source, home)) restoreDirectory(source, platform::systemRoot());
}

bool FilesPage::showNearestAbove(bool source, const std::string& path) {
    std::vector<platform::PathLevel> levels = platform::pathLevels(path);
    if (!levels.empty()) levels.pop_back();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (restoreDirectory(source, it->path)) return true;
    return false;
}

void FilesPage::userChoseDrive(bool source) {
    DriveSelector* drive = source ? drvSource_ : drvDest_;
    DirectoryBrowser* dir = source ? dirSource_ : dirDest_;
    // The drive in use picked again: the directory in use stays, and so does the store.
    if (drive->holds(dir->path())) return;
    const std::string mountPoint = drive->mountPoint();
    if (!platform::isReadableDirectory(mountPoint)) {
        message(QString::fromUtf8("The drive cannot be read: ") + decodedName(drive->driveText()));
        drive->selectVolumeOf(dir->path());
        return;
    }
    source ? drvSource_Change() : drvDest_Change();
}

void FilesPage::userOpenedDirectory(bool source, const std::string& path) {
    DirectoryBrowser* dir = source ? dirSource_ : dirDest_;
    if (path == dir->path()) return;
    if (dir->setPath(path)) {
        message(QString::fromUtf8("The directory cannot be read: ") + decodedName(path));
        return;
    }
    source ? dirSource_Change() : dirDest_Change();
}

void FilesPage::directoryVanished(bool source, const std::string& path) {
    DirectoryBrowser* dir = source ? dirSource_ : dirDest_;
    // The nearest directory above it that is still there; the system's root at the least.
    if (!showNearestAbove(source, path)) restoreDirectory(source, platform::systemRoot());
    message(QString::fromUtf8("The directory ") + decodedName(path) + QString::fromUtf8(" is gone. ") +
            decodedName(dir->path()) + QString::fromUtf8(" is shown instead."));
}

void FilesPage::drvSource_Change() {
    if (!dirSource_->setPath(drvSource_->mountPoint())) dirSource_Change();
    save("Sdrive", drvSource_->driveText());
}

void FilesPage::dirSource_Change() {
    const bool capped = readListing(dirSource_->path(), listingModel_);
    RefillSourceList();
    save("Spath", dirSource_->path());
    followDrive(true);
    sourceListingRead(capped);
}

void FilesPage::drvDest_Change() {
    if (!dirDest_->setPath(drvDest_->mountPoint())) dirDest_Change();
    save("Ddrive", drvDest_->driveText());
}

void FilesPage::dirDest_Change() {
    readListing(dirDest_->path(), destListingModel_);
    save("Dpath", dirDest_->path());
    followDrive(false);
    emit destinationChanged();
}

// Browsing across a mount point moves onto another volume: the drive selector follows.
void FilesPage::followDrive(bool source) {
    DriveSelector* drive = source ? drvSource_ : drvDest_;
    const std::string before = drive->mountPoint();
    drive->selectVolumeOf((source ? dirSource_ : dirDest_)->path());
    if (drive->mountPoint() != before) save(source ? "Sdrive" : "Ddrive", drive->driveText());
}

void FilesPage::refreshSourceList() {
    const bool capped = readListing(dirSource_->path(), listingModel_);
    RefillSourceList();
    sourceListingRead(capped);
}

void FilesPage::refreshAfterJob() {
    const bool capped = readListing(dirSource_->path(), listingModel_);
    // A run that stopped early, and an undo, leave files of this directory in the list: they
    // are not offered a second time.
    sourceModel_->setNames(unlistedNames());
    sourceListingRead(capped);
}

void FilesPage::sourceListingRead(bool capped) {
    if (starting_) startListingCapped_ = capped;
    else if (capped) message(QString::fromUtf8(kListingTooLong));
}

std::string FilesPage::storedSourceDirectory() const { return engine::StoredDirectory(dirSource_->path()); }

// Names and paths are bytes; the store keeps them as text when they are UTF-8, and as raw
// bytes otherwise, so a name that is not UTF-8 comes back unchanged.
void FilesPage::save(const char* key, const std::string& value) {
    const QByteArray bytes = QByteArray::fromStdString(value);
    const QString text = QString::fromUtf8(bytes);
    settings_.setValue(settingsKey(QLatin1String(key)), text.toUtf8() == bytes ? QVariant(text) : QVariant(bytes));
    settings_.sync();
}

std::string FilesPage::load(const char* key) const {
    return settings_.value(settingsKey(QLatin1String(key)), QStringLiteral("0")).toByteArray().toStdString();
}

void FilesPage::message(const QString& text) { MessageBox::show(this, text); }

// ---- The conversion list ---------------------------------------------------------------

void FilesPage::conversionListChanged() {
    convertModel_->entriesReset();
    listEdited();
}

void FilesPage::conversionListGrew() {
    convertModel_->entriesAppended();
    listEdited();
}

void FilesPage::RefillSourceList() {
    if (filter_.matchesAll()) {
        sourceModel_->setNames(listingModel_->names());
        return;
    }
    std::vector<std::string> names;
    for (const std::string& name : listingModel_->names())
        if (filter_.matches(name)) names.push_back(name);
    sourceModel_->setNames(std::move(names));
}

void FilesPage::listEdited() {
    sortColumn_ = -1;
    lstConvert_->header()->setSortIndicatorShown(false);
    emit conversionListEdited();
}

engine::DryRunResult FilesPage::showPlan(engine::DryRunResult plan) { return convertModel_->setPlan(std::move(plan)); }

void FilesPage::planPending() { convertModel_->setPlanPending(true); }

std::vector<int> FilesPage::selectedRows(QAbstractItemView* view) const {
    // The ranges, not selectedRows(): that asks every range about every row, which is
    // quadratic when thousands of single lines were picked with Ctrl.
    std::vector<int> rows;
    const QItemSelection selection = view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FilesPage::selectRows(QAbstractItemView* view, const std::vector<int>& rows) {
    // Runs of neighbouring rows as one range each: thousands of single ranges are slow.
    QItemSelection selection;
    const QAbstractItemModel* model = view->model();
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(model->index(rows[i], 0), model->index(rows[j], 0));
        i = j + 1;
    }
    view->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void FilesPage::cmdAdd1_Click() {
    const std::vector<int> rows = selectedRows(filSource_);
    if (rows.empty()) return;
    const std::string directory = storedSourceDirectory();
    const std::vector<std::string>& names = sourceModel_->names();

    // Names added go to lstrem1; the source list stays as it is until all are tried.
    std::unordered_map<std::string, int> lstrem1;
    bool full = false;
    list_.reserve(static_cast<std::size_t>(list_.size()) + rows.size());
    for (int row : rows) {
        const std::string& name = names[static_cast<std::size_t>(row)];
        const auto result = list_.add(name, directory);
        if (result == engine::ConversionList::AddResult::Full) full = true;
        if (result == engine::ConversionList::AddResult::Added) ++lstrem1[name];
    }

    if (!lstrem1.empty()) {
        // Each added name takes the first source line of that text away (which, after Remove
        // selected left a name twice, need not be the selected one). The lines still selected
        // - duplicates, and what did not fit - stay selected.
        std::vector<int> removed;
        std::vector<int> stillSelected;
        std::size_t next = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool selected = next < rows.size() && static_cast<std::size_t>(rows[next]) == i;
            if (selected) ++next;
            auto it = lstrem1.find(names[i]);
            if (it != lstrem1.end() && it->second > 0) {
                --it->second;
                removed.push_back(static_cast<int>(i));
            } else if (selected) {
                stillSelected.push_back(static_cast<int>(i - removed.size()));
            }
        }
        sourceModel_->removeRowsAt(removed);
        selectRows(filSource_, stillSelected);
        conversionListGrew();
    }
    if (full) message(QString::fromUtf8(kConversionListFull));
}

void FilesPage::cmdAddAll_Click() {
    const std::string directory = storedSourceDirectory();
    // The source list empties, duplicates included; only names that did not fit stay.
    std::vector<std::string> notFitted;
    list_.reserve(static_cast<std::size_t>(list_.size()) + sourceModel_->names().size());
    for (const std::string& name : sourceModel_->names())
        if (list_.add(name, directory) == engine::ConversionList::AddResult::Full) notFitted.push_back(name);
    const bool full = !notFitted.empty();
    sourceModel_->setNames(std::move(notFitted));
    conversionListGrew();
    if (full) message(QString::fromUtf8(kConversionListFull));
}

void FilesPage::cmdRem1_Click() {
    const std::vector<int> rows = selectedRows(lstConvert_);
    if (rows.empty()) return;
    const std::string directory = storedSourceDirectory();
    // Entries of the shown directory go back to the end of the source list, even when it
    // holds the name already. Entries are unique pairs, so each selected position is the
    // first entry with its name and directory: removing the positions is the same.
    std::vector<std::string> back;
    for (int row : rows) {
        const auto& entry = list_.at(row);
        if (entry.directory() == directory && filter_.matches(entry.name)) back.push_back(entry.name);
    }
    const std::size_t room = kListLimit - std::min(kListLimit, sourceModel_->names().size());
    const bool capped = back.size() > room;
    if (capped) back.resize(room);

    list_.removePositions(rows);
    conversionListChanged();
    sourceModel_->append(back);
    if (capped) message(QString::fromUtf8(kSourceListFull));
}

void FilesPage::cmdRemAll_Click() {
    list_.clear();
    conversionListChanged();
    RefillSourceList();
}

// ---- Files named at start-up ----------------------------------------------------------

void FilesPage::openAtStart(const std::vector<std::string>& names) { addNamed(names, true); }

void FilesPage::addDropped(const std::vector<std::string>& paths) { addNamed(paths, false); }

void FilesPage::addNamed(const std::vector<std::string>& names, bool showFirst) {
    // A file counts when the lists would show it: a regular file its directory lists. Each
    // directory is read once, however many of its files are named.
    std::unordered_map<std::string, std::vector<std::string>> listings;
    const auto listing = [&listings](const std::string& directory) -> const std::vector<std::string>& {
        auto it = listings.find(directory);
        if (it == listings.end()) {
            std::vector<std::string> files;
            if (platform::listFiles(directory, files)) files.clear();
            it = listings.emplace(directory, std::move(files)).first;
        }
        return it->second;
    };

    std::string firstDirectory;
    QStringList notOpened;
    std::vector<engine::ConversionList::Entry> added;
    bool full = false;
    for (const std::string& name : names) {
        if (full) break;
        const std::string path = absolutePath(name);
        std::string directory;
        std::vector<std::string> files;
        if (!path.empty() && platform::isReadableDirectory(path)) {
            directory = path;
            files = listing(path);
        } else if (const auto levels = platform::pathLevels(path); levels.size() >= 2) {
            const std::string& parent = levels[levels.size() - 2].path;
            const std::vector<std::string>& listed = listing(parent);
            if (std::binary_search(listed.begin(), listed.end(), levels.back().name)) {
                directory = parent;
                files.push_back(levels.back().name);
            }
        }
        if (directory.empty()) {
            notOpened << decodedName(name);
            continue;
        }
        if (firstDirectory.empty()) firstDirectory = directory;
        const std::string stored = engine::StoredDirectory(directory);
        list_.reserve(static_cast<std::size_t>(list_.size()) + files.size());
        for (const std::string& file : files) {
            const auto result = list_.add(file, stored);
            if (result == engine::ConversionList::AddResult::Full) {
                full = true;
                break;
            }
            if (result == engine::ConversionList::AddResult::Added) added.push_back({file, stored});
        }
    }

    if (showFirst && !firstDirectory.empty() && firstDirectory != dirSource_->path() &&
        !dirSource_->setPath(firstDirectory))
        dirSource_Change();
    // As with Add selected, each file added from the shown directory takes its line away.
    std::unordered_map<std::string, int> taken;
    const std::string shown = storedSourceDirectory();
    for (const auto& entry : added)
        if (entry.directory() == shown) ++taken[entry.name];
    std::vector<int> rows;
    const std::vector<std::string>& sourceNames = sourceModel_->names();
    for (std::size_t i = 0; i < sourceNames.size(); ++i) {
        auto it = taken.find(sourceNames[i]);
        if (it != taken.end() && it->second > 0) {
            --it->second;
            rows.push_back(static_cast<int>(i));
        }
    }
    sourceModel_->removeRowsAt(rows);
    conversionListGrew();

    if (!notOpened.isEmpty()) message(QString::fromUtf8(kNotOpened) + "\n\n" + notOpened.join('\n'));
    if (full) message(QString::fromUtf8(kConversionListFull));
}

// ---- Order ---------------------------------------------------------------------------

void FilesPage::reorderList(const std::vector<int>& order, const std::vector<int>& selectedBefore) {
    std::vector<int> now(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) now[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    const int current = lstConvert_->currentIndex().row();
    list_.reorder(order);
    convertModel_->entriesReordered(order);
    std::vector<int> selected;
    for (int row : selectedBefore) selected.push_back(now[static_cast<std::size_t>(row)]);
    std::sort(selected.begin(), selected.end());
    selectRows(lstConvert_, selected);
    if (current >= 0 && current < static_cast<int>(now.size())) {
        const QModelIndex index = convertModel_->index(now[static_cast<std::size_t>(current)], 0);
        lstConvert_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        lstConvert_->scrollTo(index);
    }
}

void FilesPage::moveSelected(int step) {
    const std::vector<int> rows = selectedRows(lstConvert_);
    if (rows.empty()) return;
    // Each selected entry swaps with the unselected one beside it; a block that has reached
    // the end of the list stays there, and the others close up to it.
    std::vector<int> order(static_cast<std::size_t>(list_.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<bool> selected(order.size(), false);
    for (int row : rows) selected[static_cast<std::size_t>(row)] = true;
    const int n = list_.size();
    for (int k = 0; k < n; ++k) {
        const int i = step < 0 ? k : n - 1 - k;
        const int j = i + step;
        if (!selected[static_cast<std::size_t>(i)] || j < 0 || j >= n || selected[static_cast<std::size_t>(j)]) continue;
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
        selected[static_cast<std::size_t>(j)] = true;
        selected[static_cast<std::size_t>(i)] = false;
    }
    lstConvert_->selectionModel()->clearSelection();
    reorderList(order, rows);
    listEdited();
}

void FilesPage::moveRows(const std::vector<int>& rows, int before) {
    std::vector<bool> moving(static_cast<std::size_t>(list_.size()), false);
    for (int row : rows) moving[static_cast<std::size_t>(row)] = true;
    std::vector<int> order;
    order.reserve(moving.size());
    for (int i = 0; i < before && i < list_.size(); ++i)
        if (!moving[static_cast<std::size_t>(i)]) order.push_back(i);
    std::vector<int> sortedRows(rows);
    std::sort(sortedRows.begin(), sortedRows.end());
    sortedRows.erase(std::unique(sortedRows.begin(), sortedRows.end()), sortedRows.end());
    order.insert(order.end(), sortedRows.begin(), sortedRows.end());
    for (int i = std::max(before, 0); i < list_.size(); ++i)
        if (!moving[static_cast<std::size_t>(i)]) order.push_back(i);
    lstConvert_->selectionModel()->clearSelection();
    reorderList(order, sortedRows);
    listEdited();
}

void FilesPage::sortBy(int column) {
    if (column != ConversionListModel::File && column != ConversionListModel::NewName) return;
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    std::vector<QString> texts;
    texts.reserve(static_cast<std::size_t>(list_.size()));
    for (int i = 0; i < list_.size(); ++i) {
        if (column == ConversionListModel::File) {
            texts.push_back(decodedName(list_.at(i).name));
        } else {
            const engine::PlannedFile* f = convertModel_->plannedAt(i);
            texts.push_back(f ? decodedName(f->newName) : QString());
        }
    }
    const std::vector<int> order = sortedOrder(texts, sortOrder_);
    const std::vector<int> selected = selectedRows(lstConvert_);
    lstConvert_->selectionModel()->clearSelection();
    reorderList(order, selected);
    sortColumn_ = column;
    lstConvert_->header()->setSortIndicator(column, sortOrder_);
    lstConvert_->header()->setSortIndicatorShown(true);
    emit conversionListEdited();
}

// ---- New Dir ---------------------------------------------------------------------------

std::optional<QString> FilesPage::askDirectoryName(const QString& text) {
    // The box says where the directory is made.
    const QString prompt = QString::fromUtf8(kNewDirectoryPrompt).arg(decodedName(destinationDirectory()));
    const QString title = QString::fromUtf8(kProgramTitle);
    if (inputHook()) return inputHook()(prompt, title, text);
    bool ok = false;
    const QString answer = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return answer;
}

void FilesPage::cmdMkDir_Click() {
    QString text;
    // A refused name comes back in the box, to be put right.
    for (;;) {
        const std::optional<QString> answer = askDirectoryName(text);
        if (!answer) return;
        text = *answer;
        // The forbidden characters are ASCII, and no byte of a multi-byte UTF-8 character is.
        const std::string name = text.toStdString();
        const auto forbidden = [](char c) { return isFileNameForbidden(static_cast<unsigned char>(c)); };
        if (std::any_of(name.begin(), name.end(), forbidden)) {
            message(invalidCharacterMessage("Directory names"));
            continue;
        }

        // At a root the name follows the separator the root ends with.
        const std::string path = platform::joinPath(destinationDirectory(), name);
        if (const platform::Error error = platform::makeDirectory(path)) {
            // An existing name reads as "file already exists" here; a refusal as access error.
            // An empty name aims at the destination itself: there is nothing to put right.
            if (error.number == platform::ErrPathFileAccess || error.number == platform::ErrFileExists) {
                message(QString::fromUtf8(kDirectoryExists));
                if (!name.empty()) continue;
            } else {
                message(QString::fromUtf8(kUnknownError) + QString::number(error.number));
            }
            return;
        }
        // The new directory becomes the destination, as one made to be filled.
        if (!restoreDirectory(false, path)) dirDest_->refresh();
        return;
    }
}

}  // namespace ui
