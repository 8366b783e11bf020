#include "ui/frmPreview.h"

#include "ui/Accessibility.h"
#include "ui/Controls.h"
#include "ui/NameListModel.h"
#include "ui/PreviewModel.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace ui {

namespace {

QString files(int n) { return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n); }

}  // namespace

QString frmPreview::summary(const engine::DryRunResult& result) {
    const int total = static_cast<int>(result.files.size());
    QString text = QStringLiteral("%1 would be renamed, %2 not.").arg(files(result.renamed)).arg(total - result.renamed);
    for (const std::string& line : result.warnings) text += "\n" + decodedName(line);
    return text;
}

frmPreview::frmPreview(engine::DryRunResult result, QWidget* parent) : QDialog(parent) {
    setObjectName("frmPreview");
    setWindowTitle(QStringLiteral("Brindlemoxel - Preview"));
    setWindowModality(Qt::ApplicationModal);
    lblPreviewSummary = named(new QLabel(summary(result), this), "lblPreviewSummary");
    lblPreviewSummary->setWordWrap(true);
    model_ = new PreviewModel(std::move(result.files), result.destination, this);
    lstPreview = named(new QTreeView(this), "lstPreview");
    lstPreview->setRootIsDecorated(false);
    lstPreview->setItemsExpandable(false);
    // One row height for all rows: the view never measures 32,767 of them.
    lstPreview->setUniformRowHeights(true);
    lstPreview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstPreview->setModel(model_);
    QHeaderView* header = lstPreview->header();
    header->setStretchLastSection(true);
    // It opens in the list's order, the order GO goes in; a header click sorts.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    lstPreview->setSortingEnabled(true);
    header->resizeSection(PreviewModel::File, twips(3000));
    header->resizeSection(PreviewModel::NewName, twips(3600));
    header->resizeSection(PreviewModel::Destination, twips(3000));
    header->resizeSection(PreviewModel::Tags, twips(1500));
    chkOnlyNotes = named(new QCheckBox(QStringLiteral("Only files with a &note"), this), "chkOnlyNotes");
    chkOnlyNotes->setToolTip(QStringLiteral("Show only the files GO would refuse or do something more with"));
    connect(chkOnlyNotes, &QCheckBox::toggled, model_, &PreviewModel::setOnlyNotes);
    cmdCopy = pushButton(this, "cmdCopy", "&Copy", "Copy the rows shown, tab-separated, for a spreadsheet");
    connect(cmdCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(model_->tabSeparated()); });
    cmdClose = pushButton(this, "cmdClose", "Close", "Close the preview");
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkOnlyNotes);
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblPreviewSummary);
    column->addWidget(lstPreview, 1);
    column->addLayout(buttons);
    placeOver(this, QSize(twips(15000), twips(7200)), parent);
    describeControls(this);
}

}  // namespace ui
