#pragma once
// Characters refused as they are typed into name and number fields.
#include <QString>

#include <cstdint>

class QLineEdit;
class QWidget;

namespace ui {

// The nine characters no file or directory name may hold: \ / : * ? " < > |
bool isFileNameForbidden(int c);
// "Invalid character. <what> cannot contain the following characters: " and the nine.
QString invalidCharacterMessage(const char* what);

// Each routine looks at the character code of one keystroke. When it refuses the character it
// shows its message (parent: the window the box belongs to) and returns true; the caller then
// drops the keystroke, so the field never holds the character and keeps everything else.
bool FilterFileNameChar(std::int16_t keyAscii, QWidget* parent = nullptr);
bool FilterDigitChar(std::int16_t keyAscii, QWidget* parent = nullptr);
bool FilterExtensionChar(std::int16_t keyAscii, QWidget* parent = nullptr);

enum class KeyFilter { FileName, Digits, Extension };

// Runs the filter on every character keystroke of field before the field sees it.
void installKeyFilter(QLineEdit* field, KeyFilter filter);

}  // namespace ui
