// The option controls of the "New file name", "Mp3 options" and "Misc." tabs: how they open,
// and which inputs each click enables, without any value changing on the way.
#include "TestMain.h"
#include "UiFixture.h"
#include "ui/SpinScrollBar.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

using uitest::Window;

namespace {

const QStringList kPartInputs = {"optText", "txtText", "optNumbers", "txtStart", "scrCount", "optAscending",
                                 "optDescending", "optOld", "optID3", "optID3Title", "optID3Artist",
                                 "optID3Album", "optID3Comment", "optID3Genre", "optID3Track", "optID3Year"};

QStringList partControls() {
    QStringList names;
    for (int i = 0; i < 5; ++i) {
        names << QStringLiteral("chkUse_%1").arg(i);
        for (const QString& n : kPartInputs) names << QStringLiteral("%1_%2").arg(n).arg(i);
    }
    return names;
}

const QStringList kMp3Inputs = {"chkID3ChangeAlbum", "chkID3ChangeArtist", "chkID3ChangeComment",
                                "chkID3ChangeGenre", "chkID3ChangeTitle", "chkID3ChangeYear",
                                "txtID3NewAlbum", "txtID3NewArtist", "txtID3NewComment", "txtID3NewTitle",
                                "txtID3NewYear", "cboID3NewGenre", "optID3Text", "optID3Num", "scrID3Num",
                                "txtID3NumStart", "optID3NumAsc", "optID3NumDesc", "optID3Keep",
                                "optID3Change", "optID3ReadV1", "optID3ReadV2", "chkID3SafeNames"};

const QStringList kMiscInputs = {"txtID3Separator", "chkReplace", "txtReplaceSource", "txtReplaceWith",
                                 "optExistingLeave", "optExistingKill", "optExistingRename", "cboExt",
                                 "optAtribKeep", "optAtribChange", "chkAtribReadOnly", "chkAtribArchive",
                                 "chkAtribHidden", "chkAtribSystem"};

QStringList enabledOf(const Window& w, const QStringList& names) {
    QStringList on;
    for (const QString& n : names)
        if (QWidget* c = w.find(n); c && c->isEnabled()) on << n;
    return on;
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

bool checked(const Window& w, const QString& name) { return w.find<QAbstractButton>(name)->isChecked(); }

// Clicks the up (or down) arrow of a spin bar as a user would.
void clickArrow(ui::SpinScrollBar* bar, bool up) {
    const QRect r = bar->subControlRect(up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

}  // namespace

class tst_OptionRules : public QObject {
    Q_OBJECT
private slots:
    void partTabsOpenNotInUse();
    void extensionAndMiscOpen();
    void mp3OptionsOpenInKeepState();

    void partRules_data();
    void partRules();
    void partValuesSurviveDisableAndEnable();

    void stepLabelsFollowTheirSpinners();
    void spinnerStopsAtItsEnds();

    void mp3Rules_data();
    void mp3Rules();
    void mp3ValuesSurviveKeep();
    void tagReadingGoesIntoTheRunOptions();
    void titleStepFollowsItsSpinner();

    void miscRules_data();
    void miscRules();
    void extensionAndMiscValuesSurvive();
};

void tst_OptionRules::partTabsOpenNotInUse() {
    Window w;
    QCOMPARE(enabledOf(w, partControls()),
             QStringList({"chkUse_0", "chkUse_1", "chkUse_2", "chkUse_3", "chkUse_4"}));
    for (int i = 0; i < 5; ++i) {
        const auto n = [i](const char* name) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i); };
        QVERIFY(!checked(w, n("chkUse")));
        QCOMPARE(w.find<QAbstractButton>(n("chkUse"))->text(), QString("Use"));
        QCOMPARE(w.find(n("chkUse"))->toolTip(), QString("Use this part"));
        const QStringList on = {"optText", "optAscending", "optID3Title"};
        const QStringList off = {"optNumbers", "optID3", "optOld", "optDescending", "optID3Artist", "optID3Album",
                                 "optID3Comment", "optID3Genre", "optID3Track", "optID3Year"};
        for (const QString& o : on) QVERIFY2(checked(w, n(qPrintable(o))), qPrintable(n(qPrintable(o))));
        for (const QString& o : off) QVERIFY2(!checked(w, n(qPrintable(o))), qPrintable(n(qPrintable(o))));
        QCOMPARE(w.find<QLabel>(n("lblIncr"))->text(), QString("1"));
        QCOMPARE(w.find<QLabel>(n("lblStartCaption"))->text(), QString("Start"));
        QCOMPARE(w.find<QLabel>(n("lblIncrCaption"))->text(), QString("Step"));
        QCOMPARE(w.find(n("txtStart"))->toolTip(), QString("Start value"));
        QVERIFY(w.find<QLineEdit>(n("txtText"))->text().isEmpty());
        QVERIFY(w.find<QLineEdit>(n("txtStart"))->text().isEmpty());
        auto* bar = w.find<QScrollBar>(n("scrCount"));
        QCOMPARE(bar->orientation(), Qt::Vertical);
        QCOMPARE(bar->minimum(), 1);
        QCOMPARE(bar->maximum(), 32767);
        QCOMPARE(bar->value(), 1);
        const QStringList captions = {"Text", "Numbers", "ID3 Info", "Old File name", "Ascending", "Descending",
                                      "Title", "Artist", "Album", "Comment", "Genre", "Track", "Year"};
        const QStringList names = {"optText", "optNumbers", "optID3", "optOld", "optAscending", "optDescending",
                                   "optID3Title", "optID3Artist", "optID3Album", "optID3Comment", "optID3Genre",
                                   "optID3Track", "optID3Year"};
        for (int k = 0; k < names.size(); ++k)
            QCOMPARE(w.find<QAbstractButton>(n(qPrintable(names[k])))->text(), captions[k]);
    }
}

void tst_OptionRules::extensionAndMiscOpen() {
    Window w;
    QVERIFY(checked(w, "optExtOld"));
    QVERIFY(!checked(w, "optExtNew"));
    QCOMPARE(w.find<QAbstractButton>("optExtOld")->text(), QString("Use old extension"));
    QCOMPARE(w.find<QAbstractButton>("optExtNew")->text(), QString("Create new extension"));
    QCOMPARE(w.find<QLabel>("lblNewExt")->text(), QString("New extension:"));
    auto* ext = w.find<QLineEdit>("txtNewExt");
    QVERIFY(!ext->isEnabled());
    QCOMPARE(ext->maxLength(), 3);

    QCOMPARE(sorted(enabledOf(w, kMiscInputs)),
             sorted({"txtID3Separator", "chkReplace", "optExistingLeave", "optExistingKill", "optExistingRename",
                     "optAtribKeep", "optAtribChange"}));
    for (const char* on : {"optExistingLeave", "optAtribKeep"}) QVERIFY(checked(w, on));
    for (const char* off : {"chkReplace", "optExistingKill", "optExistingRename", "optAtribChange",
                            "chkAtribReadOnly", "chkAtribArchive", "chkAtribHidden", "chkAtribSystem"})
        QVERIFY2(!checked(w, off), off);
    const QList<std::pair<const char*, const char*>> captions = {
        {"chkReplace", "Replace"},
        {"optExistingLeave", "Don't rename file"},
        {"optExistingKill", "Delete Existing File"},
        {"optExistingRename", "Rename Existing file following extension"},
        {"optAtribKeep", "Keep As Is"},
        {"optAtribChange", "Change To:"},
        {"chkAtribReadOnly", "Read Only"},
        {"chkAtribArchive", "Archive"},
        {"chkAtribHidden", "Hidden"},
        {"chkAtribSystem", "System"}};
    for (auto [name, caption] : captions) QCOMPARE(w.find<QAbstractButton>(name)->text(), QString(caption));
    QCOMPARE(w.find<QLabel>("lblID3Separator")->text(), QString("ID3 field separator"));
    QCOMPARE(w.find<QLabel>("lblReplaceWith")->text(), QString("With"));
    QCOMPARE(w.find<QLabel>("lblReplaceIn")->text(), QString("In File Name"));
    QCOMPARE(w.find<QGroupBox>("fraExisting")->title(), QString("If File Exists"));
    QCOMPARE(w.find<QGroupBox>("fraAtrib")->title(), QString("Attributes"));
    QCOMPARE(w.find("txtID3Separator")->toolTip(),
             QString("ID3 separator ie. \"artist\" xx \"title\".MP3, where xx is the separator"));

    auto* cbo = w.find<QComboBox>("cboExt");
    QVERIFY(cbo->isEditable());
    QStringList items;
    for (int i = 0; i < cbo->count(); ++i) items << cbo->itemText(i);
    QCOMPARE(items, QStringList({".old", ".xxx", ".ovw", ".rep"}));
    QCOMPARE(cbo->currentText(), QString(".old"));
}

void tst_OptionRules::mp3OptionsOpenInKeepState() {
    Window w;
    QCOMPARE(enabledOf(w, kMp3Inputs),
             QStringList({"optID3Keep", "optID3Change", "optID3ReadV1", "optID3ReadV2", "chkID3SafeNames"}));
    QVERIFY(checked(w, "optID3Keep"));
    for (const char* on : {"optID3Text", "optID3NumAsc", "optID3ReadV2", "chkID3SafeNames", "optID3WriteV2"})
        QVERIFY(checked(w, on));
    for (const char* off : {"optID3Change", "chkID3ChangeArtist", "chkID3ChangeAlbum", "chkID3ChangeComment",
                            "chkID3ChangeYear", "chkID3ChangeGenre", "chkID3ChangeTitle", "optID3Num",
                            "optID3NumDesc", "optID3ReadV1", "optID3WriteV1"})
        QVERIFY2(!checked(w, off), off);
    const QList<std::pair<const char*, const char*>> captions = {
        {"optID3Keep", "Keep As Is / File is not MP3"},
        {"optID3Change", "Change ID3"},
        {"chkID3ChangeArtist", "Change \"Artist\" "},
        {"chkID3ChangeAlbum", "Change \"Album\""},
        {"chkID3ChangeComment", "Change \"Comment\""},
        {"chkID3ChangeYear", "Change \"Year\""},
        {"chkID3ChangeGenre", "Change \"Genre\""},
        {"chkID3ChangeTitle", "Change \"Title\""},
        {"optID3Text", "Text"},
        {"optID3Num", "Numbers"},
        {"optID3NumAsc", "Ascending"},
        {"optID3NumDesc", "Descending"},
        {"optID3ReadV1", "ID3v1 only"},
        {"optID3ReadV2", "ID3v2 first, then ID3v1"},
        {"chkID3SafeNames", "Make tag text fit for file names"},
        {"optID3WriteV1", "ID3v1 only"},
        {"optID3WriteV2", "ID3v1, and the ID3v2 tag the file has"}};
    for (auto [name, caption] : captions) QCOMPARE(w.find<QAbstractButton>(name)->text(), QString(caption));
    QCOMPARE(w.find<QGroupBox>("fraID3Read")->title(), QString("Read tags"));
    QCOMPARE(w.find<QGroupBox>("fraID3Write")->title(), QString("Write tags"));
    QCOMPARE(w.find<QLabel>("ldlID3NumStep")->text(), QString("1"));
    QCOMPARE(w.find<QLabel>("lblID3NumStart")->text(), QString("Start"));
    QCOMPARE(w.find<QLabel>("lblID3NumStepCaption")->text(), QString("Step"));
    QCOMPARE(w.find("txtID3NumStart")->toolTip(), QString("Start value"));
    const QList<std::pair<const char*, int>> limits = {{"txtID3NewArtist", 30}, {"txtID3NewAlbum", 30},
                                                       {"txtID3NewComment", 30}, {"txtID3NewTitle", 30},
                                                       {"txtID3NewYear", 4}};
    for (auto [name, limit] : limits) QCOMPARE(w.find<QLineEdit>(name)->maxLength(), limit);
    auto* bar = w.find<QScrollBar>("scrID3Num");
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 32767);
    QCOMPARE(bar->value(), 1);

