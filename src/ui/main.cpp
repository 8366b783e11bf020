#include "platform/Process.h"
#include "ui/FilesPage.h"
#include "ui/SettingsKey.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>

int main(int argc, char* argv[]) {
    // The window lays itself out in twips from the screen's dpi. Scaled by a fraction instead
    // (150% is 1.5), Qt would draw one-pixel frames at half pixels, and the lists lose them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlemoxel"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemoxel"));
    // The desktop entry and icon installed from packaging/: the desktop matches the window to
    // its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brindlemoxel.Brindlemoxel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.brindlemoxel.Brindlemoxel")));
    const std::unique_ptr<QSettings> settings = ui::openSettingsStore();
    ui::frmMain window(*settings);
    window.show();
    // Files handed over by "Open with" or a terminal; after show, so that a message about one
    // that cannot be opened stands over the window.
    window.filesPage->openAtStart(platform::programArguments(argc, argv));
    return app.exec();
}
