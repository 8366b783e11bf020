#pragma once
// The progress of a long GO or Undo last: files done of the total, the file in hand, Cancel.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class frmProgress : public QDialog {
    Q_OBJECT
public:
    // job: what is being done, the first words of the count line ("Renaming").
    frmProgress(const QString& job, QWidget* parent);

    void showProgress(int done, int total, const QString& current);
    bool cancelPressed() const { return cancelPressed_; }

    QLabel* lblProgressCount;
    QProgressBar* prgProgress;
    QLabel* lblProgressFile;
    QPushButton* cmdCancel;

signals:
    // Cancel, Escape or the frame's close button, once.
    void cancelled();

protected:
    // Escape and the frame's close button mean Cancel, never "go away while the job runs".
    void reject() override;

private:
    QString job_;
    bool cancelPressed_ = false;
    int done_ = 0;
    int total_ = 0;
    QString current_;
};

}  // namespace ui
