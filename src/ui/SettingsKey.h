#pragma once
// Everything the window remembers lives in the store's group named after the program.
#include "ui/MessageBox.h"

#include <QString>

namespace ui {

inline QString settingsKey(const QString& key) { return QString::fromUtf8(kProgramTitle) + "/" + key; }

}  // namespace ui
