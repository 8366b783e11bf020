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
MessageBox::QuestionHook& questionHook() {
    static MessageBox::QuestionHook h;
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

void MessageBox::setQuestionHook(QuestionHook h) { questionHook() = std::move(h); }

engine::UserInterface::Answer MessageBox::ask(QWidget* parent, const QString& question) {
    using Answer = engine::UserInterface::Answer;
    if (questionHook()) return questionHook()(question);
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

}  // namespace ui
