// What the window does on Windows alone: drive letters, the locations and options in the
// registry key of the per-user store, undo.dat beside the program, Help through the shell.
#include "TestMain.h"
#include "UiFixture.h"
#include "platform/Registry.h"
#include "support/Record.h"
#include "ui/DriveSelector.h"
#include "ui/FilesPage.h"
#include "ui/SettingsKey.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <fstream>
#include <map>
#include <memory>
#include <string>

using uitest::Window;

namespace {

const std::string kStoreKey = "Software\\VB and VBA Program Settings\\Brindlemoxel";
const std::string kSectionKey = kStoreKey + "\\Brindlemoxel";

struct Value {
    std::uint32_t type = 0;
    std::string text;
};

// The values of a key as the registry API gives them, by name.
std::map<std::string, Value> registryValues(std::int32_t root, const std::string& key) {
    std::map<std::string, Value> values;
    platform::RegistryHandle h = 0;
    if (platform::regOpenKeyEx(root, key, 0, platform::kKeyQueryValue, h) != platform::kRegSuccess) return values;
    for (std::uint32_t i = 0;; ++i) {
        char name[256];
        unsigned char data[1024];
        std::uint32_t nameLength = sizeof name, dataSize = sizeof data, type = 0;
        if (platform::regEnumValue(h, i, name, nameLength, nullptr, type, data, dataSize) != platform::kRegSuccess) break;
        values[std::string(name, nameLength)] = {type, std::string(reinterpret_cast<char*>(data), dataSize ? dataSize - 1 : 0)};
    }
    platform::regCloseKey(h);
    return values;
}

void writeString(std::int32_t root, const std::string& key, const std::string& name, const std::string& text) {
    platform::RegistryHandle h = 0;
    std::uint32_t disposition = 0;
    const platform::RegistrySecurity security;
    QCOMPARE(platform::regCreateKeyEx(root, key, 0, "", 0, 0x3F, &security, h, disposition), platform::kRegSuccess);
    QCOMPARE(platform::regSetValueEx(h, name, 0, platform::kRegSz, text.c_str(), static_cast<std::uint32_t>(text.size() + 1)),
             platform::kRegSuccess);
    platform::regCloseKey(h);
}

QStringList itemTexts(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

int itemStartingWith(const QComboBox* box, const QString& start) {
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(start)) return i;
    return -1;
}

}  // namespace

class tst_Windows : public QObject {
    Q_OBJECT
private slots:
    void drivesAreLettersAndPickingOneShowsItsRoot();
    void locationsAndOptionsLiveInTheRegistry();
    void undoLogLiesInTheApplicationDirectory();
    void helpOpensThePageThroughTheShell();
};

void tst_Windows::drivesAreLettersAndPickingOneShowsItsRoot() {
    Window w;
    for (const char* name : {"drvSource", "drvDest"}) {
        auto* drv = w.find<ui::DriveSelector>(name);
        const QStringList texts = itemTexts(drv);
        // Wine gives C: and Z: (its view of the Linux root); every line is a letter first.
        QVERIFY2(itemStartingWith(drv, "c:") >= 0 && itemStartingWith(drv, "z:") >= 0, qPrintable(texts.join(", ")));
        for (const QString& text : texts) QVERIFY2(QRegularExpression("^[a-z]:( \\[.*\\])?$").match(text).hasMatch(), qPrintable(text));
        // The temporary directories are on C:, which the selector shows at start.
        QVERIFY(drv->currentText().startsWith("c:"));
    }
    auto* drvSource = w.find<ui::DriveSelector>("drvSource");
    const int z = itemStartingWith(drvSource, "z:");
    drvSource->setCurrentIndex(z);
    emit drvSource->activated(z);
    QCOMPARE(w.window->filesPage->sourceDirectory(), std::string("Z:\\"));
    QCOMPARE(w.settings->value("Brindlemoxel/Spath").toString(), QString("Z:\\"));
    QVERIFY(w.settings->value("Brindlemoxel/Sdrive").toString().startsWith("z:"));

    auto* drvDest = w.find<ui::DriveSelector>("drvDest");
    drvDest->setCurrentIndex(z);
    emit drvDest->activated(z);
    // A root keeps its one separator; any other destination has none at its end.
    QCOMPARE(w.window->filesPage->destinationDirectory(), std::string("Z:\\"));
    QCOMPARE(w.settings->value("Brindlemoxel/Dpath").toString(), QString("Z:\\"));
    QCOMPARE(w.messages, QStringList{});
}

