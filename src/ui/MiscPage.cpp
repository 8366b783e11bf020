#include "ui/MiscPage.h"

#include "ui/Controls.h"
#include "ui/KeyFilters.h"
#include "ui/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace ui {

MiscPage::MiscPage(QWidget* parent) : QWidget(parent) {
    lblID3Separator = named(new QLabel(QStringLiteral("ID3 field separator"), this), "lblID3Separator");
    txtID3Separator = named(new QLineEdit(this), "txtID3Separator");
    txtID3Separator->setToolTip(
        QStringLiteral("ID3 separator ie. \"artist\" xx \"title\".MP3, where xx is the separator"));

    chkReplace = named(new QCheckBox(QStringLiteral("Replace"), this), "chkReplace");
    txtReplaceSource = named(new QLineEdit(this), "txtReplaceSource");
    lblReplaceWith = named(new QLabel(QStringLiteral("With"), this), "lblReplaceWith");
    txtReplaceWith = named(new QLineEdit(this), "txtReplaceWith");
    lblReplaceIn = named(new QLabel(QStringLiteral("In File Name"), this), "lblReplaceIn");

    fraExisting = named(new QGroupBox(QStringLiteral("If File Exists"), this), "fraExisting");
    optExistingLeave = named(new QRadioButton(QStringLiteral("Don't rename file"), fraExisting), "optExistingLeave");
    optExistingKill = named(new QRadioButton(QStringLiteral("Delete Existing File"), fraExisting), "optExistingKill");
    optExistingRename = named(new QRadioButton(QStringLiteral("Rename Existing file following extension"), fraExisting),
                              "optExistingRename");
    cboExt = named(new QComboBox(fraExisting), "cboExt");
    cboExt->setEditable(true);
    // Typed text is used as typed; it must not turn into a new list entry on Enter.
    cboExt->setInsertPolicy(QComboBox::NoInsert);

    fraAtrib = named(new QGroupBox(QStringLiteral("Attributes"), this), "fraAtrib");
    optAtribKeep = named(new QRadioButton(QStringLiteral("Keep As Is"), fraAtrib), "optAtribKeep");
    optAtribChange = named(new QRadioButton(QStringLiteral("Change To:"), fraAtrib), "optAtribChange");
    chkAtribReadOnly = named(new QCheckBox(QStringLiteral("Read Only"), fraAtrib), "chkAtribReadOnly");
    chkAtribArchive = named(new QCheckBox(QStringLiteral("Archive"), fraAtrib), "chkAtribArchive");
    chkAtribHidden = named(new QCheckBox(QStringLiteral("Hidden"), fraAtrib), "chkAtribHidden");
    chkAtribSystem = named(new QCheckBox(QStringLiteral("System"), fraAtrib), "chkAtribSystem");

    auto* existingGroup = new QButtonGroup(this);
    for (QRadioButton* b : {optExistingLeave, optExistingKill, optExistingRename}) existingGroup->addButton(b);
    auto* atribGroup = new QButtonGroup(this);
    atribGroup->addButton(optAtribKeep);
    atribGroup->addButton(optAtribChange);
    optExistingLeave->setChecked(true);
    optAtribKeep->setChecked(true);
    enable({txtReplaceSource, txtReplaceWith, cboExt, chkAtribReadOnly, chkAtribArchive, chkAtribHidden,
            chkAtribSystem},
           false);

    installKeyFilter(txtID3Separator, KeyFilter::FileName);
    installKeyFilter(txtReplaceSource, KeyFilter::FileName);
    installKeyFilter(txtReplaceWith, KeyFilter::FileName);

    placeCaptionOnTab(lblID3Separator, 240, 720, 1455, 255);
    placeOnTab(txtID3Separator, 1680, 720, 735, 285);

    placeCaptionOnTab(chkReplace, 240, 1320, 1095, 255);
    placeOnTab(txtReplaceSource, 1440, 1320, 1815, 285);
    placeCaptionOnTab(lblReplaceWith, 3360, 1335, 495, 255);
    placeOnTab(txtReplaceWith, 3960, 1320, 1815, 285);
    placeCaptionOnTab(lblReplaceIn, 5880, 1335, 1215, 255);
    // Wider fonts than the row was drawn for push the row's pieces to the right, never onto
    // each other.
    follow(lblID3Separator, txtID3Separator);
    follow(chkReplace, txtReplaceSource);
    follow(txtReplaceSource, lblReplaceWith);
    follow(lblReplaceWith, txtReplaceWith);
    follow(txtReplaceWith, lblReplaceIn);

    placeOnTab(fraExisting, 240, 1920, 5055, 2055);
    placeCaption(optExistingLeave, 240, 360, 4575, 255);
    placeCaption(optExistingKill, 240, 720, 4575, 255);
    placeCaption(optExistingRename, 240, 1080, 4575, 255);
    place(cboExt, 600, 1470, 1215, 315);

    placeOnTab(fraAtrib, 5520, 1920, 2535, 2775);
    placeCaption(optAtribKeep, 240, 360, 2055, 255);
    placeCaption(optAtribChange, 240, 720, 2055, 255);
    placeCaption(chkAtribReadOnly, 600, 1080, 1695, 255);
    placeCaption(chkAtribArchive, 600, 1440, 1695, 255);
    placeCaption(chkAtribHidden, 600, 1800, 1695, 255);
    placeCaption(chkAtribSystem, 600, 2160, 1695, 255);
    growToChildren(fraExisting);
    growToChildren(fraAtrib);
    follow(fraExisting, fraAtrib, 12);

    connect(chkReplace, &QCheckBox::toggled, this, [this](bool on) {
        txtReplaceSource->setEnabled(on);
        txtReplaceWith->setEnabled(on);
    });
    connect(optExistingRename, &QRadioButton::toggled, cboExt, [this](bool on) { cboExt->setEnabled(on); });
    connect(optAtribChange, &QRadioButton::toggled, this, [this](bool on) {
        enable({chkAtribArchive, chkAtribHidden, chkAtribReadOnly, chkAtribSystem}, on);
    });
}

void MiscPage::FillExtensionList() {
    cboExt->clear();
    for (const char* ext : {".old", ".xxx", ".ovw", ".rep"}) cboExt->addItem(QLatin1String(ext));
    cboExt->setCurrentIndex(0);
}

void MiscPage::readOptions(engine::RenameOptions& o) const {
    o.txtID3Separator = txtID3Separator->text().toStdString();
    o.chkReplace = chkReplace->isChecked() ? 1 : 0;
    o.txtReplaceSource = txtReplaceSource->text().toStdString();
    o.txtReplaceWith = txtReplaceWith->text().toStdString();
    o.optExistingLeave = optExistingLeave->isChecked();
    o.optExistingKill = optExistingKill->isChecked();
    o.optExistingRename = optExistingRename->isChecked();
    o.cboExt = cboExt->currentText().toStdString();
    o.optAtribKeep = optAtribKeep->isChecked();
    o.optAtribChange = optAtribChange->isChecked();
    o.chkAtribReadOnly = chkAtribReadOnly->isChecked() ? 1 : 0;
    o.chkAtribHidden = chkAtribHidden->isChecked() ? 1 : 0;
    o.chkAtribSystem = chkAtribSystem->isChecked() ? 1 : 0;
    o.chkAtribArchive = chkAtribArchive->isChecked() ? 1 : 0;
}

}  // namespace ui
