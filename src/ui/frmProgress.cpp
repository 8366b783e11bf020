#include "ui/frmProgress.h"

#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

frmProgress::frmProgress(const QString& job, QWidget* parent) : QDialog(parent), job_(job) {
    setObjectName("frmProgress");
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setWindowModality(Qt::ApplicationModal);
    lblProgressCount = named(new QLabel(this), "lblProgressCount");
    prgProgress = named(new QProgressBar(this), "prgProgress");
    prgProgress->setTextVisible(false);
    lblProgressFile = named(new QLabel(this), "lblProgressFile");
    // A long name must not widen the box: it is cut in the middle, where names differ least.
    for (QLabel* l : {lblProgressCount, lblProgressFile}) {
        l->setMinimumWidth(twips(6000));
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    cmdCancel = pushButton(this, "cmdCancel", "Cancel", "Stop after the file in hand");
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblProgressCount);
    column->addWidget(prgProgress);
    column->addWidget(lblProgressFile);
    column->addLayout(buttons);
    showProgress(0, 0, QString());
    setFixedSize(sizeHint());
}

void frmProgress::showProgress(int done, int total, const QString& current) {
    done_ = done;
    total_ = total;
    current_ = current;
    const QString what = cancelPressed_ ? QStringLiteral("Stopping after the file in hand") : job_;
    lblProgressCount->setText(QStringLiteral("%1: %2 of %3 files done").arg(what).arg(done).arg(total));
    prgProgress->setRange(0, std::max(total, 1));
    prgProgress->setValue(done);
    lblProgressFile->setText(
        lblProgressFile->fontMetrics().elidedText(current, Qt::ElideMiddle, lblProgressFile->width()));
    lblProgressFile->setToolTip(current);
}

void frmProgress::reject() {
    if (cancelPressed_) return;
    cancelPressed_ = true;
    cmdCancel->setEnabled(false);
    showProgress(done_, total_, current_);
    emit cancelled();
}

}  // namespace ui
