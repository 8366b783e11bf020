#include "ui/ConversionListView.h"

#include "ui/NameListModel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace ui {

ConversionListView::ConversionListView(ConversionListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model) {
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One row height for all: the view never measures 32,767 rows.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    hideColumn(ConversionListModel::Directory);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // The new name takes what the file leaves: no sideways scrolling at the narrow default.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(ConversionListModel::NewName, QHeaderView::Stretch);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void ConversionListView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
        emit deleteRequested();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit moveRequested(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    QTreeView::keyPressEvent(event);
}

std::vector<std::string> ConversionListView::localPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // A name that is not UTF-8 comes percent-encoded byte by byte: its bytes are the name.
        // Otherwise Qt's reading of the URL is the system's path (drive letters included).
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const QString shown = url.toLocalFile();
        if (QString::fromUtf8(bytes).toUtf8() == bytes) paths.push_back(QDir::toNativeSeparators(shown).toStdString());
        else paths.push_back(bytes.toStdString());
    }
    return paths;
}

int ConversionListView::dropRow(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return model_->rowCount();
    return at.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
}

bool ConversionListView::answerDrag(QDragMoveEvent* event) const {
    if (!model_->draggedRows(event->mimeData()).empty()) return true;
    if (!localPaths(event->mimeData()).empty()) {
        // Only ever a copy: a file manager told "moved" would take the files away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return false;
}

void ConversionListView::dragEnterEvent(QDragEnterEvent* event) {
    if (answerDrag(event)) QTreeView::dragEnterEvent(event);
}

void ConversionListView::dragMoveEvent(QDragMoveEvent* event) {
    if (answerDrag(event)) QTreeView::dragMoveEvent(event);
}

void ConversionListView::dropEvent(QDropEvent* event) {
    const std::vector<int> rows = model_->draggedRows(event->mimeData());
    if (!rows.empty()) {
        const int before = dropRow(event->position().toPoint());
        // Moved here, not by the view: nothing is taken out of the list afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        setState(NoState);
        viewport()->update();
        emit rowsDropped(rows, before);
        return;
    }
    const std::vector<std::string> paths = localPaths(event->mimeData());
    if (paths.empty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit filesDropped(paths);
}

}  // namespace ui
