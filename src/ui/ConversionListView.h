#pragma once
// lstConvert: the files to convert beside the names GO would give them. Its keys and drops are
// the page's commands: Delete removes, Ctrl+Up and Ctrl+Down move, files dropped from a file
// manager are added, rows dragged within the list go where they are dropped.
#include <QStringList>
#include <QTreeView>

#include <string>
#include <vector>

namespace ui {

class ConversionListModel;

class ConversionListView : public QTreeView {
    Q_OBJECT
public:
    ConversionListView(ConversionListModel* model, QWidget* parent);

signals:
    void deleteRequested();
    void moveRequested(int step);  // -1 up, +1 down
    // Local files and folders, as paths the platform reads.
    void filesDropped(const std::vector<std::string>& paths);
    // The rows go before the row `before` (the row count: to the end).
    void rowsDropped(const std::vector<int>& rows, int before);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What a drop from outside would add; empty when it holds no local file.
    static std::vector<std::string> localPaths(const QMimeData* data);
    // True for rows of this list, whose place the view itself shows; files from outside are
    // answered here.
    bool answerDrag(QDragMoveEvent* event) const;
    // The row a drop at that point goes before.
    int dropRow(const QPoint& at) const;

    ConversionListModel* model_;
};

}  // namespace ui
