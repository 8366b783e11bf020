#pragma once
// One of the five name-part tabs of tabOptions. The controls are public: the rules that switch
// them live in NewFileNamePage because every rule looks at all five parts.
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {

class SpinScrollBar;

class PartTab : public QWidget {
    Q_OBJECT
public:
    PartTab(int index, QWidget* parent = nullptr);

    const int index;
    QCheckBox* chkUse;
    QRadioButton* optText;
    QLineEdit* txtText;
    QRadioButton* optNumbers;
    QGroupBox* fraNumbers;
    QLabel* lblStartCaption;
    QLineEdit* txtStart;
    QLabel* lblIncrCaption;
    QLabel* lblIncr;
    SpinScrollBar* scrCount;
    QRadioButton* optAscending;
    QRadioButton* optDescending;
    QRadioButton* optID3;
    QGroupBox* fraID3;
    QRadioButton* optID3Title;
    QRadioButton* optID3Artist;
    QRadioButton* optID3Album;
    QRadioButton* optID3Comment;
    QRadioButton* optID3Genre;
    QRadioButton* optOld;

    QButtonGroup* sourceGroup;
    QButtonGroup* orderGroup;
    QButtonGroup* tagFieldGroup;
};

}  // namespace ui