    auto* genre = w.find<QComboBox>("cboID3NewGenre");
    QVERIFY(!genre->isEditable());
    QCOMPARE(genre->count(), 115);
    QCOMPARE(genre->currentText(), QString("Blues"));
    QCOMPARE(genre->itemText(1), QString("ClassicRock"));
    QCOMPARE(genre->itemText(84), QString("Bebob"));
    QCOMPARE(genre->itemText(114), QString("Folklore"));
}

void tst_OptionRules::partRules_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("enabled");
    const QStringList uses = {"chkUse_0", "chkUse_1", "chkUse_2", "chkUse_3", "chkUse_4"};
    const auto sources = [](int i) {
        return QStringList{QStringLiteral("optText_%1").arg(i), QStringLiteral("optNumbers_%1").arg(i),
                           QStringLiteral("optOld_%1").arg(i), QStringLiteral("optID3_%1").arg(i)};
    };
    QTest::newRow("Use on the first part: its sources and its text")
        << QStringList{"chkUse_0"} << uses + sources(0) + QStringList{"txtText_0"};
    QTest::newRow("Numbers") << QStringList{"chkUse_0", "optNumbers_0"}
                             << uses + sources(0) +
                                    QStringList{"txtStart_0", "scrCount_0", "optAscending_0", "optDescending_0"};
    QTest::newRow("ID3 Info") << QStringList{"chkUse_0", "optID3_0"}
                              << uses + sources(0) +
                                     QStringList{"optID3Title_0", "optID3Artist_0", "optID3Album_0",
                                                 "optID3Comment_0", "optID3Genre_0", "optID3Track_0", "optID3Year_0"};
    QTest::newRow("Old File name: the sources only") << QStringList{"chkUse_0", "optOld_0"} << uses + sources(0);
    QTest::newRow("Numbers, then Use off") << QStringList{"chkUse_0", "optNumbers_0", "chkUse_0"} << uses;
    QTest::newRow("Numbers, Use off and on again")
        << QStringList{"chkUse_0", "optNumbers_0", "chkUse_0", "chkUse_0"}
        << uses + sources(0) + QStringList{"txtStart_0", "scrCount_0", "optAscending_0", "optDescending_0"};
    QTest::newRow("ID3 Info back to Text") << QStringList{"chkUse_3", "optID3_3", "optText_3"}
                                           << uses + sources(3) + QStringList{"txtText_3"};
    QTest::newRow("Middle part alone") << QStringList{"chkUse_2", "optNumbers_2"}
                                       << uses + sources(2) +
                                              QStringList{"txtStart_2", "scrCount_2", "optAscending_2",
                                                          "optDescending_2"};
    // Text is the source of every part at start: choosing it in one part must not wake the
    // text fields of the parts that are not in use.
    QTest::newRow("Text in one part leaves unused parts disabled")
        << QStringList{"chkUse_0", "optNumbers_0", "optText_0"} << uses + sources(0) + QStringList{"txtText_0"};
    QTest::newRow("two parts, each its own source")
        << QStringList{"chkUse_1", "chkUse_4", "optID3_4", "optOld_1"}
        << uses + sources(1) + sources(4) +
               QStringList{"optID3Title_4", "optID3Artist_4", "optID3Album_4", "optID3Comment_4", "optID3Genre_4",
                           "optID3Track_4", "optID3Year_4"};
    QTest::newRow("a part off again leaves the other in use")
        << QStringList{"chkUse_1", "chkUse_4", "optNumbers_4", "chkUse_1"}
        << uses + sources(4) + QStringList{"txtStart_4", "scrCount_4", "optAscending_4", "optDescending_4"};
}

