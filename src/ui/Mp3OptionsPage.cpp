#include "ui/Mp3OptionsPage.h"

#include "id3/modGenreList.h"
#include "ui/Controls.h"
#include "ui/KeyFilters.h"
#include "ui/SpinScrollBar.h"
#include "ui/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>


namespace ui {

namespace {

QLineEdit* field(QWidget* parent, const char* name, int maxLength) {
    auto* f = named(new QLineEdit(parent), name);
    if (maxLength > 0) f->setMaxLength(maxLength);
    return f;
}

}  // namespace

Mp3OptionsPage::Mp3OptionsPage(QWidget* parent) : QWidget(parent) {
    // Positions are in twips inside the caption-less frame, as the tab was drawn.
    fraID3 = named(new QGroupBox(this), "fraID3");
    QWidget* f = fraID3;

    optID3Keep = named(new QRadioButton(QStringLiteral("Keep As Is / File is not MP3"), f), "optID3Keep");
    optID3Change = named(new QRadioButton(QStringLiteral("Change ID3"), f), "optID3Change");
    chkID3ChangeArtist = named(new QCheckBox(QStringLiteral("Change \"Artist\" "), f), "chkID3ChangeArtist");
    txtID3NewArtist = field(f, "txtID3NewArtist", 30);
    chkID3ChangeAlbum = named(new QCheckBox(QStringLiteral("Change \"Album\""), f), "chkID3ChangeAlbum");
    txtID3NewAlbum = field(f, "txtID3NewAlbum", 30);
    chkID3ChangeComment = named(new QCheckBox(QStringLiteral("Change \"Comment\""), f), "chkID3ChangeComment");
    txtID3NewComment = field(f, "txtID3NewComment", 30);
    chkID3ChangeYear = named(new QCheckBox(QStringLiteral("Change \"Year\""), f), "chkID3ChangeYear");
    txtID3NewYear = field(f, "txtID3NewYear", 4);
    chkID3ChangeGenre = named(new QCheckBox(QStringLiteral("Change \"Genre\""), f), "chkID3ChangeGenre");
    cboID3NewGenre = named(new QComboBox(f), "cboID3NewGenre");
    cboID3NewGenre->setEditable(false);
    chkID3ChangeTitle = named(new QCheckBox(QStringLiteral("Change \"Title\""), f), "chkID3ChangeTitle");

    frmID3Title = named(new QGroupBox(f), "frmID3Title");
    QWidget* t = frmID3Title;
    optID3Text = named(new QRadioButton(QStringLiteral("Text"), t), "optID3Text");
    txtID3NewTitle = field(t, "txtID3NewTitle", 30);
    optID3Num = named(new QRadioButton(QStringLiteral("Numbers"), t), "optID3Num");
    lblID3NumStart = named(new QLabel(QStringLiteral("Start"), t), "lblID3NumStart");
    txtID3NumStart = field(t, "txtID3NumStart", 0);
    txtID3NumStart->setToolTip(QStringLiteral("Start value"));
    lblID3NumStepCaption = named(new QLabel(QStringLiteral("Step"), t), "lblID3NumStepCaption");
    ldlID3NumStep = named(new QLabel(QStringLiteral("1"), t), "ldlID3NumStep");
    scrID3Num = named(new SpinScrollBar(1, 32767, t), "scrID3Num");
    fraID3NumOrder = named(new QGroupBox(t), "fraID3NumOrder");
    optID3NumAsc = named(new QRadioButton(QStringLiteral("Ascending"), fraID3NumOrder), "optID3NumAsc");
    optID3NumDesc = named(new QRadioButton(QStringLiteral("Descending"), fraID3NumOrder), "optID3NumDesc");

    auto* keepGroup = new QButtonGroup(this);
    keepGroup->addButton(optID3Keep);
    keepGroup->addButton(optID3Change);
    auto* titleGroup = new QButtonGroup(this);
    titleGroup->addButton(optID3Text);
    titleGroup->addButton(optID3Num);
    auto* orderGroup = new QButtonGroup(this);
    orderGroup->addButton(optID3NumAsc);
    orderGroup->addButton(optID3NumDesc);
    optID3Keep->setChecked(true);
    optID3Text->setChecked(true);
    optID3NumAsc->setChecked(true);

    installKeyFilter(txtID3NewYear, KeyFilter::Digits);
    installKeyFilter(txtID3NumStart, KeyFilter::Digits);

    placeCaption(optID3Keep, 240, 240, 2655, 255);
    placeCaption(optID3Change, 240, 600, 1215, 255);
    placeCaption(chkID3ChangeArtist, 240, 1080, 1815, 255);
    place(txtID3NewArtist, 2040, 1080, 1815, 285);
    placeCaption(chkID3ChangeAlbum, 240, 1440, 1815, 255);
    place(txtID3NewAlbum, 2040, 1440, 1815, 285);
    placeCaption(chkID3ChangeComment, 240, 1800, 1815, 255);
    place(txtID3NewComment, 2040, 1800, 1815, 285);
    placeCaption(chkID3ChangeYear, 240, 2160, 1815, 255);
    place(txtID3NewYear, 2040, 2160, 495, 285);
    placeCaption(chkID3ChangeGenre, 240, 2520, 1815, 255);
    place(cboID3NewGenre, 2040, 2520, 1815, 315);
    placeCaption(chkID3ChangeTitle, 240, 2880, 1695, 255);
    place(frmID3Title, 2040, 2760, 3615, 1815);
    placeCaption(optID3Text, 120, 240, 735, 255);
    place(txtID3NewTitle, 1200, 240, 2295, 285);
    placeCaption(optID3Num, 120, 600, 975, 195);
    placeCaption(lblID3NumStart, 1200, 600, 615, 255);
    place(txtID3NumStart, 1200, 840, 615, 285);
    placeCaption(lblID3NumStepCaption, 1200, 1200, 495, 255);
    placeCaption(ldlID3NumStep, 1200, 1440, 375, 255);
    // As tall as the caption and the step together: both arrows must show.
    place(scrID3Num, 1560, 1200, 255, 495);
    place(fraID3NumOrder, 1920, 720, 1575, 975);
    placeCaption(optID3NumAsc, 120, 240, 1335, 195);
    placeCaption(optID3NumDesc, 120, 600, 1335, 255);
    placeOnTab(fraID3, 120, 360, 5895, 4815);

    // The step label must hold the largest step, "32767", in full.
    reserveWidthFor(ldlID3NumStep, QStringLiteral("32767"));
    follow(ldlID3NumStep, scrID3Num, 0);
    follow(lblID3NumStepCaption, scrID3Num, 0);
    follow(scrID3Num, fraID3NumOrder, 4);

    // This platform's fonts need more room than the columns were drawn with: move a column
    // right by what the captions before it overhang, and let the frames grow with it.
    const int titleColumn = overhang({optID3Text, optID3Num}, 1200);
    moveRight({txtID3NewTitle, lblID3NumStart, txtID3NumStart, lblID3NumStepCaption, ldlID3NumStep, scrID3Num,
               fraID3NumOrder},
              titleColumn);
    growToChildren(fraID3NumOrder);
    growToChildren(frmID3Title);
    const int valueColumn = overhang({chkID3ChangeArtist, chkID3ChangeAlbum, chkID3ChangeComment, chkID3ChangeYear,
                                      chkID3ChangeGenre, chkID3ChangeTitle},
                                     2040);
    moveRight({txtID3NewArtist, txtID3NewAlbum, txtID3NewComment, txtID3NewYear, cboID3NewGenre, frmID3Title},
              valueColumn);
    // A frame without a caption draws its border along its top edge, which the genre list
    // would cover: the title group and its check box move down together.
    if (const int down = cboID3NewGenre->geometry().bottom() + 1 + 4 - frmID3Title->y(); down > 0)
        for (QWidget* w : {static_cast<QWidget*>(frmID3Title), static_cast<QWidget*>(chkID3ChangeTitle)})
            w->move(w->x(), w->y() + down);
    growToChildren(fraID3);

    // Beside the tag frame: where name parts take tag fields from.
    fraID3Read = named(new QGroupBox(QStringLiteral("Read tags"), this), "fraID3Read");
    optID3ReadV1 = named(new QRadioButton(QStringLiteral("ID3v1 only"), fraID3Read), "optID3ReadV1");
    optID3ReadV2 = named(new QRadioButton(QStringLiteral("ID3v2 first, then ID3v1"), fraID3Read), "optID3ReadV2");
    chkID3SafeNames = named(new QCheckBox(QStringLiteral("Make tag text fit for file names"), this), "chkID3SafeNames");
    // Most files today carry ID3v2 only; a choice the user saved is restored over this.
    optID3ReadV2->setChecked(true);
    chkID3SafeNames->setChecked(true);
    placeCaption(optID3ReadV1, 240, 360, 2535, 255);
    placeCaption(optID3ReadV2, 240, 720, 2535, 255);
    growToChildren(fraID3Read);
    const int readLeft = fraID3->geometry().right() + 1 + twips(240);
    fraID3Read->move(readLeft, fraID3->y());
    placeCaption(chkID3SafeNames, 0, 0, 3255, 255);
    chkID3SafeNames->move(readLeft + twips(120), fraID3Read->geometry().bottom() + 1 + twips(240));

    // Below: which tags "Change ID3" writes. Players read ID3v2 first, so a change written to
    // ID3v1 alone stays unseen in a file that has both.
    fraID3Write = named(new QGroupBox(QStringLiteral("Write tags"), this), "fraID3Write");
    optID3WriteV1 = named(new QRadioButton(QStringLiteral("ID3v1 only"), fraID3Write), "optID3WriteV1");
    optID3WriteV2 = named(new QRadioButton(QStringLiteral("ID3v1, and the ID3v2 tag the file has"), fraID3Write),
                          "optID3WriteV2");
    optID3WriteV2->setChecked(true);
    // The longer caption needs about all the width beside the tag frame, with Windows' fonts too.
    placeCaption(optID3WriteV1, 60, 360, 3255, 255);
    placeCaption(optID3WriteV2, 60, 720, 3255, 255);
    growToChildren(fraID3Write, 4);
    fraID3Write->move(fraID3->geometry().right() + 1 + twips(60), chkID3SafeNames->geometry().bottom() + 1 + twips(240));

    optID3Keep_Click();

    connect(optID3Keep, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optID3Keep_Click();
    });
    connect(optID3Change, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optID3Change_Click();
    });
    const std::pair<QCheckBox*, QWidget*> pairs[] = {{chkID3ChangeArtist, txtID3NewArtist},
                                                     {chkID3ChangeAlbum, txtID3NewAlbum},
                                                     {chkID3ChangeComment, txtID3NewComment},
                                                     {chkID3ChangeYear, txtID3NewYear},
                                                     {chkID3ChangeGenre, cboID3NewGenre}};
    for (auto [box, input] : pairs)
        connect(box, &QCheckBox::toggled, input, [input = input](bool on) { input->setEnabled(on); });
    connect(chkID3ChangeTitle, &QCheckBox::toggled, this, [this] { titleGroupRule(); });
    connect(optID3Text, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optID3Text_Click();
    });
    connect(optID3Num, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optID3Num_Click();
    });
    connect(scrID3Num, &QScrollBar::valueChanged, ldlID3NumStep,
            [this](int value) { ldlID3NumStep->setText(QString::number(value)); });
}

