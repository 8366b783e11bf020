#include "ui/PreviewModel.h"

#include "ui/NameListModel.h"
#include "ui/SortOrder.h"

#include <QColor>
#include <QStringList>

#include <numeric>

#include <utility>

namespace ui {

QVariant noteBackground(const engine::PlannedFile& f) {
    if (f.note.empty()) return {};
    return f.renamed ? QColor(255, 244, 204) : QColor(255, 218, 214);
}

PreviewModel::PreviewModel(std::vector<engine::PlannedFile> files, const std::string& destination, QObject* parent)
    : QAbstractTableModel(parent),
      files_(std::move(files)),
      destination_(destination),
      shownDestination_(decodedName(destination)) {
    order_.resize(files_.size());
    std::iota(order_.begin(), order_.end(), 0);
    rows_ = order_;
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const engine::PlannedFile& f = shown(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return text(f, index.column());
    case Qt::ToolTipRole:
        // The whole text, where a column is too narrow for it.
        switch (index.column()) {
        case File: return decodedName(f.directory + f.name);
        case NewName: return decodedName(destination_ + f.newName);
        case Destination: return shownDestination_;
        case Tags: return QString::fromStdString(f.tags);
        case Note: return decodedName(f.note);
        }
        return {};
    case Qt::BackgroundRole:
        return noteBackground(f);
    case Qt::ForegroundRole:
        if (f.note.empty()) return {};
        return QColor(Qt::black);
    case RenamedRole:
        return f.renamed;
    }
    return {};
}

QString PreviewModel::text(const engine::PlannedFile& f, int column) const {
    switch (column) {
    case File: return decodedName(f.name);
    case NewName: return decodedName(f.newName);
    case Destination: return shownDestination_;
    case Tags: return QString::fromStdString(f.tags);
    case Note: return decodedName(f.note);
    }
    return {};
}

void PreviewModel::sort(int column, Qt::SortOrder order) {
    beginResetModel();
    if (column < 0 || column >= ColumnCount) {
        std::iota(order_.begin(), order_.end(), 0);
    } else {
        std::vector<QString> texts;
        texts.reserve(files_.size());
        for (const engine::PlannedFile& f : files_) texts.push_back(text(f, column));
        order_ = sortedOrder(texts, order);
    }
    filter();
    endResetModel();
}

void PreviewModel::setOnlyNotes(bool only) {
    if (only == onlyNotes_) return;
    beginResetModel();
    onlyNotes_ = only;
    filter();
    endResetModel();
}

void PreviewModel::filter() {
    rows_.clear();
    for (int i : order_)
        if (!onlyNotes_ || !files_[static_cast<std::size_t>(i)].note.empty()) rows_.push_back(i);
}

namespace {

// A cell holding a tab, a line break or a quote goes in quotes, its quotes doubled, as
// spreadsheets read pasted cells; any other goes as it is.
QString cell(const QString& text) {
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString PreviewModel::tabSeparated() const {
    QString out;
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) cells << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    out += cells.join('\t') + '\n';
    for (int row = 0; row < rowCount(); ++row) {
        cells.clear();
        for (int c = 0; c < ColumnCount; ++c) cells << cell(text(shown(row), c));
        out += cells.join('\t') + '\n';
    }
    return out;
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"File", "New name", "Destination", "Tags written", "Note"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

}  // namespace ui
