#pragma once
// List models over byte-string names, so that the views ask only for the rows they show and
// a refill is one reset instead of one widget item per name.
#include "engine/ConversionList.h"

#include "engine/DryRun.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

namespace ui {

// A name as the user sees it: bytes that are not UTF-8 show as replacement characters.
QString decodedName(const std::string& bytes);

class NameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<std::string>& names() const { return names_; }
    void setNames(std::vector<std::string> names);
    void append(const std::vector<std::string>& names);
    // Drops the given rows (ascending, each once) in one pass.
    void removeRowsAt(const std::vector<int>& ascendingRows);
    void clear() { setNames({}); }

private:
    std::vector<std::string> names_;
};

// The conversion list: the file and the name GO would give it (lstConvert), and the directory
// (lstPath shows that column). The new names come from the last dry run; a row whose entry has
// changed since shows none until the next one.
class ConversionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, NewName, Directory, ColumnCount };
    // Whether GO would rename the file (a bool); nothing while that is not known.
    static constexpr int RenamedRole = Qt::UserRole;

    explicit ConversionListModel(const engine::ConversionList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;

    // The list grew at its end: the new rows appear, selections of the old ones stay.
    void entriesAppended();
    // Anything else changed: the view starts over.
    void entriesReset();
    // The list took a new order (position i has the entry that was at order[i]): the new
    // names go along with their files until the next dry run.
    void entriesReordered(const std::vector<int>& order);

    // What a dry run found, for the list as it was when it started. Returns the plan shown
    // until now, for the caller to let go of where that does not hold up the window.
    engine::DryRunResult setPlan(engine::DryRunResult plan);
    // A newer dry run is on its way: the names shown may be out of date.
    void setPlanPending(bool pending);
    bool planPending() const { return pending_; }
    // The plan of the entry in that row; null while none is known for it.
    const engine::PlannedFile* plannedAt(int row) const;

    // The rows a drag out of this very list carries; empty for anything else.
    std::vector<int> draggedRows(const QMimeData* data) const;

private:
    const engine::ConversionList& list_;
    int rows_ = 0;
    engine::DryRunResult plan_;
    bool pending_ = false;
};

}  // namespace ui