void tst_OptionRules::partRules() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, enabled);
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    auto* tabs = w.find<QTabWidget>("tabOptions");
    for (const QString& name : clicks) {
        tabs->setCurrentIndex(name.right(1).toInt());
        w.click(name);
    }
    QCOMPARE(sorted(enabledOf(w, partControls())), sorted(enabled));
}

void tst_OptionRules::partValuesSurviveDisableAndEnable() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(1);
    w.click("chkUse_1");
    QTest::keyClicks(w.find("txtText_1"), "Track ");
    w.click("optNumbers_1");
    QTest::keyClicks(w.find("txtStart_1"), "007");
    auto* bar = w.find<ui::SpinScrollBar>("scrCount_1");
    clickArrow(bar, true);
    clickArrow(bar, true);
    w.click("optDescending_1");
    w.click("optID3_1");
    w.click("optID3Album_1");
    w.click("optNumbers_1");

    w.click("chkUse_1");  // off
    QCOMPARE(enabledOf(w, partControls()).filter("_1"), QStringList({"chkUse_1"}));
    w.click("chkUse_1");  // on again
    w.click("optText_1");
    QVERIFY(w.find("txtText_1")->isEnabled());
    QVERIFY(!w.find("txtStart_1")->isEnabled());
    w.click("optNumbers_1");

    QCOMPARE(w.find<QLineEdit>("txtText_1")->text(), QString("Track "));
    QCOMPARE(w.find<QLineEdit>("txtStart_1")->text(), QString("007"));
    QCOMPARE(bar->value(), 3);
    QCOMPARE(w.find<QLabel>("lblIncr_1")->text(), QString("3"));
    QVERIFY(checked(w, "optDescending_1"));
    QVERIFY(!checked(w, "optAscending_1"));
    QVERIFY(checked(w, "optID3Album_1"));
    QVERIFY(!checked(w, "optID3Title_1"));
    QVERIFY(checked(w, "optNumbers_1"));
    // The other parts kept their own choices.
    for (int i : {0, 2, 3, 4}) {
        QVERIFY(checked(w, QStringLiteral("optText_%1").arg(i)));
        QVERIFY(checked(w, QStringLiteral("optAscending_%1").arg(i)));
        QVERIFY(checked(w, QStringLiteral("optID3Title_%1").arg(i)));
    }
}

