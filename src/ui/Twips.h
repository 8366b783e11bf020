#pragma once
// The window is laid out in twips (1/1440 inch): 15 twips to a pixel at 96 dpi, scaled by the
// screen's logical dpi so the layout keeps its proportions on larger font settings.
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ui {

inline double pixelsPerTwip() {
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchX();
    return dpi / 96.0 / 15.0;
}

inline int twips(int value) { return static_cast<int>(std::lround(value * pixelsPerTwip())); }

// Edges are converted, not sizes, so that neighbours that touch in twips touch in pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
    const int x = twips(left), y = twips(top);
    return QRect(x, y, twips(left + width) - x, twips(top + height) - y);
}

inline void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsRect(left, top, width, height));
}

// For captioned controls: the given place, grown (never shrunk) to what the caption needs with
// this platform's fonts, which run wider and taller than the ones the layout was drawn for.
inline void placeCaption(QWidget* widget, int left, int top, int width, int height) {
    QRect r = twipsRect(left, top, width, height);
    const QSize hint = widget->sizeHint();
    r.setWidth(std::max(r.width(), hint.width()));
    r.setHeight(std::max(r.height(), hint.height()));
    widget->setGeometry(r);
}

// How far the widgets reach into a column that starts at leftTwips, keeping a small gap: the
// distance the column has to move right so that their captions stay readable.
inline int overhang(std::initializer_list<const QWidget*> widgets, int leftTwips, int gap = 6) {
    int reach = 0;
    for (const QWidget* w : widgets) reach = std::max(reach, w->geometry().right() + 1 + gap);
    return std::max(0, reach - twips(leftTwips));
}

inline void moveRight(std::initializer_list<QWidget*> widgets, int dx) {
    for (QWidget* w : widgets) w->move(w->x() + dx, w->y());
}

// In a row read left to right: next starts no earlier than a gap after previous ends.
inline void follow(const QWidget* previous, QWidget* next, int gap = 6) {
    const int x = previous->geometry().right() + 1 + gap;
    if (next->x() < x) next->move(x, next->y());
}

// A label that will show other texts later is made wide enough for the widest of them.
inline void reserveWidthFor(QLabel* label, const QString& widest) {
    const QString shown = label->text();
    label->setText(widest);
    const int need = label->sizeHint().width();
    label->setText(shown);
    label->resize(std::max(label->width(), need), label->height());
}

// A box grows to hold its children with the given margin to the right and below.
inline void growToChildren(QWidget* box, int margin = 8) {
    int right = box->width(), bottom = box->height();
    for (const QObject* o : box->children()) {
        if (const auto* w = qobject_cast<const QWidget*>(o); w && !w->isWindow()) {
            right = std::max(right, w->geometry().right() + 1 + margin);
            bottom = std::max(bottom, w->geometry().bottom() + 1 + margin);
        }
    }
    box->resize(right, bottom);
}

// SSTab1 measures the controls of its pages from its own top edge, the row of tabs included;
// a Qt tab page starts below the tab row.
inline constexpr int kTabRowTwips = 300;

inline void placeOnTab(QWidget* widget, int left, int top, int width, int height) {
    place(widget, left, top - kTabRowTwips, width, height);
}

inline void placeCaptionOnTab(QWidget* widget, int left, int top, int width, int height) {
    placeCaption(widget, left, top - kTabRowTwips, width, height);
}

}  // namespace ui
