#pragma once
// Every message of the window: modal, titled "Brindlemoxel", an OK button only, no icon; and
// the one question, with Yes, No and Cancel.
#include "engine/UserInterface.h"

#include <QString>

#include <functional>

class QWidget;

namespace ui {

inline constexpr const char* kProgramTitle = "Brindlemoxel";

class MessageBox {
public:
    static void show(QWidget* parent, const QString& text);
    // A report of any length: every line, in a text that scrolls and can be copied.
    static void showReport(QWidget* parent, const QString& text);

    // Tests put a recorder here instead of a blocking box (reports too); empty shows real boxes.
    using Hook = std::function<void(const QString& text)>;
    static void setHook(Hook hook);

    static engine::UserInterface::Answer ask(QWidget* parent, const QString& question);
    using QuestionHook = std::function<engine::UserInterface::Answer(const QString& question)>;
    static void setQuestionHook(QuestionHook hook);
};

}  // namespace ui
