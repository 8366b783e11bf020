#pragma once
// The directory browser: the current directory's ancestors from the root down, the current
// directory, and its subdirectories one level in. A double-click or Enter opens an entry.
#include "platform/Error.h"

#include <QTreeView>

#include <string>

class QStandardItemModel;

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openEntry(const QModelIndex& index);
    platform::Error fill(const std::string& path);

    QStandardItemModel* model_;
    std::string path_;
};

}  // namespace ui
