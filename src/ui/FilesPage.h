#pragma once
// Frame3 of the "Files" tab: source drive/directory/list, the conversion list with its four
// move commands, and the destination column with New Dir.
#include "engine/ConversionList.h"
#include "engine/DryRun.h"
#include "ui/SourceFilter.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QListView;
class QPushButton;
class QSettings;

namespace ui {

class ConversionListModel;
class ConversionListView;
class DirectoryBrowser;
class DriveSelector;
class NameListModel;

class FilesPage : public QWidget {
    Q_OBJECT
public:
    explicit FilesPage(QSettings& settings, QWidget* parent = nullptr);
    ~FilesPage() override;

    engine::ConversionList& conversionList();
    // dirDest's path: no trailing separator except at a root.
    std::string destinationDirectory() const;
    // dirSource's path, in the same form.
    std::string sourceDirectory() const;
    // Start-up: restore the four saved locations, or write them on the first start. Until then
    // the page shows no message; what the start has to say waits for the event loop, when the
    // window is on screen.
    void restoreLocations();
    // The files and directories the program was started with (a directory gives its files):
    // into the conversion list in that order, the source browser at the first one's directory.
    // Relative names start at the working directory.
    void openAtStart(const std::vector<std::string>& names);
    // Re-read filSourceFilelist and run RefillSourceList.
    void refreshSourceList();
    // The same after a run or an undo, leaving out the files the list still holds.
    void refreshAfterJob();
    // The engine changed the list: update lstConvert's view.
    void conversionListChanged();
    // The new-name column: what a dry run of the list found (returns the one it replaces), or
    // that a newer one is coming.
    engine::DryRunResult showPlan(engine::DryRunResult plan);
    void planPending();

    // The list of names filSource shows, and the last listing of the source directory.
    const std::vector<std::string>& sourceNames() const;
    const std::vector<std::string>& sourceListing() const;

    // The move commands and New Dir, as their buttons run them.
    void cmdAdd1_Click();
    void cmdAddAll_Click();
    void cmdRemAll_Click();
    void cmdRem1_Click();
    void cmdMkDir_Click();
    void RefillSourceList();
    // The selected entries one place up (-1) or down (+1): buttons and Ctrl+Up/Down.
    void cmdUp_Click() { moveSelected(-1); }
    void cmdDown_Click() { moveSelected(1); }
    // A click on a column's header: the list takes that column's order, ascending first, the
    // other way round on the next click.
    void sortBy(int column);
    // Files and folders dropped from a file manager: added as at start-up, folders giving
    // their files; the source side stays where it is.
    void addDropped(const std::vector<std::string>& paths);

    // Tests answer the New Dir box here; empty shows the real box. text is what the box holds
    // when it opens; Cancel answers nothing.
    using InputHook = std::function<std::optional<QString>(const QString& prompt, const QString& title, const QString& text)>;
    static void setInputHook(InputHook hook);

    // What the source list shows of the listing: "All files (*.*)" or another pattern.
    void setSourceFilter(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The list, or where its files go, changed: the new names need looking at again.
    void conversionListEdited();
    void destinationChanged();

private:
    void buildControls();
    // The controls in their places: as the twips table has them at the page's own size; the
    // lists and trees take what the page has beyond it.
    void layOut();
    // The change operations of the four location controls.
    void drvSource_Change();
    void dirSource_Change();
    void drvDest_Change();
    void dirDest_Change();
    // The user picked a drive or opened a directory: refuse what cannot be read.
    void userChoseDrive(bool source);
    void userOpenedDirectory(bool source, const std::string& path);
    // The directory in use was removed or renamed by another program.
    void directoryVanished(bool source, const std::string& path);
    // Start-up: false when the drive or directory is not there (the caller falls back).
    bool restoreDrive(bool source, const std::string& text);
    bool restoreDirectory(bool source, const std::string& path);
    // The directory, or the nearest one above it that is there; home, the root at the least.
    void restoreNearest(bool source, const std::string& path);
    // The nearest directory above path that can be shown; false when there is none.
    bool showNearestAbove(bool source, const std::string& path);
    std::optional<QString> askDirectoryName(const QString& text);
    // The listing's names that the filter lets through and the list does not hold yet.
    std::vector<std::string> unlistedNames() const;

    void followDrive(bool source);
    std::string storedSourceDirectory() const;
    void save(const char* key, const std::string& value);
    std::string load(const char* key) const;
    void message(const QString& text);
    // A source listing was read; capped: it held more than the list can.
    void sourceListingRead(bool capped);
    static void selectRows(QAbstractItemView* view, const std::vector<int>& rows);
    std::vector<int> selectedRows(QAbstractItemView* view) const;
    // The engine's list grew at its end: lstConvert and lstPath show the new rows.
    void conversionListGrew();
    // The list changed otherwise than by a sort: it is no longer in a column's order.
    void listEdited();
    // Named files and folders into the list, in that order; what cannot be added is said in
    // one message. showFirst: the source side moves to the first one's directory.
    void addNamed(const std::vector<std::string>& names, bool showFirst);
    void moveSelected(int step);
    void moveRows(const std::vector<int>& rows, int before);
    // The list in a new order (position i gets the entry at order[i]); the entries that were
    // at selectedBefore are selected afterwards, and the current one stays current.
    void reorderList(const std::vector<int>& order, const std::vector<int>& selectedBefore);

    QSettings& settings_;
    engine::ConversionList list_;
    bool starting_ = true;
    bool startListingCapped_ = false;
    // The File column of lstConvert keeps half the list until the user gives it a width.
    bool layingOut_ = false;
    bool fileColumnSized_ = false;

    DriveSelector* drvSource_ = nullptr;
    DirectoryBrowser* dirSource_ = nullptr;
    QListView* filSourceFilelist_ = nullptr;
    QListView* filSource_ = nullptr;
    QPushButton* cmdAdd1_ = nullptr;
    QPushButton* cmdAddAll_ = nullptr;
    QPushButton* cmdRemAll_ = nullptr;
    QPushButton* cmdRem1_ = nullptr;
    QPushButton* cmdUp_ = nullptr;
    QPushButton* cmdDown_ = nullptr;
    ConversionListView* lstConvert_ = nullptr;
    QListView* lstPath_ = nullptr;
    DriveSelector* drvDest_ = nullptr;
    DirectoryBrowser* dirDest_ = nullptr;
    QListView* filDest_ = nullptr;
    QPushButton* cmdMkDir_ = nullptr;
    QComboBox* cboSourceFilter_ = nullptr;
    SourceFilter filter_;

    NameListModel* listingModel_ = nullptr;  // filSourceFilelist
    NameListModel* sourceModel_ = nullptr;   // filSource
    NameListModel* destListingModel_ = nullptr;  // filDest
    ConversionListModel* convertModel_ = nullptr;  // lstConvert, and lstPath's column
    int sortColumn_ = -1;  // the column the list is in the order of; -1 none
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace ui