void tst_Windows::locationsAndOptionsLiveInTheRegistry() {
    platform::regDeleteTree(platform::kHKeyCurrentUser, kStoreKey);
    const std::shared_ptr<void> cleanUp(nullptr, [](void*) { platform::regDeleteTree(platform::kHKeyCurrentUser, kStoreKey); });
    testsupport::TempDir files;
    files.write("src/s.mp3", "s");
    files.write("dest/d.mp3", "d");
    // As an earlier start left them: plain REG_SZ values of the section's key.
    writeString(platform::kHKeyCurrentUser, kSectionKey, "Ddrive", "c:");
    writeString(platform::kHKeyCurrentUser, kSectionKey, "Sdrive", "c:");
    writeString(platform::kHKeyCurrentUser, kSectionKey, "Dpath", files.file("dest"));
    writeString(platform::kHKeyCurrentUser, kSectionKey, "Spath", files.file("src"));
    writeString(platform::kHKeyCurrentUser, kSectionKey, "chkUse_0", "1");
    writeString(platform::kHKeyCurrentUser, kSectionKey, "txtText_0", "Best of");

    testsupport::TempDir scratch;
    {
        const std::unique_ptr<QSettings> store = ui::openSettingsStore();
        ui::frmMain window(*store, scratch.file("undo.dat"));
        window.show();
        QCOMPARE(window.filesPage->sourceDirectory(), files.file("src"));
        QCOMPARE(window.filesPage->destinationDirectory(), files.file("dest"));
        QVERIFY(window.findChild<QCheckBox*>("chkUse_0")->isChecked());
        auto* text = window.findChild<QLineEdit*>("txtText_0");
        QCOMPARE(text->text(), QString("Best of"));
        window.SSTab1->setCurrentIndex(1);
        QTest::keyClicks(text, " 1999");
        QCOMPARE(text->text(), QString("Best of 1999"));
    }

    const auto values = registryValues(platform::kHKeyCurrentUser, kSectionKey);
    std::map<std::string, std::string> texts;
    for (const auto& [name, value] : values) {
        QCOMPARE(value.type, platform::kRegSz);
        texts[name] = value.text;
    }
    QCOMPARE(texts.at("Sdrive"), std::string("c:"));
    QCOMPARE(texts.at("Spath"), files.file("src"));
    QCOMPARE(texts.at("Dpath"), files.file("dest"));
    QCOMPARE(texts.at("txtText_0"), std::string("Best of 1999"));
    // Nothing beside the section: the key of the program holds only it.
    QCOMPARE(registryValues(platform::kHKeyCurrentUser, kStoreKey).size(), std::size_t{0});
}

void tst_Windows::undoLogLiesInTheApplicationDirectory() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString log = dir + "/undo.dat", journal = dir + "/undo.dat.journal";
    QFile::remove(log);
    QFile::remove(journal);
    const std::shared_ptr<void> cleanUp(nullptr, [=](void*) {
        QFile::remove(log);
        QFile::remove(journal);
    });
    testsupport::TempDir files, scratch;
    files.write("a.mp3", "a");
    QDir::setCurrent(QString::fromStdString(files.path().string()));
    QSettings settings(QString::fromStdString(scratch.file("settings.ini")), QSettings::IniFormat);
    {
        ui::frmMain window(settings);  // the program's own place for undo.dat
        window.show();
        window.filesPage->refreshSourceList();
        QTest::mouseClick(window.findChild<QPushButton*>("cmdAddAll"), Qt::LeftButton);
        window.SSTab1->setCurrentIndex(1);
        QTest::mouseClick(window.findChild<QCheckBox*>("chkUse_0"), Qt::LeftButton, {}, QPoint(7, 7));
        QTest::keyClicks(window.findChild<QLineEdit*>("txtText_0"), "b");
        QTest::mouseClick(window.cmdGO, Qt::LeftButton);
    }
    QDir::setCurrent(dir);
    QCOMPARE(files.snapshot(), (std::map<std::string, std::string>{{"b.mp3", "a"}}));
    QCOMPARE(QFileInfo(log).size(), 1288);
    QVERIFY(QFileInfo::exists(journal));
}

void tst_Windows::helpOpensThePageThroughTheShell() {
    // The shell opens .htm pages with the recorder while the test runs: it writes down how
    // it was started.
    const std::string classes = "Software\\Classes";
    const auto known = registryValues(platform::kHKeyLocalMachine, classes + "\\.htm");
    if (!known.empty()) QSKIP("this system has its own program for .htm pages");
    const std::shared_ptr<void> cleanUp(nullptr, [&](void*) {
        platform::regDeleteTree(platform::kHKeyLocalMachine, classes + "\\.htm");
        platform::regDeleteTree(platform::kHKeyLocalMachine, classes + "\\BrindlemoxelTest.htm");
    });
    writeString(platform::kHKeyLocalMachine, classes + "\\.htm", "", "BrindlemoxelTest.htm");
    writeString(platform::kHKeyLocalMachine, classes + "\\BrindlemoxelTest.htm\\shell\\open\\command", "",
                "\"" + QDir::toNativeSeparators(RECORDER).toStdString() + "\" \"%1\"");
    testsupport::TempDir records;
    qputenv("BRINDLEMOXEL_RECORD_DIR", QByteArray::fromStdString(records.path().string()));

    Window w;
    QTest::mouseClick(w.window->cmdHelp, Qt::LeftButton);
    const std::string record = records.file("uninstall_recorder.txt");
    const std::string page = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString() + "\\help\\help.htm";
    QCOMPARE(testsupport::awaitRecord(record, std::chrono::seconds(20)), "show 1\narg " + page + "\n");
    QCOMPARE(w.messages, QStringList{});
}

BMX_TEST_MAIN(tst_Windows)
#include "tst_Windows.moc"
