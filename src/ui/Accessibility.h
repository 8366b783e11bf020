#pragma once
// What a screen reader says of each control: its name ("Files to convert", not "list") and a
// description of what it does.
class QWidget;

namespace ui {

// Gives root and every named control under it that has no accessible name and description yet
// the ones its caption, tooltip or the label beside it give.
void describeControls(QWidget* root);

}  // namespace ui
