#pragma once
// "Brindlemoxel - Preview": what GO would do with every file, before it does it.
#include "engine/DryRun.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace ui {

class PreviewModel;

class frmPreview : public QDialog {
    Q_OBJECT
public:
    frmPreview(engine::DryRunResult result, QWidget* parent);

    // "n files would be renamed, m not." and the report lines about the run as a whole.
    static QString summary(const engine::DryRunResult& result);

    QLabel* lblPreviewSummary;
    QTreeView* lstPreview;
    QCheckBox* chkOnlyNotes;
    QPushButton* cmdCopy;
    QPushButton* cmdClose;

private:
    PreviewModel* model_;
};

}  // namespace ui
