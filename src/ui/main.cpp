#include "ui/frmMain.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brindlemoxel"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemoxel"));
    QSettings settings(QStringLiteral("Brindlemoxel"), QStringLiteral("Brindlemoxel"));
    ui::frmMain window(settings);
    window.show();
    return app.exec();
}
