#pragma once
// The "Mp3 options" tab: whether a run rewrites the ID3v1 tags, which fields, and the new values;
// which tag the name parts read.
#include "engine/RenameOptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {

class SpinScrollBar;

class Mp3OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit Mp3OptionsPage(QWidget* parent = nullptr);

    // Start-up: the genre names in list order, the first one selected.
    void FillGenreList();
    // Writes the values of this page's controls into options.
    void readOptions(engine::RenameOptions& options) const;
    // Enables the inputs that the current choices call for, after values were set from outside
    // (a check box set under "Keep As Is" would otherwise have enabled its field).
    void applyEnableRules();

    QGroupBox* fraID3;
    QRadioButton* optID3Keep;
    QRadioButton* optID3Change;
    QCheckBox* chkID3ChangeArtist;
    QLineEdit* txtID3NewArtist;
    QCheckBox* chkID3ChangeAlbum;
    QLineEdit* txtID3NewAlbum;
    QCheckBox* chkID3ChangeComment;
    QLineEdit* txtID3NewComment;
    QCheckBox* chkID3ChangeYear;
    QLineEdit* txtID3NewYear;
    QCheckBox* chkID3ChangeGenre;
    QComboBox* cboID3NewGenre;
    QCheckBox* chkID3ChangeTitle;
    QGroupBox* frmID3Title;
    QRadioButton* optID3Text;
    QLineEdit* txtID3NewTitle;
    QRadioButton* optID3Num;
    QLabel* lblID3NumStart;
    QLineEdit* txtID3NumStart;
    QLabel* lblID3NumStepCaption;
    QLabel* ldlID3NumStep;
    SpinScrollBar* scrID3Num;
    QGroupBox* fraID3NumOrder;
    QRadioButton* optID3NumAsc;
    QRadioButton* optID3NumDesc;
    // Which tag name parts read, and whether tag text is made fit for file names.
    QGroupBox* fraID3Read;
    QRadioButton* optID3ReadV1;
    QRadioButton* optID3ReadV2;
    QCheckBox* chkID3SafeNames;
    // Which tags "Change ID3" writes.
    QGroupBox* fraID3Write;
    QRadioButton* optID3WriteV1;
    QRadioButton* optID3WriteV2;

private:
    void optID3Keep_Click();
    void optID3Change_Click();
    void titleGroupRule();
    void optID3Text_Click();
    void optID3Num_Click();
};

}  // namespace ui
