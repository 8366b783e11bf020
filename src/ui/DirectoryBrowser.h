#pragma once
// The directory browser: the current directory's ancestors from the root down, the current
// directory, and its subdirectories one level in. A double-click or Enter opens an entry.
// It follows the disk: folders other programs make or remove appear and go, and the directory
// in use is the one highlighted.
#include "platform/Error.h"

#include <QTreeView>

#include <string>
#include <vector>

class QFileSystemWatcher;
class QStandardItemModel;
class QTimer;

namespace ui {

class DirectoryBrowser : public QTreeView {
    Q_OBJECT
public:
    explicit DirectoryBrowser(QWidget* parent = nullptr);

    // Absolute, in platform::normalPath's form: "/music", "C:\music", a root "/" or "C:\".
    const std::string& path() const { return path_; }
    // Shows the directory; a directory that cannot be read is refused and nothing changes.
    platform::Error setPath(const std::string& path);
    // Reads the subdirectories again (a new one was made); the path stays.
    void refresh();

signals:
    // The user opened an entry: the owner decides whether to move there.
    void openRequested(const QByteArray& path);
    // The directory in use is gone from the disk; the tree still shows it.
    void vanished(const QByteArray& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openEntry(const QModelIndex& index);
    platform::Error fill(const std::string& path);
    void showListing(const std::string& path, std::vector<std::string> subdirectories);
    void watch();
    void followDisk();

    QStandardItemModel* model_;
    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    std::string path_;
    std::vector<std::string> shown_;  // the subdirectories listed under it
};

}  // namespace ui
