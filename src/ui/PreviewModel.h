#pragma once
// The rows of the preview: one per file of the dry run, read by the view only as it shows
// them, so that 32,767 files cost no widget each.
#include "engine/DryRun.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace ui {

// The colour of a file with a note: one GO would leave stands out more than one it renames
// with a remark. Nothing for a file without one.
QVariant noteBackground(const engine::PlannedFile& f);

class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, NewName, Destination, Tags, Note, ColumnCount };
    // Whether GO would rename the file (a bool), beside the shown text.
    static constexpr int RenamedRole = Qt::UserRole;

    // destination: where the files go (stored form), the same for all of them.
    PreviewModel(std::vector<engine::PlannedFile> files, const std::string& destination, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A header click: the rows in that column's order; column -1 is the list's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Only the files with a note, or all of them again.
    void setOnlyNotes(bool only);
    // The rows as shown (sorted, filtered), with a line of column titles first, as text a
    // spreadsheet pastes into cells: tab between cells, a line per row.
    QString tabSeparated() const;

private:
    const engine::PlannedFile& shown(int row) const { return files_[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])]; }
    QString text(const engine::PlannedFile& f, int column) const;
    void filter();

    std::vector<engine::PlannedFile> files_;
    std::vector<int> order_;  // every file, in the order shown
    std::vector<int> rows_;   // the files shown, in that order
    bool onlyNotes_ = false;
    std::string destination_;
    QString shownDestination_;
};

}  // namespace ui
