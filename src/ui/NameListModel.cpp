#include "ui/NameListModel.h"

#include <algorithm>

namespace ui {

// Our names are UTF-8 on Windows and the file system's bytes elsewhere, where UTF-8 is the
// norm: one decoding serves both. Not QFile::decodeName, which reads the ANSI code page on
// Windows.
QString decodedName(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int NameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant NameListModel::data(const QModelIndex& index, int role) const {
    // The tooltip is the whole name: long names that look alike can be told apart.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return decodedName(names_[static_cast<std::size_t>(index.row())]);
}

void NameListModel::setNames(std::vector<std::string> names) {
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

void NameListModel::append(const std::vector<std::string>& names) {
    if (names.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
    names_.insert(names_.end(), names.begin(), names.end());
    endInsertRows();
}

void NameListModel::removeRowsAt(const std::vector<int>& ascendingRows) {
    if (ascendingRows.empty()) return;
    beginResetModel();
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (next < ascendingRows.size() && static_cast<std::size_t>(ascendingRows[next]) == i) {
            ++next;
            continue;
        }
        if (kept != i) names_[kept] = std::move(names_[i]);
        ++kept;
    }
    names_.resize(kept);
    endResetModel();
}

ConversionListModel::ConversionListModel(const engine::ConversionList& list, Field field, QObject* parent)
    : QAbstractListModel(parent), list_(list), field_(field), rows_(list.size()) {}

int ConversionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ConversionListModel::data(const QModelIndex& index, int role) const {
    // Never past the list's end, even before the views have heard that it shrank.
    if (!index.isValid() || index.row() >= std::min(rows_, list_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const auto& entry = list_.at(index.row());
    return decodedName(field_ == Field::Name ? entry.name : entry.directory);
}

void ConversionListModel::entriesAppended() {
    if (list_.size() < rows_) {
        entriesReset();
        return;
    }
    if (list_.size() == rows_) return;
    beginInsertRows({}, rows_, list_.size() - 1);
    rows_ = list_.size();
    endInsertRows();
}

void ConversionListModel::entriesReset() {
    beginResetModel();
    rows_ = list_.size();
    endResetModel();
}

}  // namespace ui
