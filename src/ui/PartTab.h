#pragma once
// One of the five name-part tabs of tabOptions. The controls are public: the rules that switch
// them live in NewFileNamePage because every rule looks at all five parts.
#include <QWidget>

#include <array>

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
    QRadioButton* optID3Track;
    QRadioButton* optID3Year;
    QRadioButton* optOld;

    // The field choices of "ID3 Info", top to bottom.
    std::array<QRadioButton*, 7> tagFields() const {
        return {optID3Title, optID3Artist, optID3Album, optID3Comment, optID3Genre, optID3Track, optID3Year};
    }

    QButtonGroup* sourceGroup;
    QButtonGroup* orderGroup;
    QButtonGroup* tagFieldGroup;
};

}  // namespace ui
