// The option controls of the New file name, Mp3 options and Misc. pages across a restart: every
// value comes back, except the two choices that change tags or delete files.
#include "TestMain.h"
#include "UiFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

#include <map>

using uitest::Window;
using State = std::map<QString, QString>;

namespace {

const QStringList kPages = {"tabNewFileName", "tabMp3Options", "tabMisc"};

// What a user sees in every option control of the three pages: name -> value.
State optionState(const Window& w) {
    static const QRegularExpression option("^(chk|opt|txt|cbo|scr)");
    State state;
    for (const QString& page : kPages)
        for (QWidget* c : w.find(page)->findChildren<QWidget*>(option)) {
            QString value;
            if (auto* b = qobject_cast<QAbstractButton*>(c)) value = b->isChecked() ? "checked" : "-";
            else if (auto* t = qobject_cast<QLineEdit*>(c)) value = t->text();
            else if (auto* l = qobject_cast<QComboBox*>(c)) value = l->currentText();
            else if (auto* s = qobject_cast<QScrollBar*>(c)) value = QString::number(s->value());
            else continue;
            state[c->objectName()] = value;
        }
    return state;
}

// Sets nearly every control away from its start value, as programs set them (no click rules).
void changeEverything(const Window& w) {
    const char* const sources[] = {"optNumbers", "optID3", "optOld", "optNumbers", "optID3"};
    const char* const fields[] = {"optID3Artist", "optID3Album", "optID3Track", "optID3Genre", "optID3Year"};
    int n = 0;
    for (const QString& page : kPages)
        for (QWidget* c : w.find(page)->findChildren<QWidget*>(QRegularExpression("^(chk|txt|scr)"))) {
            ++n;
            if (auto* b = qobject_cast<QCheckBox*>(c)) b->setChecked(true);
            else if (auto* t = qobject_cast<QLineEdit*>(c)) t->setText(QString::number(n));  // digits fit every filter
            else if (auto* s = qobject_cast<QScrollBar*>(c)) s->setValue(100 + n);
        }
    for (int i = 0; i < 5; ++i) {
        w.find<QRadioButton>(QStringLiteral("%1_%2").arg(sources[i]).arg(i))->setChecked(true);
        w.find<QRadioButton>(QStringLiteral("%1_%2").arg(fields[i]).arg(i))->setChecked(true);
        w.find<QRadioButton>(QStringLiteral("optDescending_%1").arg(i))->setChecked(true);
    }
    for (const char* name : {"optExtNew", "optID3Num", "optID3NumDesc", "optAtribChange", "optID3Change",
                             "optExistingRename", "optID3ReadV1", "optID3WriteV1"})
        w.find<QRadioButton>(name)->setChecked(true);
    w.find<QCheckBox>("chkID3SafeNames")->setChecked(false);  // the one box that starts checked
    w.find<QComboBox>("cboID3NewGenre")->setCurrentIndex(17);
    w.find<QComboBox>("cboExt")->setCurrentText(".bak");
}

}  // namespace

class tst_RememberedOptions : public QObject {
    Q_OBJECT
private slots:
    void everyOptionComesBackButTheDataChangingChoices();
    void restoredValuesObeyTheControlsAndTheirRules();
};

