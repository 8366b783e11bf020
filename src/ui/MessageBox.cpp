#include "ui/MessageBox.h"

#include "ui/frmReport.h"

#include <QMessageBox>

#include <utility>

namespace ui {

namespace {
MessageBox::Hook& hook() {
    static MessageBox::Hook h;
    return h;
}
}  // namespace

void MessageBox::setHook(Hook h) { hook() = std::move(h); }

void MessageBox::show(QWidget* parent, const QString& text) {
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void MessageBox::showReport(QWidget* parent, const QString& text) {
    if (hook()) {
        hook()(text);
        return;
    }
    frmReport box(text, parent);
    box.exec();
}

}  // namespace ui
