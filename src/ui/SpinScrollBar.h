#pragma once
// A vertical scroll bar used as a spin control: the top end is the maximum, so the up arrow
// raises the value and the down arrow lowers it, one step per click.
#include <QScrollBar>
#include <QStyle>

namespace ui {

class SpinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    SpinScrollBar(int minimum, int maximum, QWidget* parent = nullptr);

    // Where a sub-control lies (the arrows, the trough halves), in the bar's coordinates.
    QRect subControlRect(QStyle::SubControl control) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ui
