#include "ui/PreviewModel.h"

#include "ui/NameListModel.h"

#include <QColor>

#include <utility>

namespace ui {

PreviewModel::PreviewModel(std::vector<engine::PlannedFile> files, const std::string& destination, QObject* parent)
    : QAbstractTableModel(parent),
      files_(std::move(files)),
      destination_(destination),
      shownDestination_(decodedName(destination)) {}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const engine::PlannedFile& f = files_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case File: return decodedName(f.name);
        case NewName: return decodedName(f.newName);
        case Destination: return shownDestination_;
        case Note: return decodedName(f.note);
        }
        return {};
    case Qt::ToolTipRole:
        // The whole text, where a column is too narrow for it.
        switch (index.column()) {
        case File: return decodedName(f.directory + f.name);
        case NewName: return decodedName(destination_ + f.newName);
        case Destination: return shownDestination_;
        case Note: return decodedName(f.note);
        }
        return {};
    case Qt::BackgroundRole:
        // A file GO would leave as it is stands out more than one it renames with a remark.
        if (f.note.empty()) return {};
        return f.renamed ? QColor(255, 244, 204) : QColor(255, 218, 214);
    case Qt::ForegroundRole:
        if (f.note.empty()) return {};
        return QColor(Qt::black);
    case RenamedRole:
        return f.renamed;
    }
    return {};
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"File", "New name", "Destination", "Note"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

}  // namespace ui