void tst_OptionRules::stepLabelsFollowTheirSpinners() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    for (int i : {1, 3}) {
        w.find<QTabWidget>("tabOptions")->setCurrentIndex(i);
        w.click(QStringLiteral("chkUse_%1").arg(i));
        w.click(QStringLiteral("optNumbers_%1").arg(i));
    }
    auto* second = w.find<ui::SpinScrollBar>("scrCount_1");
    auto* fourth = w.find<ui::SpinScrollBar>("scrCount_3");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(3);
    for (int k = 0; k < 4; ++k) clickArrow(fourth, true);
    QCOMPARE(w.find<QLabel>("lblIncr_3")->text(), QString("5"));

    // A label that no longer shows its spinner is put right by the next change anywhere.
    w.find<QLabel>("lblIncr_0")->setText("9");
    w.find<QLabel>("lblIncr_3")->setText("9");
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(1);
    clickArrow(second, true);
    QStringList labels;
    for (int i = 0; i < 5; ++i) labels << w.find<QLabel>(QStringLiteral("lblIncr_%1").arg(i))->text();
    QCOMPARE(labels, QStringList({"1", "2", "1", "5", "1"}));

    clickArrow(second, false);
    clickArrow(second, false);  // already at the bottom
    QCOMPARE(second->value(), 1);
    QCOMPARE(w.find<QLabel>("lblIncr_1")->text(), QString("1"));
}

