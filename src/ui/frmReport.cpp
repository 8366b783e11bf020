#include "ui/frmReport.h"

#include "ui/Accessibility.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

frmReport::frmReport(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("frmReport");
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    setWindowModality(Qt::ApplicationModal);
    txtReport = named(new QPlainTextEdit(this), "txtReport");
    txtReport->setReadOnly(true);
    txtReport->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Paths are long: a line that does not fit scrolls sideways rather than folding.
    txtReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtReport->setPlainText(text);
    cmdCopy = pushButton(this, "cmdCopy", "Copy", "Copy the whole report");
    cmdOK = pushButton(this, "cmdOK", "OK", "Close the report");
    cmdOK->setDefault(true);
    connect(cmdCopy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(txtReport->toPlainText()); });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdOK);
    auto* column = new QVBoxLayout(this);
    column->addWidget(txtReport, 1);
    column->addLayout(buttons);
    placeOver(this, QSize(twips(9000), twips(5400)), parent);
    describeControls(this);
    cmdOK->setFocus();
}

}  // namespace ui
