#pragma once
// What every page does to its controls: name them, make buttons, switch groups on and off,
// place dialogs.
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace ui {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// An element of a control array is named "name_index".
template <typename W>
W* named(W* widget, const char* name, int index) {
    widget->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    return widget;
}

inline QPushButton* pushButton(QWidget* parent, const char* name, const char* caption, const char* tip) {
    auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    b->setToolTip(QString::fromUtf8(tip));
    return b;
}

// A dialog of the given size opens over the middle of the window it belongs to, no larger
// than that window's screen has room for, and kept on it.
inline void placeOver(QWidget* dialog, QSize size, const QWidget* owner) {
    const QWidget* window = owner ? owner->window() : nullptr;
    const QScreen* screen = window ? window->screen() : dialog->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (room.isValid()) size = size.boundedTo(room.size() * 9 / 10);
    dialog->resize(size);
    if (!window) return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(window->frameGeometry().center());
    if (room.isValid()) {
        frame.moveRight(std::min(frame.right(), room.right()));
        frame.moveBottom(std::min(frame.bottom(), room.bottom()));
        frame.moveLeft(std::max(frame.left(), room.left()));
        frame.moveTop(std::max(frame.top(), room.top()));
    }
    dialog->move(frame.topLeft());
}

inline void enable(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) w->setEnabled(enabled);
}

}  // namespace ui