void tst_OptionRules::spinnerStopsAtItsEnds() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.click("chkUse_0");
    w.click("optNumbers_0");
    auto* bar = w.find<ui::SpinScrollBar>("scrCount_0");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);  // the top end of the bar
    QCOMPARE(bar->value(), 32767);
    clickArrow(bar, true);
    QCOMPARE(bar->value(), 32767);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("32767"));
    clickArrow(bar, false);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("32766"));
    QTest::keyClick(bar, Qt::Key_Up);  // up raises, as the arrow does
    QCOMPARE(bar->value(), 32767);
    QTest::keyClick(bar, Qt::Key_Home);
    QCOMPARE(bar->value(), 1);
    QTest::keyClick(bar, Qt::Key_Down);
    QCOMPARE(bar->value(), 1);
    QCOMPARE(w.find<QLabel>("lblIncr_0")->text(), QString("1"));
}

void tst_OptionRules::mp3Rules_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("enabled");
    const QStringList boxes = {"chkID3ChangeAlbum", "chkID3ChangeArtist", "chkID3ChangeComment",
                               "chkID3ChangeGenre", "chkID3ChangeTitle", "chkID3ChangeYear"};
    // Which tag names read from has nothing to do with writing tags.
    const QStringList always = {"optID3Keep", "optID3Change", "optID3ReadV1", "optID3ReadV2", "chkID3SafeNames"};
    const QStringList numbering = {"scrID3Num", "txtID3NumStart", "optID3NumAsc", "optID3NumDesc"};
    QTest::newRow("Change ID3: the six boxes") << QStringList{"optID3Change"} << always + boxes;
    QTest::newRow("Change Title in text mode")
        << QStringList{"optID3Change", "chkID3ChangeTitle"}
        << always + boxes + QStringList{"optID3Text", "txtID3NewTitle", "optID3Num"};
    QTest::newRow("numbered title") << QStringList{"optID3Change", "chkID3ChangeTitle", "optID3Num"}
                                    << always + boxes + QStringList{"optID3Text", "optID3Num"} + numbering;
    QTest::newRow("numbered title, back to text")
        << QStringList{"optID3Change", "chkID3ChangeTitle", "optID3Num", "optID3Text"}
        << always + boxes + QStringList{"optID3Text", "txtID3NewTitle", "optID3Num"};
    QTest::newRow("Change ID3 again in numbered mode also enables the title text")
        << QStringList{"optID3Change", "chkID3ChangeTitle", "optID3Num", "optID3Keep", "optID3Change"}
        << always + boxes + QStringList{"txtID3NewTitle", "optID3Text", "optID3Num"} + numbering;
    QTest::newRow("Title box off and on in numbered mode leaves the title text off")
        << QStringList{"optID3Change", "chkID3ChangeTitle", "optID3Num", "chkID3ChangeTitle", "chkID3ChangeTitle"}
        << always + boxes + QStringList{"optID3Text", "optID3Num"} + numbering;
    QTest::newRow("Title box off") << QStringList{"optID3Change", "chkID3ChangeTitle", "chkID3ChangeTitle"}
                                   << always + boxes;
    QTest::newRow("artist and genre")
        << QStringList{"optID3Change", "chkID3ChangeArtist", "chkID3ChangeGenre"}
        << always + boxes + QStringList{"txtID3NewArtist", "cboID3NewGenre"};
    QTest::newRow("album, comment, year, one off again")
        << QStringList{"optID3Change", "chkID3ChangeAlbum", "chkID3ChangeComment", "chkID3ChangeYear",
                       "chkID3ChangeComment"}
        << always + boxes + QStringList{"txtID3NewAlbum", "txtID3NewYear"};
    QTest::newRow("Keep disables everything")
        << QStringList{"optID3Change", "chkID3ChangeArtist", "chkID3ChangeTitle", "optID3Num", "optID3Keep"}
        << always;
    QTest::newRow("Change again brings back the checked inputs")
        << QStringList{"optID3Change", "chkID3ChangeArtist", "chkID3ChangeTitle", "optID3Keep", "optID3Change"}
        << always + boxes + QStringList{"txtID3NewArtist", "optID3Text", "txtID3NewTitle", "optID3Num"};
}

