#include "ui/NameListModel.h"

#include "ui/PreviewModel.h"

#include <QApplication>
#include <QColor>
#include <QMimeData>
#include <QPalette>
#include <QStringList>
#include <QStyle>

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

namespace {

// Rows dragged within lstConvert. The payload names the process and the model, so that rows
// from another window's list are never taken for ours.
const char* const kRowsMime = "application/x-brindlemoxel-list-rows";

QByteArray dragIdentity(const void* model) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
           QByteArray::number(reinterpret_cast<quintptr>(model));
}

}  // namespace

ConversionListModel::ConversionListModel(const engine::ConversionList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list), rows_(list.size()) {}

int ConversionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ConversionListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

const engine::PlannedFile* ConversionListModel::plannedAt(int row) const {
    if (row < 0 || row >= static_cast<int>(plan_.files.size()) || row >= list_.size()) return nullptr;
    const engine::PlannedFile& f = plan_.files[static_cast<std::size_t>(row)];
    const auto& entry = list_.at(row);
    return f.name == entry.name && f.directory == entry.directory() ? &f : nullptr;
}

QVariant ConversionListModel::data(const QModelIndex& index, int role) const {
    // Never past the list's end, even before the views have heard that it shrank.
    if (!index.isValid() || index.row() >= std::min(rows_, list_.size())) return {};
    const auto& entry = list_.at(index.row());
    if (index.column() == File || index.column() == Directory) {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        return decodedName(index.column() == File ? entry.name : entry.directory());
    }
    // A run GO refuses renames none of them: each row says why.
    const bool refused = !plan_.refusal.empty() && plan_.files.empty() && !pending_;
    const engine::PlannedFile* f = plannedAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return f ? decodedName(f->newName) : QVariant();
    case Qt::ToolTipRole:
        if (refused) return decodedName(plan_.refusal);
        if (!f) return {};
        return decodedName(f->note.empty() ? plan_.destination + f->newName : f->note);
    case Qt::DecorationRole:
        // The mark of a file GO would leave as it is.
        if (refused || (f && !f->renamed)) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::BackgroundRole:
        return f ? noteBackground(*f) : QVariant();
    case Qt::ForegroundRole:
        if (pending_) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return f && !f->note.empty() ? QVariant(QColor(Qt::black)) : QVariant();
    case RenamedRole:
        if (refused) return false;
        return f ? QVariant(f->renamed) : QVariant();
    }
    return {};
}

QVariant ConversionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        static const char* const titles[ColumnCount] = {"File", "New name", "Directory"};
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
    }
    // What the run as a whole would be told, where a row has no room for it.
    if (role == Qt::ToolTipRole && section == NewName && !plan_.warnings.empty()) {
        QStringList lines;
        for (const std::string& line : plan_.warnings) lines << decodedName(line);
        return lines.join('\n');
    }
    return {};
}

Qt::ItemFlags ConversionListModel::flags(const QModelIndex& index) const {
    // Drops go between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList ConversionListModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsMime), QStringLiteral("text/uri-list")};
}

QMimeData* ConversionListModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& i : indexes) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray payload = dragIdentity(this);
    for (int row : rows) payload += ' ' + QByteArray::number(row);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsMime), payload);
    return data;
}

Qt::DropActions ConversionListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

std::vector<int> ConversionListModel::draggedRows(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kRowsMime))) return {};
    const QList<QByteArray> words = data->data(QString::fromLatin1(kRowsMime)).split(' ');
    const QList<QByteArray> identity = dragIdentity(this).split(' ');
    if (words.size() < 2 || words[0] != identity[0] || words[1] != identity[1]) return {};
    std::vector<int> rows;
    for (qsizetype i = 2; i < words.size(); ++i) {
        bool ok = false;
        const int row = words[i].toInt(&ok);
        if (!ok || row < 0 || row >= list_.size()) return {};
        rows.push_back(row);
    }
    return rows;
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

void ConversionListModel::entriesReordered(const std::vector<int>& order) {
    if (plan_.files.size() == order.size()) {
        std::vector<engine::PlannedFile> files;
        files.reserve(order.size());
        for (int from : order) files.push_back(std::move(plan_.files[static_cast<std::size_t>(from)]));
        plan_.files = std::move(files);
    }
    entriesReset();
}

engine::DryRunResult ConversionListModel::setPlan(engine::DryRunResult plan) {
    std::swap(plan_, plan);
    pending_ = false;
    if (rows_ > 0) emit dataChanged(index(0, NewName), index(rows_ - 1, NewName));
    emit headerDataChanged(Qt::Horizontal, NewName, NewName);
    return plan;
}

void ConversionListModel::setPlanPending(bool pending) {
    if (pending == pending_) return;
    pending_ = pending;
    if (rows_ > 0) emit dataChanged(index(0, NewName), index(rows_ - 1, NewName), {Qt::ForegroundRole});
}

}  // namespace ui
