#include "ui/PartTab.h"

#include "ui/Controls.h"
#include "ui/KeyFilters.h"
#include "ui/SpinScrollBar.h"
#include "ui/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace ui {

PartTab::PartTab(int i, QWidget* parent) : QWidget(parent), index(i) {
    setObjectName(QStringLiteral("tabPart_%1").arg(i));
    chkUse = named(new QCheckBox(QStringLiteral("Use"), this), "chkUse", i);
    chkUse->setToolTip(QStringLiteral("Use this part"));

    optText = named(new QRadioButton(QStringLiteral("Text"), this), "optText", i);
    txtText = named(new QLineEdit(this), "txtText", i);

    optNumbers = named(new QRadioButton(QStringLiteral("Numbers"), this), "optNumbers", i);
    fraNumbers = named(new QGroupBox(this), "fraNumbers", i);
    lblStartCaption = named(new QLabel(QStringLiteral("Start"), fraNumbers), "lblStartCaption", i);
    txtStart = named(new QLineEdit(fraNumbers), "txtStart", i);
    txtStart->setToolTip(QStringLiteral("Start value"));
    lblIncrCaption = named(new QLabel(QStringLiteral("Step"), fraNumbers), "lblIncrCaption", i);
    lblIncr = named(new QLabel(QStringLiteral("1"), fraNumbers), "lblIncr", i);
    scrCount = named(new SpinScrollBar(1, 32767, fraNumbers), "scrCount", i);
    optAscending = named(new QRadioButton(QStringLiteral("Ascending"), fraNumbers), "optAscending", i);
    optDescending = named(new QRadioButton(QStringLiteral("Descending"), fraNumbers), "optDescending", i);

    optID3 = named(new QRadioButton(QStringLiteral("ID3 Info"), this), "optID3", i);
    fraID3 = named(new QGroupBox(this), "fraID3", i);
    optID3Title = named(new QRadioButton(QStringLiteral("Title"), fraID3), "optID3Title", i);
    optID3Artist = named(new QRadioButton(QStringLiteral("Artist"), fraID3), "optID3Artist", i);
    optID3Album = named(new QRadioButton(QStringLiteral("Album"), fraID3), "optID3Album", i);
    optID3Comment = named(new QRadioButton(QStringLiteral("Comment"), fraID3), "optID3Comment", i);
    optID3Genre = named(new QRadioButton(QStringLiteral("Genre"), fraID3), "optID3Genre", i);
    optID3Track = named(new QRadioButton(QStringLiteral("Track"), fraID3), "optID3Track", i);
    optID3Year = named(new QRadioButton(QStringLiteral("Year"), fraID3), "optID3Year", i);

    optOld = named(new QRadioButton(QStringLiteral("Old File name"), this), "optOld", i);

    sourceGroup = new QButtonGroup(this);
    for (QRadioButton* b : {optText, optNumbers, optID3, optOld}) sourceGroup->addButton(b);
    orderGroup = new QButtonGroup(this);
    for (QRadioButton* b : {optAscending, optDescending}) orderGroup->addButton(b);
    tagFieldGroup = new QButtonGroup(this);
    for (QRadioButton* b : tagFields()) tagFieldGroup->addButton(b);

    optText->setChecked(true);
    optAscending->setChecked(true);
    optID3Title->setChecked(true);

    installKeyFilter(txtText, KeyFilter::FileName);
    installKeyFilter(txtStart, KeyFilter::Digits);

    // Left to right: Text, Numbers with its box, ID3 Info with its box, Old File name.
    placeCaption(chkUse, 240, 120, 1215, 255);
    placeCaption(optText, 240, 600, 1335, 255);
    place(txtText, 240, 960, 2175, 285);

    placeCaption(optNumbers, 2640, 600, 1335, 255);
    place(fraNumbers, 2640, 960, 2055, 2415);
    placeCaption(lblStartCaption, 120, 240, 615, 255);
    place(txtStart, 120, 525, 1095, 285);
    placeCaption(lblIncrCaption, 120, 915, 615, 255);
    placeCaption(lblIncr, 120, 1200, 615, 255);
    place(scrCount, 780, 915, 255, 615);
    placeCaption(optAscending, 120, 1620, 1575, 255);
    placeCaption(optDescending, 120, 1980, 1575, 255);

    placeCaption(optID3, 4920, 600, 1335, 255);
    place(fraID3, 4920, 960, 1815, 2055);
    int top = 240;
    for (QRadioButton* b : tagFields()) {
        placeCaption(b, 120, top, 1575, 255);
        top += 360;
    }

    placeCaption(optOld, 6960, 600, 1935, 255);
    // The step label must hold the largest step, "32767", in full.
    reserveWidthFor(lblIncr, QStringLiteral("32767"));
    follow(lblIncr, scrCount, 0);

    // Columns move right when the captions before them need more room with this platform's fonts.
    growToChildren(fraNumbers);
    growToChildren(fraID3);
    moveRight({optNumbers, fraNumbers}, overhang({optText, txtText}, 2640));
    moveRight({optID3, fraID3}, overhang({optNumbers, fraNumbers}, 4920));
    moveRight({optOld}, overhang({optID3, fraID3}, 6960));

    // A part starts not in use: only "Use" can be clicked.
    enable({optText, txtText, optNumbers, txtStart, scrCount, optAscending, optDescending, optOld, optID3}, false);
    for (QRadioButton* b : tagFields()) b->setEnabled(false);
}

}  // namespace ui