void tst_OptionRules::mp3Rules() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, enabled);
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    for (const QString& name : clicks) w.click(name);
    QCOMPARE(sorted(enabledOf(w, kMp3Inputs)), sorted(enabled));
}

void tst_OptionRules::mp3ValuesSurviveKeep() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("optID3Change");
    for (const char* box : {"chkID3ChangeArtist", "chkID3ChangeYear", "chkID3ChangeGenre", "chkID3ChangeTitle"})
        w.click(box);
    QTest::keyClicks(w.find("txtID3NewArtist"), "Nobody");
    QTest::keyClicks(w.find("txtID3NewYear"), "1999");
    auto* genre = w.find<QComboBox>("cboID3NewGenre");
    genre->setFocus();
    QTest::keyClick(genre, Qt::Key_Down);  // Blues -> ClassicRock
    w.click("optID3Num");
    QTest::keyClicks(w.find("txtID3NumStart"), "10");
    w.click("optID3NumDesc");

    w.click("optID3Keep");
    QCOMPARE(enabledOf(w, kMp3Inputs),
             QStringList({"optID3Keep", "optID3Change", "optID3ReadV1", "optID3ReadV2", "chkID3SafeNames"}));
    w.click("optID3Change");

    for (const char* box : {"chkID3ChangeArtist", "chkID3ChangeYear", "chkID3ChangeGenre", "chkID3ChangeTitle",
                            "optID3Num", "optID3NumDesc"})
        QVERIFY2(checked(w, box), box);
    QVERIFY(!checked(w, "chkID3ChangeAlbum"));
    QCOMPARE(w.find<QLineEdit>("txtID3NewArtist")->text(), QString("Nobody"));
    QCOMPARE(w.find<QLineEdit>("txtID3NewYear")->text(), QString("1999"));
    QCOMPARE(w.find<QLineEdit>("txtID3NumStart")->text(), QString("10"));
    QCOMPARE(genre->currentText(), QString("ClassicRock"));

    const engine::RenameOptions o = w.window->renameOptions();
    QCOMPARE(o.chkID3ChangeArtist, 1);
    QCOMPARE(QString::fromStdString(o.txtID3NewArtist), QString("Nobody"));
    QCOMPARE(o.cboID3NewGenre, 1);
    QVERIFY(o.optID3Num && !o.optID3Text && o.optID3NumDesc && !o.optID3NumAsc);
    QVERIFY(o.optID3Change && !o.optID3Keep);
}

