#include "ui/DirectoryBrowser.h"

#include "platform/Directory.h"
#include "platform/Paths.h"
#include "ui/NameListModel.h"

#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>

#include <vector>

namespace ui {
namespace {

constexpr int kPathRole = Qt::UserRole + 1;

}  // namespace

DirectoryBrowser::DirectoryBrowser(QWidget* parent)
    : QTreeView(parent),
      model_(new QStandardItemModel(this)),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this)) {
    setModel(model_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(10);
    // Every level is always open: no expand arrows, only the indentation shows the depth.
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; border-image: none; }"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The highlight marks the directory in use, not where a click or an arrow key went: the
    // keyboard's place is the focus frame, and only opening an entry moves the highlight.
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QTreeView::doubleClicked, this, &DirectoryBrowser::openEntry);
    // A copy of many files changes a directory many times: one look a little after the first
    // change, not one per change. The look is not put off by further changes, which a busy
    // directory above this one would do for ever.
    settle_->setSingleShot(true);
    settle_->setInterval(100);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_->isActive()) settle_->start();
    });
    connect(settle_, &QTimer::timeout, this, &DirectoryBrowser::followDisk);
}

platform::Error DirectoryBrowser::setPath(const std::string& path) {
    const std::string normal = platform::normalPath(path);
    if (normal.empty()) return platform::makeError(platform::ErrPathNotFound, path);
    return fill(normal);
}

void DirectoryBrowser::refresh() { fill(path_); }

void DirectoryBrowser::followDisk() {
    if (path_.empty()) return;
    std::vector<std::string> subdirectories;
    if (platform::listSubdirectories(path_, subdirectories)) {
        emit vanished(QByteArray::fromStdString(path_));
        return;
    }
    // Busy directories above this one change often: only a change of what is shown counts,
    // and the keyboard's place stays where it was.
    if (subdirectories == shown_) return;
    const QByteArray place = currentIndex().data(kPathRole).toByteArray();
    showListing(path_, std::move(subdirectories));
    const auto found = model_->match(model_->index(0, 0), kPathRole, place, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) setCurrentIndex(found.first());
}

// The directory in use for its subdirectories, and every directory above it, so that a
// renamed or removed ancestor is seen too.
void DirectoryBrowser::watch() {
    if (const QStringList watched = watcher_->directories(); !watched.isEmpty()) watcher_->removePaths(watched);
    QStringList paths;
    for (const platform::PathLevel& level : platform::pathLevels(path_))
        paths << decodedName(level.path);  // our paths are UTF-8 on Windows, not ANSI
    watcher_->addPaths(paths);
}

platform::Error DirectoryBrowser::fill(const std::string& path) {
    std::vector<std::string> subdirectories;
    if (auto error = platform::listSubdirectories(path, subdirectories)) return error;
    showListing(path, std::move(subdirectories));
    return {};
}

void DirectoryBrowser::showListing(const std::string& path, std::vector<std::string> subdirectories) {
    path_ = path;

    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    model_->clear();
    QStandardItem* parent = model_->invisibleRootItem();
    for (const platform::PathLevel& level : platform::pathLevels(path)) {
        auto* item = new QStandardItem(open, decodedName(level.name));
        item->setToolTip(item->text());
        item->setData(QByteArray::fromStdString(level.path), kPathRole);
        parent->appendRow(item);
        parent = item;
    }
    QStandardItem* current = parent;
    current->setData(palette().brush(QPalette::Highlight), Qt::BackgroundRole);
    current->setData(palette().brush(QPalette::HighlightedText), Qt::ForegroundRole);
    QList<QStandardItem*> children;
    children.reserve(static_cast<qsizetype>(subdirectories.size()));
    for (const auto& name : subdirectories) {
        auto* item = new QStandardItem(closed, decodedName(name));
        item->setToolTip(item->text());
        item->setData(QByteArray::fromStdString(platform::joinPath(path, name)), kPathRole);
        children.append(item);
    }
    current->appendRows(children);
    shown_ = std::move(subdirectories);
    expandAll();
    const QModelIndex currentIndex = model_->indexFromItem(current);
    setCurrentIndex(currentIndex);
    scrollTo(currentIndex);
    watch();
}

void DirectoryBrowser::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openEntry(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void DirectoryBrowser::openEntry(const QModelIndex& index) {
    if (!index.isValid()) return;
    emit openRequested(index.data(kPathRole).toByteArray());
}

}  // namespace ui