void tst_RememberedOptions::everyOptionComesBackButTheDataChangingChoices() {
    Window w;
    const State defaults = optionState(w);
    changeEverything(w);
    State changed = optionState(w);
    QVERIFY(changed.size() > 90);
    for (const char* name : {"optText_0", "txtText_4", "chkUse_2", "scrCount_3", "txtID3NewTitle",
                                "cboID3NewGenre", "chkAtribHidden", "cboExt", "txtReplaceWith", "optID3ReadV1", "optID3WriteV1",
                                "chkID3SafeNames", "optID3Year_4"})
        QVERIFY2(changed.at(name) != defaults.at(name), qPrintable(name));

    w.restart();
    // Tags are written and files deleted only on a choice made since this start, and a tag
    // field's new value goes into names only on a tick made since then.
    for (const char* name : {"optID3Keep", "optID3Change", "optExistingLeave", "optExistingKill",
                             "optExistingRename", "chkID3ChangeArtist", "chkID3ChangeAlbum", "chkID3ChangeComment",
                             "chkID3ChangeYear", "chkID3ChangeGenre", "chkID3ChangeTitle"})
        changed[name] = defaults.at(name);
    const State restored = optionState(w);
    for (const auto& [name, value] : changed)
        QVERIFY2(restored.at(name) == value,
                 qPrintable(QStringLiteral("%1: %2, expected %3").arg(name, restored.at(name), value)));
    QVERIFY(w.messages.isEmpty());

    // And once more: a start that changed nothing keeps what the store holds.
    w.restart();
    QVERIFY(optionState(w) == restored);
}

void tst_RememberedOptions::restoredValuesObeyTheControlsAndTheirRules() {
    Window w;
    // A user's choices, then a restart.
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(2);
    w.click("chkUse_2");
    w.click("optNumbers_2");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(5);
    w.click("optExtNew");
    QTest::keyClicks(w.find("txtNewExt"), "ogg");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("optID3Change");
    w.click("chkID3ChangeArtist");
    w.click("chkID3ChangeTitle");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    w.click("chkReplace");
    w.click("optExistingRename");
    w.restart();

    // The enable rules follow the restored values: the number inputs of the part in use, the
    // new extension; under "Keep As Is" no tag input, whatever its check box says.
    QVERIFY(w.find("txtStart_2")->isEnabled());
    QVERIFY(!w.find("txtText_2")->isEnabled());
    QVERIFY(!w.find("txtStart_1")->isEnabled());
    QCOMPARE(w.find<QLineEdit>("txtNewExt")->text(), QString("ogg"));
    QVERIFY(w.find("txtNewExt")->isEnabled());
    QVERIFY(!w.find<QCheckBox>("chkID3ChangeArtist")->isChecked());
    for (const char* name : {"chkID3ChangeArtist", "txtID3NewArtist", "optID3Text", "txtID3NewTitle"})
        QVERIFY2(!w.find(name)->isEnabled(), name);
    QVERIFY(w.find("txtReplaceSource")->isEnabled());
    QVERIFY(w.find<QRadioButton>("optExistingLeave")->isChecked());
    QVERIFY(!w.find("cboExt")->isEnabled());
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("optID3Change");
    QVERIFY(!w.find("txtID3NewArtist")->isEnabled());
    w.click("chkID3ChangeArtist");
    QVERIFY(w.find("txtID3NewArtist")->isEnabled());

    // A store edited by hand: each control takes only what it could be given.
    w.settings->setValue("Brindlemoxel/txtNewExt", "mpeg");
    w.settings->setValue("Brindlemoxel/scrCount_0", "99999");
    w.settings->setValue("Brindlemoxel/scrCount_1", "many");
    w.settings->setValue("Brindlemoxel/cboID3NewGenre", "No Such Genre");
    w.settings->setValue("Brindlemoxel/optID3Change", "1");
    w.settings->setValue("Brindlemoxel/optExistingKill", "1");
    w.settings->sync();
    w.restart();
    QCOMPARE(w.find<QLineEdit>("txtNewExt")->text(), QString("mpe"));
    QCOMPARE(w.find<QScrollBar>("scrCount_0")->value(), 32767);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("32767"));
    QCOMPARE(w.find<QScrollBar>("scrCount_1")->value(), 1);
    QCOMPARE(w.find<QComboBox>("cboID3NewGenre")->currentIndex(), 0);
    QVERIFY(w.find<QRadioButton>("optID3Keep")->isChecked());
    QVERIFY(w.find<QRadioButton>("optExistingLeave")->isChecked());
    QVERIFY(w.messages.isEmpty());
}

BMX_TEST_MAIN(tst_RememberedOptions)
#include "tst_RememberedOptions.moc"