void Mp3OptionsPage::FillGenreList() {
    cboID3NewGenre->clear();
    for (const std::string& name : id3::FillGenreList()) cboID3NewGenre->addItem(QString::fromStdString(name));
    cboID3NewGenre->setCurrentIndex(0);
}

void Mp3OptionsPage::applyEnableRules() {
    if (optID3Keep->isChecked())
        optID3Keep_Click();
    else
        optID3Change_Click();
}

void Mp3OptionsPage::optID3Keep_Click() {
    enable({chkID3ChangeAlbum, chkID3ChangeArtist, chkID3ChangeComment, chkID3ChangeGenre, chkID3ChangeTitle,
                chkID3ChangeYear, txtID3NewAlbum, txtID3NewArtist, txtID3NewComment, txtID3NewTitle, txtID3NewYear,
                cboID3NewGenre, optID3Text, optID3Num, scrID3Num, txtID3NumStart, optID3NumAsc, optID3NumDesc},
               false);
}

void Mp3OptionsPage::optID3Change_Click() {
    enable({chkID3ChangeAlbum, chkID3ChangeArtist, chkID3ChangeComment, chkID3ChangeGenre, chkID3ChangeTitle,
                chkID3ChangeYear},
               true);
    txtID3NewAlbum->setEnabled(chkID3ChangeAlbum->isChecked());
    txtID3NewArtist->setEnabled(chkID3ChangeArtist->isChecked());
    txtID3NewComment->setEnabled(chkID3ChangeComment->isChecked());
    cboID3NewGenre->setEnabled(chkID3ChangeGenre->isChecked());
    // Follows its check box whichever title mode is chosen; the title group below then
    // switches only what belongs to the selected mode.
    txtID3NewTitle->setEnabled(chkID3ChangeTitle->isChecked());
    txtID3NewYear->setEnabled(chkID3ChangeYear->isChecked());
    titleGroupRule();
}