void tst_OptionRules::tagReadingGoesIntoTheRunOptions() {
    Window w;
    engine::RenameOptions o = w.window->renameOptions();
    QVERIFY(!o.optID3ReadV1 && o.optID3ReadV2);
    QCOMPARE(o.chkID3SafeNames, 1);
    QVERIFY(!o.optID3WriteV1 && o.optID3WriteV2);

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    w.click("optID3ReadV1");
    w.click("optID3WriteV1");
    w.click("chkID3SafeNames");
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    for (const char* c : {"chkUse_0", "optID3_0", "optID3Track_0"}) w.click(c);
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(3);
    for (const char* c : {"chkUse_3", "optID3_3", "optID3Year_3"}) w.click(c);
    o = w.window->renameOptions();
    QVERIFY(o.optID3ReadV1 && !o.optID3ReadV2);
    QCOMPARE(o.chkID3SafeNames, 0);
    QVERIFY(o.optID3WriteV1 && !o.optID3WriteV2);
    QVERIFY(o.optID3Track[0] && !o.optID3Title[0] && !o.optID3Year[0]);
    QVERIFY(o.optID3Year[3] && !o.optID3Track[3] && !o.optID3Title[3]);
    QVERIFY(o.optID3Title[1] && !o.optID3Track[1] && !o.optID3Year[1]);
}

void tst_OptionRules::titleStepFollowsItsSpinner() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(2);
    for (const char* c : {"optID3Change", "chkID3ChangeTitle", "optID3Num"}) w.click(c);
    auto* bar = w.find<ui::SpinScrollBar>("scrID3Num");
    clickArrow(bar, false);  // at 1 already: nothing
    QCOMPARE(w.find<QLabel>("ldlID3NumStep")->text(), QString("1"));
    for (int k = 0; k < 3; ++k) clickArrow(bar, true);
    QCOMPARE(w.find<QLabel>("ldlID3NumStep")->text(), QString("4"));
    QCOMPARE(w.window->renameOptions().ldlID3NumStep, std::string("4"));
}

