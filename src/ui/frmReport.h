#pragma once
// The report after a run or an undo: every line of it, however many, in a text that scrolls,
// can be selected, and goes to the clipboard whole with "Copy".
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace ui {

class frmReport : public QDialog {
    Q_OBJECT
public:
    frmReport(const QString& text, QWidget* parent);

    QPlainTextEdit* txtReport;
    QPushButton* cmdCopy;
    QPushButton* cmdOK;
};

}  // namespace ui
