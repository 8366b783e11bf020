#include "ui/DirectoryBrowser.h"

#include "platform/Directory.h"
#include "ui/NameListModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>

#include <vector>

namespace ui {
namespace {

constexpr int kPathRole = Qt::UserRole + 1;

std::string joined(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

}  // namespace

DirectoryBrowser::DirectoryBrowser(QWidget* parent) : QTreeView(parent), model_(new QStandardItemModel(this)) {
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
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeView::doubleClicked, this, &DirectoryBrowser::openEntry);
}

std::string DirectoryBrowser::normalPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return {};
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

platform::Error DirectoryBrowser::setPath(const std::string& path) {
    const std::string normal = normalPath(path);
    if (normal.empty()) return platform::makeError(platform::ErrPathNotFound, path);
    return fill(normal);
}

void DirectoryBrowser::refresh() { fill(path_); }

platform::Error DirectoryBrowser::fill(const std::string& path) {
    std::vector<std::string> subdirectories;
    if (auto error = platform::listSubdirectories(path, subdirectories)) return error;
    path_ = path;

    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    model_->clear();
    QStandardItem* parent = model_->invisibleRootItem();
    std::string sofar;
    auto addLevel = [&](const std::string& text, const std::string& full) {
        auto* item = new QStandardItem(open, decodedName(text));
        item->setData(QByteArray::fromStdString(full), kPathRole);
        parent->appendRow(item);
        parent = item;
    };
    addLevel("/", "/");
    std::size_t start = 1;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        sofar += "/" + part;
        addLevel(part, sofar);
        start = end + 1;
    }
    QStandardItem* current = parent;
    QList<QStandardItem*> children;
    children.reserve(static_cast<qsizetype>(subdirectories.size()));
    for (const auto& name : subdirectories) {
        auto* item = new QStandardItem(closed, decodedName(name));
        item->setData(QByteArray::fromStdString(joined(path, name)), kPathRole);
        children.append(item);
    }
    current->appendRows(children);
    expandAll();
    const QModelIndex currentIndex = model_->indexFromItem(current);
    setCurrentIndex(currentIndex);
    scrollTo(currentIndex);
    return {};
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
