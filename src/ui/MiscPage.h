#pragma once
// The "Misc." tab: tag separator, find and replace, what to do with a taken name, attributes.
#include "engine/RenameOptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {

class MiscPage : public QWidget {
    Q_OBJECT
public:
    explicit MiscPage(QWidget* parent = nullptr);

    // Start-up: the endings offered for a taken name, ".old" selected.
    void FillExtensionList();
    void readOptions(engine::RenameOptions& options) const;

    QLabel* lblID3Separator;
    QLineEdit* txtID3Separator;
    QCheckBox* chkReplace;
    QLineEdit* txtReplaceSource;
    QLabel* lblReplaceWith;
    QLineEdit* txtReplaceWith;
    QLabel* lblReplaceIn;
    QGroupBox* fraExisting;
    QRadioButton* optExistingLeave;
    QRadioButton* optExistingKill;
    QRadioButton* optExistingRename;
    QComboBox* cboExt;
    QGroupBox* fraAtrib;
    QRadioButton* optAtribKeep;
    QRadioButton* optAtribChange;
    QCheckBox* chkAtribReadOnly;
    QCheckBox* chkAtribArchive;
    QCheckBox* chkAtribHidden;
    QCheckBox* chkAtribSystem;
};

}  // namespace ui
