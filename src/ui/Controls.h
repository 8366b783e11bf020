#pragma once
// What every page does to its controls: name them, make buttons, switch groups on and off.
#include <QPushButton>
#include <QString>
#include <QWidget>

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

inline void enable(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) w->setEnabled(enabled);
}

}  // namespace ui
