#pragma once
// The rows of the preview: one per file of the dry run, read by the view only as it shows
// them, so that 32,767 files cost no widget each.
#include "engine/DryRun.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace ui {

class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { File, NewName, Destination, Note, ColumnCount };
    // Whether GO would rename the file (a bool), beside the shown text.
    static constexpr int RenamedRole = Qt::UserRole;

    // destination: where the files go (stored form), the same for all of them.
    PreviewModel(std::vector<engine::PlannedFile> files, const std::string& destination, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<engine::PlannedFile> files_;
    std::string destination_;
    QString shownDestination_;
};

}  // namespace ui
