#include "ui/SpinScrollBar.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>

namespace ui {

SpinScrollBar::SpinScrollBar(int minimum, int maximum, QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setRange(minimum, maximum);
    setSingleStep(1);
    setPageStep(1);
    setValue(minimum);
    // The styles draw the handle upside down, but leave the arrows and the trough halves doing
    // what they do on an ordinary bar; mousePressEvent swaps those. An ordinary scroll bar
    // inverts the keys and the wheel (Up lowers its value); this one does not, so Up raises.
    setInvertedAppearance(true);
    setInvertedControls(false);
    // The value changes when a click or a drag ends, not while the handle is dragged.
    setTracking(false);
    // The bar's own menu ("Scroll here", "Top", "Bottom") would speak of the wrong ends.
    setContextMenuPolicy(Qt::NoContextMenu);
    // A spin control is reached with Tab and changed with the arrow keys, like a text field.
    setFocusPolicy(Qt::StrongFocus);
}

QRect SpinScrollBar::subControlRect(QStyle::SubControl control) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
}

void SpinScrollBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QScrollBar::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QStyle::SubControl hit =
        style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
    SliderAction action = SliderNoAction;
    bool repeat = false;
    switch (hit) {
    case QStyle::SC_ScrollBarSubLine: action = SliderSingleStepAdd; repeat = true; break;
    case QStyle::SC_ScrollBarAddLine: action = SliderSingleStepSub; repeat = true; break;
    case QStyle::SC_ScrollBarSubPage: action = SliderPageStepAdd; break;
    case QStyle::SC_ScrollBarAddPage: action = SliderPageStepSub; break;
    default:
        QScrollBar::mousePressEvent(event);
        return;
    }
    event->accept();
    triggerAction(action);
    if (repeat) setRepeatAction(action, 500, 50);  // held arrow: repeat after half a second
}

void SpinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    setRepeatAction(SliderNoAction);
    QScrollBar::mouseReleaseEvent(event);
}

}  // namespace ui