void tst_OptionRules::miscRules_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("enabled");
    const QStringList always = {"txtID3Separator", "chkReplace", "optExistingLeave", "optExistingKill",
                                "optExistingRename", "optAtribKeep", "optAtribChange"};
    const QStringList attributes = {"chkAtribReadOnly", "chkAtribArchive", "chkAtribHidden", "chkAtribSystem"};
    QTest::newRow("Replace on") << QStringList{"chkReplace"}
                                << always + QStringList{"txtReplaceSource", "txtReplaceWith"};
    QTest::newRow("Replace on and off") << QStringList{"chkReplace", "chkReplace"} << always;
    QTest::newRow("Rename existing") << QStringList{"optExistingRename"} << always + QStringList{"cboExt"};
    QTest::newRow("Rename existing, then Delete") << QStringList{"optExistingRename", "optExistingKill"} << always;
    QTest::newRow("Rename existing, then Don't rename")
        << QStringList{"optExistingRename", "optExistingLeave"} << always;
    QTest::newRow("Change attributes") << QStringList{"optAtribChange"} << always + attributes;
    QTest::newRow("Change attributes, then Keep") << QStringList{"optAtribChange", "optAtribKeep"} << always;
    QTest::newRow("all three at once") << QStringList{"chkReplace", "optExistingRename", "optAtribChange"}
                                       << always + QStringList{"txtReplaceSource", "txtReplaceWith", "cboExt"} +
                                              attributes;
}

void tst_OptionRules::miscRules() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, enabled);
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    for (const QString& name : clicks) w.click(name);
    QCOMPARE(sorted(enabledOf(w, kMiscInputs)), sorted(enabled));
}

void tst_OptionRules::extensionAndMiscValuesSurvive() {
    Window w;
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    w.find<QTabWidget>("tabOptions")->setCurrentIndex(5);
    w.click("optExtNew");
    QVERIFY(w.find("txtNewExt")->isEnabled());
    QTest::keyClicks(w.find("txtNewExt"), "ogg");
    w.click("optExtOld");
    QVERIFY(!w.find("txtNewExt")->isEnabled());
    QCOMPARE(w.find<QLineEdit>("txtNewExt")->text(), QString("ogg"));

    w.find<QTabWidget>("SSTab1")->setCurrentIndex(3);
    w.click("chkReplace");
    QTest::keyClicks(w.find("txtReplaceSource"), "_");
    QTest::keyClicks(w.find("txtReplaceWith"), " ");
    w.click("chkReplace");
    QCOMPARE(w.find<QLineEdit>("txtReplaceSource")->text(), QString("_"));
    QCOMPARE(w.find<QLineEdit>("txtReplaceWith")->text(), QString(" "));

    w.click("optExistingRename");
    auto* cbo = w.find<QComboBox>("cboExt");
    QCOMPARE(cbo->currentText(), QString(".old"));
    cbo->setFocus();
    QTest::keyClick(cbo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cbo, "bak");
    w.click("optExistingLeave");
    QVERIFY(!cbo->isEnabled());
    QCOMPARE(cbo->currentText(), QString("bak"));
    QCOMPARE(cbo->count(), 4);

    w.click("optAtribChange");
    w.click("chkAtribHidden");
    w.click("optAtribKeep");
    QVERIFY(!w.find("chkAtribHidden")->isEnabled());
    QVERIFY(checked(w, "chkAtribHidden"));

    const engine::RenameOptions o = w.window->renameOptions();
    QCOMPARE(QString::fromStdString(o.txtNewExt), QString("ogg"));
    QVERIFY(o.optExtOld && !o.optExtNew);
    QCOMPARE(o.chkReplace, 0);
    QCOMPARE(QString::fromStdString(o.txtReplaceSource), QString("_"));
    QCOMPARE(QString::fromStdString(o.cboExt), QString("bak"));
    QVERIFY(o.optExistingLeave && !o.optExistingRename);
    QCOMPARE(o.chkAtribHidden, 1);
    QVERIFY(o.optAtribKeep && !o.optAtribChange);
}

BMX_TEST_MAIN(tst_OptionRules)
#include "tst_OptionRules.moc"
