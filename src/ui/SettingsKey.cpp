#include "ui/SettingsKey.h"

#include "platform/AppDirs.h"

#include <QSettings>

namespace ui {

std::unique_ptr<QSettings> openSettingsStore() {
    const std::string key = platform::settingsRegistryKey();
    if (key.empty()) return std::make_unique<QSettings>(QStringLiteral("Brindlemoxel"), QStringLiteral("Brindlemoxel"));
    // Qt's registry format keeps a text as REG_SZ, as the programs that wrote the key before.
    return std::make_unique<QSettings>(QString::fromStdString(key), QSettings::NativeFormat);
}

}  // namespace ui
