#pragma once
// Everything the window remembers lives in the store's group named after the program.
#include "ui/MessageBox.h"

#include <QString>

#include <memory>

class QSettings;

namespace ui {

// The per-user store the program keeps its locations and options in: the registry key the
// system names (Windows), else Qt's settings file for organisation and application
// "Brindlemoxel".
std::unique_ptr<QSettings> openSettingsStore();

inline QString settingsKey(const QString& key) { return QString::fromUtf8(kProgramTitle) + "/" + key; }

}  // namespace ui
