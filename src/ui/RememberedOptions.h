#pragma once
// The option controls keep their values from one start to the next: each value is written to
// the settings the moment it changes, as the locations are, and read back at start-up.
#include <initializer_list>

class QSettings;
class QWidget;

namespace ui {

// Restores the saved values into the option controls under pages (check boxes, option
// buttons, text fields, lists, spin bars), then saves every change. Run it after the lists
// are filled, so that a saved entry can be selected.
void rememberOptions(QSettings& settings, std::initializer_list<QWidget*> pages);

}  // namespace ui
