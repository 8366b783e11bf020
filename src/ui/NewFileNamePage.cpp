#include "ui/NewFileNamePage.h"

#include "ui/Controls.h"
#include "ui/KeyFilters.h"
#include "ui/PartTab.h"
#include "ui/SpinScrollBar.h"
#include "ui/Twips.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace ui {

namespace {

std::string text(const QLineEdit* field) { return field->text().toStdString(); }

}  // namespace

NewFileNamePage::NewFileNamePage(QWidget* parent) : QWidget(parent) {
    tabOptions = new QTabWidget(this);
    tabOptions->setObjectName("tabOptions");
    static const char* const captions[engine::kPartCount] = {"&First Part", "&Second Part", "&Middle",
                                                             "F&ourth Part", "&Last Part"};
    for (int i = 0; i < engine::kPartCount; ++i) {
        parts[i] = new PartTab(i, tabOptions);
        tabOptions->addTab(parts[i], QString::fromLatin1(captions[i]));
    }

    auto* extension = new QWidget(tabOptions);
    extension->setObjectName("tabExtension");
    optExtOld = new QRadioButton(QStringLiteral("Use old extension"), extension);
    optExtOld->setObjectName("optExtOld");
    optExtNew = new QRadioButton(QStringLiteral("Create new extension"), extension);
    optExtNew->setObjectName("optExtNew");
    lblNewExt = new QLabel(QStringLiteral("New extension:"), extension);
    lblNewExt->setObjectName("lblNewExt");
    txtNewExt = new QLineEdit(extension);
    txtNewExt->setObjectName("txtNewExt");
    txtNewExt->setMaxLength(3);
    txtNewExt->setEnabled(false);
    optExtOld->setChecked(true);
    installKeyFilter(txtNewExt, KeyFilter::Extension);
    placeCaption(optExtOld, 240, 240, 2535, 255);
    placeCaption(optExtNew, 240, 600, 2535, 255);
    placeCaption(lblNewExt, 240, 1080, 1335, 255);
    place(txtNewExt, 1680, 1035, 615, 285);
    tabOptions->addTab(extension, QStringLiteral("E&xtension"));
    tabOptions->setCurrentIndex(0);
    placeOnTab(tabOptions, 120, 360, 10815, 5295);

    for (PartTab* p : parts) {
        connect(p->chkUse, &QCheckBox::toggled, this, [this] { chkUse_Click(); });
        const std::pair<QRadioButton*, Source> sources[] = {
            {p->optText, Source::Text}, {p->optNumbers, Source::Numbers}, {p->optID3, Source::ID3},
            {p->optOld, Source::Old}};
        for (auto [button, source] : sources)
            connect(button, &QRadioButton::toggled, this, [this, s = source](bool on) {
                if (on) source_Click(s);
            });
        connect(p->scrCount, &QScrollBar::valueChanged, this, [this] { scrCount_Change(); });
    }
    connect(optExtNew, &QRadioButton::toggled, this, [this] { optExt_Click(); });
}

void NewFileNamePage::chkUse_Click() {
    for (PartTab* p : parts) {
        if (p->chkUse->isChecked()) {
            p->optText->setEnabled(true);
            if (p->optText->isChecked()) p->txtText->setEnabled(true);
            p->optNumbers->setEnabled(true);
            if (p->optNumbers->isChecked())
                enable({p->txtStart, p->scrCount, p->optAscending, p->optDescending}, true);
            p->optOld->setEnabled(true);
            p->optID3->setEnabled(true);
            if (p->optID3->isChecked())
                for (QRadioButton* b : p->tagFields()) b->setEnabled(true);
        } else {
            enable({p->optText, p->txtText, p->optNumbers, p->txtStart, p->scrCount, p->optAscending,
                        p->optDescending, p->optOld, p->optID3},
                       false);
            for (QRadioButton* b : p->tagFields()) b->setEnabled(false);
        }
    }
}

void NewFileNamePage::source_Click(Source source) {
    for (PartTab* p : parts) {
        // A part that is not in use keeps every input disabled, whatever its source.
        if (!p->chkUse->isChecked()) continue;
        const bool text = source == Source::Text, numbers = source == Source::Numbers, id3 = source == Source::ID3;
        QRadioButton* option = text ? p->optText : numbers ? p->optNumbers : id3 ? p->optID3 : p->optOld;
        if (!option->isChecked()) continue;
        p->txtText->setEnabled(text);
        enable({p->txtStart, p->scrCount, p->optAscending, p->optDescending}, numbers);
        for (QRadioButton* b : p->tagFields()) b->setEnabled(id3);
    }
}

void NewFileNamePage::scrCount_Change() {
    for (PartTab* p : parts) p->lblIncr->setText(QString::number(p->scrCount->value()));
}

void NewFileNamePage::optExt_Click() { txtNewExt->setEnabled(optExtNew->isChecked()); }

void NewFileNamePage::readOptions(engine::RenameOptions& o) const {
    for (int i = 0; i < engine::kPartCount; ++i) {
        const PartTab* p = parts[i];
        o.chkUse[i] = p->chkUse->isChecked() ? 1 : 0;
        o.optText[i] = p->optText->isChecked();
        o.optNumbers[i] = p->optNumbers->isChecked();
        o.optID3[i] = p->optID3->isChecked();
        o.optOld[i] = p->optOld->isChecked();
        o.txtText[i] = text(p->txtText);
        o.txtStart[i] = text(p->txtStart);
        o.lblIncr[i] = p->lblIncr->text().toStdString();
        o.optAscending[i] = p->optAscending->isChecked();
        o.optDescending[i] = p->optDescending->isChecked();
        o.optID3Title[i] = p->optID3Title->isChecked();
        o.optID3Artist[i] = p->optID3Artist->isChecked();
        o.optID3Album[i] = p->optID3Album->isChecked();
        o.optID3Comment[i] = p->optID3Comment->isChecked();
        o.optID3Genre[i] = p->optID3Genre->isChecked();
        o.optID3Track[i] = p->optID3Track->isChecked();
        o.optID3Year[i] = p->optID3Year->isChecked();
    }
    o.optExtOld = optExtOld->isChecked();
    o.optExtNew = optExtNew->isChecked();
    o.txtNewExt = text(txtNewExt);
}

}  // namespace ui
