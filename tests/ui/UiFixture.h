#pragma once
// What every window test needs: a temporary settings file, a temporary directory that is the
// process's current directory (the first start takes its locations from there), message boxes
// recorded instead of shown, and clicks where a user would click.
#include "support/TempDir.h"
#include "ui/MessageBox.h"
#include "ui/frmMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QSettings>
#include <QStringList>
#include <QTest>

#include <memory>

namespace uitest {

class Window {
public:
    // opened false: the caller opens the window, after preparing what the start finds.
    explicit Window(bool opened = true) : previousDirectory_(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(files.path().string()));
        ui::MessageBox::setHook([this](const QString& text) {
            messages << text;
            withWindow << (window && window->isVisible());
        });
        if (opened) open();
    }
    ~Window() {
        window.reset();
        ui::MessageBox::setHook({});
        QDir::setCurrent(previousDirectory_);
    }

    // The program ends and starts again with the same settings file and undo log.
    void restart() {
        window.reset();
        settings.reset();
        open();
    }

    template <typename W = QWidget>
    W* find(const QString& name) const {
        W* w = window->findChild<W*>(name);
        if (!w) qWarning("no control named %s", qPrintable(name));
        return w;
    }

    // Check boxes and option buttons react to clicks on their indicator and caption only.
    void click(const QString& name) const { clickButton(find<QAbstractButton>(name)); }
    static void clickButton(QAbstractButton* b) {
        const bool indicator = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        const QPoint at = indicator ? QPoint(7, b->height() / 2) : b->rect().center();
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Waits until the new-name column shows what GO would do now; false if it never does.
    bool settle() const {
        return QTest::qWaitFor([this] { return window->newNamesSettled(); }, 5000);
    }

    testsupport::TempDir files;    // the current directory: source and destination at first start
    testsupport::TempDir scratch;  // settings and undo log
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ui::frmMain> window;
    QStringList messages;
    QList<bool> withWindow;  // for each message: whether the window was on screen

    // The program starts: the window is made, loaded and shown.
    void open() {
        settings = std::make_unique<QSettings>(QString::fromStdString(scratch.file("settings.ini")),
                                               QSettings::IniFormat);
        window = std::make_unique<ui::frmMain>(*settings, scratch.file("undo.dat"));
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the window was not exposed");
    }

private:

    QString previousDirectory_;
};

#if QT_CONFIG(accessibility)
// The named controls under root that a screen reader would have no name or description for
// (Qt's own parts left out).
inline QStringList undescribedControls(const QWidget* root) {
    QStringList unnamed;
    for (const QWidget* c : root->findChildren<QWidget*>()) {
        if (c->objectName().isEmpty() || c->objectName().startsWith("qt_")) continue;
        if (c->accessibleName().isEmpty() || c->accessibleDescription().isEmpty()) unnamed << c->objectName();
    }
    return unnamed;
}
#endif

}  // namespace uitest
