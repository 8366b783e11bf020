#include "ui/KeyFilters.h"

#include "ui/MessageBox.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include <optional>

namespace ui {

namespace {

// The character code a keystroke types, or nothing for keys that type no character into the
// field (arrows, Delete, Tab moving the focus, bare modifiers).
std::optional<QString> typedCharacters(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Ctrl+letter is the control character of that letter (Ctrl+C = 3), whatever text the
    // platform puts into the event. Ctrl+Alt is AltGr on some keyboards and types real text.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e->key() >= Qt::Key_A &&
        e->key() <= Qt::Key_Z)
        return QString(QChar(char16_t(e->key() - Qt::Key_A + 1)));
    QString text = e->text();
    if (text.isEmpty() || text == QStringLiteral("\x7f")) return std::nullopt;
    return text;
}

class KeyFilterObject : public QObject {
public:
    KeyFilterObject(QLineEdit* field, KeyFilter filter) : QObject(field), field_(field), filter_(filter) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != field_) return false;
        if (event->type() == QEvent::InputMethod) {
            // Typed through an input method, the characters arrive as one committed text: the
            // refused ones are taken out of it, the rest goes in.
            auto* im = static_cast<QInputMethodEvent*>(event);
            QString kept;
            for (const QChar ch : im->commitString())
                if (!refuse(ch)) kept += ch;
            if (kept != im->commitString())
                im->setCommitString(kept, im->replacementStart(), im->replacementLength());
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const std::optional<QString> typed = typedCharacters(static_cast<QKeyEvent*>(event));
        if (!typed) return false;
        for (const QChar ch : *typed)
            if (refuse(ch)) return true;  // dropped: nothing reaches the field
        return false;
    }

private:
    bool refuse(QChar ch) const {
        const auto code = static_cast<std::int16_t>(ch.unicode());
        QWidget* window = field_->window();
        switch (filter_) {
        case KeyFilter::FileName: return FilterFileNameChar(code, window);
        case KeyFilter::Digits: return FilterDigitChar(code, window);
        case KeyFilter::Extension: return FilterExtensionChar(code, window);
        }
        return false;
    }

    QLineEdit* field_;
    KeyFilter filter_;
};

}  // namespace

bool isFileNameForbidden(int c) {
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

QString invalidCharacterMessage(const char* what) {
    return QStringLiteral("Invalid character. %1 cannot contain the following characters: \\ / : * ? \" < > | ")
        .arg(QLatin1String(what));
}

bool FilterFileNameChar(std::int16_t keyAscii, QWidget* parent) {
    if (!isFileNameForbidden(keyAscii)) return false;
    MessageBox::show(parent, invalidCharacterMessage("Filename"));
    return true;
}

bool FilterDigitChar(std::int16_t keyAscii, QWidget* parent) {
    if (keyAscii == 8 || (keyAscii >= '0' && keyAscii <= '9')) return false;
    MessageBox::show(parent, QStringLiteral("Only numbers"));
    return true;
}

bool FilterExtensionChar(std::int16_t keyAscii, QWidget* parent) {
    if (isFileNameForbidden(keyAscii)) {
        MessageBox::show(parent, invalidCharacterMessage("File extension"));
        return true;
    }
    if (keyAscii == '.') {
        MessageBox::show(parent, QStringLiteral("You do not need to add . ( dot )to the file extension"));
        return true;
    }
    return false;
}

void installKeyFilter(QLineEdit* field, KeyFilter filter) {
    field->installEventFilter(new KeyFilterObject(field, filter));
}

}  // namespace ui