void Mp3OptionsPage::titleGroupRule() {
    if (chkID3ChangeTitle->isChecked()) {
        optID3Text->setEnabled(true);
        if (optID3Text->isChecked()) txtID3NewTitle->setEnabled(true);
        optID3Num->setEnabled(true);
        if (optID3Num->isChecked()) enable({scrID3Num, txtID3NumStart, optID3NumAsc, optID3NumDesc}, true);
    } else {
        enable({optID3Text, txtID3NewTitle, optID3Num, scrID3Num, txtID3NumStart, optID3NumAsc, optID3NumDesc},
                   false);
    }
}

void Mp3OptionsPage::optID3Text_Click() {
    enable({txtID3NumStart, optID3NumAsc, optID3NumDesc, scrID3Num}, false);
    txtID3NewTitle->setEnabled(true);
}

void Mp3OptionsPage::optID3Num_Click() {
    txtID3NewTitle->setEnabled(false);
    enable({txtID3NumStart, optID3NumAsc, optID3NumDesc, scrID3Num}, true);
}

void Mp3OptionsPage::readOptions(engine::RenameOptions& o) const {
    o.optID3Keep = optID3Keep->isChecked();
    o.optID3Change = optID3Change->isChecked();
    o.chkID3ChangeTitle = chkID3ChangeTitle->isChecked() ? 1 : 0;
    o.optID3Text = optID3Text->isChecked();
    o.txtID3NewTitle = txtID3NewTitle->text().toStdString();
    o.optID3Num = optID3Num->isChecked();
    o.txtID3NumStart = txtID3NumStart->text().toStdString();
    o.optID3NumAsc = optID3NumAsc->isChecked();
    o.optID3NumDesc = optID3NumDesc->isChecked();
    o.ldlID3NumStep = ldlID3NumStep->text().toStdString();
    o.chkID3ChangeArtist = chkID3ChangeArtist->isChecked() ? 1 : 0;
    o.txtID3NewArtist = txtID3NewArtist->text().toStdString();
    o.chkID3ChangeAlbum = chkID3ChangeAlbum->isChecked() ? 1 : 0;
    o.txtID3NewAlbum = txtID3NewAlbum->text().toStdString();
    o.chkID3ChangeYear = chkID3ChangeYear->isChecked() ? 1 : 0;
    o.txtID3NewYear = txtID3NewYear->text().toStdString();
    o.chkID3ChangeComment = chkID3ChangeComment->isChecked() ? 1 : 0;
    o.txtID3NewComment = txtID3NewComment->text().toStdString();
    o.chkID3ChangeGenre = chkID3ChangeGenre->isChecked() ? 1 : 0;
    o.cboID3NewGenre = cboID3NewGenre->currentIndex();
    o.optID3ReadV1 = optID3ReadV1->isChecked();
    o.optID3ReadV2 = optID3ReadV2->isChecked();
    o.chkID3SafeNames = chkID3SafeNames->isChecked() ? 1 : 0;
    o.optID3WriteV1 = optID3WriteV1->isChecked();
    o.optID3WriteV2 = optID3WriteV2->isChecked();
}

}  // namespace ui
