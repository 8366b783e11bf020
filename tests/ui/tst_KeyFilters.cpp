// Characters refused as they are typed: the message each field shows, and what the field
// holds afterwards. Nothing the user typed apart from the refused character may be lost.
#include "TestMain.h"
#include "UiFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using uitest::Window;

namespace {

const QString kFileName =
    "Invalid character. Filename cannot contain the following characters: \\ / : * ? \" < > | ";
const QString kExtension =
    "Invalid character. File extension cannot contain the following characters: \\ / : * ? \" < > | ";
const QString kDot = "You do not need to add . ( dot )to the file extension";
const QString kDigits = "Only numbers";

// Clicks that make a field usable, as a user would, and the tab it is on.
struct Route {
    int tab;
    int optionsTab;
    QStringList clicks;
};

Route routeTo(const QString& field) {
    if (field.startsWith("txtText_")) return {1, field.right(1).toInt(), {"chkUse_" + field.right(1)}};
    if (field.startsWith("txtStart_"))
        return {1, field.right(1).toInt(), {"chkUse_" + field.right(1), "optNumbers_" + field.right(1)}};
    if (field == "txtNewExt") return {1, 5, {"optExtNew"}};
    if (field == "txtID3NewYear") return {2, -1, {"optID3Change", "chkID3ChangeYear"}};
    if (field == "txtID3NumStart") return {2, -1, {"optID3Change", "chkID3ChangeTitle", "optID3Num"}};
    if (field == "txtID3NewArtist") return {2, -1, {"optID3Change", "chkID3ChangeArtist"}};
    if (field == "txtReplaceSource" || field == "txtReplaceWith") return {3, -1, {"chkReplace"}};
    return {3, -1, {}};
}

QLineEdit* openField(const Window& w, const QString& field) {
    const Route r = routeTo(field);
    w.find<QTabWidget>("SSTab1")->setCurrentIndex(r.tab);
    if (r.optionsTab >= 0) w.find<QTabWidget>("tabOptions")->setCurrentIndex(r.optionsTab);
    for (const QString& c : r.clicks) w.click(c);
    auto* f = w.find<QLineEdit>(field);
    f->setFocus();
    return f;
}

}  // namespace

class tst_KeyFilters : public QObject {
    Q_OBJECT
private slots:
    void typing_data();
    void typing();
    void refusedKeyKeepsTheSelection();
    void refusedKeyInAFullFieldKeepsItsText();
    void inputMethodTextIsFilteredToo();
    void controlKeys_data();
    void controlKeys();
};

void tst_KeyFilters::typing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("text");

    QTest::newRow("part text: a*b") << "txtText_0" << "a*b" << QStringList{kFileName} << "ab";
    QTest::newRow("part text: dash and dot pass") << "txtText_2" << "-.x" << QStringList{} << "-.x";
    QTest::newRow("part text: all nine refused")
        << "txtText_4" << "a\\/:*?\"<>|b" << QStringList(9, kFileName) << "ab";
    QTest::newRow("part text: other characters pass") << "txtText_1" << "x (1) & ;'=" << QStringList{}
                                                      << "x (1) & ;'=";
    QTest::newRow("start value: 12x") << "txtStart_0" << "12x" << QStringList{kDigits} << "12";
    QTest::newRow("start value: sign and space refused") << "txtStart_3" << "-1 0" << QStringList(2, kDigits)
                                                         << "10";
    QTest::newRow("extension: dot") << "txtNewExt" << "." << QStringList{kDot} << "";
    QTest::newRow("extension: mp3") << "txtNewExt" << "mp3" << QStringList{} << "mp3";
    QTest::newRow("extension: m/p.3") << "txtNewExt" << "m/p.3" << QStringList{kExtension, kDot} << "mp3";
    QTest::newRow("separator: colon") << "txtID3Separator" << " : " << QStringList{kFileName} << "  ";
    QTest::newRow("replace source: question mark") << "txtReplaceSource" << "a?" << QStringList{kFileName} << "a";
    QTest::newRow("replace with: pipe") << "txtReplaceWith" << "|_" << QStringList{kFileName} << "_";
    QTest::newRow("year: 19x99, a fifth digit does not fit")
        << "txtID3NewYear" << "19x995" << QStringList{kDigits} << "1999";
    QTest::newRow("title start: 7a0") << "txtID3NumStart" << "7a0" << QStringList{kDigits} << "70";
    QTest::newRow("artist is not filtered") << "txtID3NewArtist" << "AC/DC: *" << QStringList{} << "AC/DC: *";
}

void tst_KeyFilters::typing() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, text);
    Window w;
    QLineEdit* f = openField(w, field);
    QVERIFY(f->isEnabled());
    QTest::keyClicks(f, typed);
    QCOMPARE(w.messages, messages);
    QCOMPARE(f->text(), text);
}

void tst_KeyFilters::refusedKeyKeepsTheSelection() {
    Window w;
    QLineEdit* f = openField(w, "txtText_0");
    QTest::keyClicks(f, "Track");
    f->setSelection(1, 3);  // "rac"
    QTest::keyClicks(f, "*");
    QCOMPARE(w.messages, QStringList{kFileName});
    QCOMPARE(f->text(), QString("Track"));
    QCOMPARE(f->selectedText(), QString("rac"));
    QTest::keyClicks(f, "u");  // the selection is still there to be replaced
    QCOMPARE(f->text(), QString("Tuk"));
}

void tst_KeyFilters::refusedKeyInAFullFieldKeepsItsText() {
    Window w;
    QLineEdit* f = openField(w, "txtNewExt");
    QTest::keyClicks(f, "mp3");
    QTest::keyClicks(f, ".");
    QCOMPARE(w.messages, QStringList{kDot});
    QCOMPARE(f->text(), QString("mp3"));
    f->setCursorPosition(1);
    QTest::keyClicks(f, "<");
    QCOMPARE(f->text(), QString("mp3"));
    QCOMPARE(f->cursorPosition(), 1);
    QCOMPARE(w.messages, QStringList({kDot, kExtension}));
}

void tst_KeyFilters::inputMethodTextIsFilteredToo() {
    Window w;
    QLineEdit* f = openField(w, "txtText_0");
    QTest::keyClicks(f, "x");
    QInputMethodEvent commit;
    commit.setCommitString("a*b?c");
    QApplication::sendEvent(f, &commit);
    QCOMPARE(f->text(), QString("xabc"));
    QCOMPARE(w.messages, QStringList({kFileName, kFileName}));

    QLineEdit* digits = openField(w, "txtStart_0");
    QInputMethodEvent numbers;
    numbers.setCommitString("1x2");
    QApplication::sendEvent(digits, &numbers);
    QCOMPARE(digits->text(), QString("12"));
    QCOMPARE(w.messages.size(), 3);
    QCOMPARE(w.messages.last(), kDigits);
}

void tst_KeyFilters::controlKeys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("text");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // Each field holds "12" with the cursor at its end before the key.
    QTest::newRow("digits: Backspace passes") << "txtStart_0" << int(Qt::Key_Backspace) << none << QStringList{}
                                              << "1";
    QTest::newRow("digits: Enter refused") << "txtStart_0" << int(Qt::Key_Return) << none << QStringList{kDigits}
                                           << "12";
    QTest::newRow("digits: Ctrl+A refused, nothing selected or lost")
        << "txtID3NumStart" << int(Qt::Key_A) << ctrl << QStringList{kDigits} << "12";
    QTest::newRow("digits: Ctrl+C refused") << "txtStart_1" << int(Qt::Key_C) << ctrl << QStringList{kDigits}
                                            << "12";
    QTest::newRow("digits: Escape refused") << "txtID3NewYear" << int(Qt::Key_Escape) << none
                                            << QStringList{kDigits} << "12";
    QTest::newRow("digits: Left arrow types nothing") << "txtStart_0" << int(Qt::Key_Left) << none << QStringList{}
                                                      << "12";
    QTest::newRow("digits: Delete types nothing") << "txtStart_0" << int(Qt::Key_Delete) << none << QStringList{}
                                                  << "12";
    QTest::newRow("digits: Tab moves on") << "txtStart_0" << int(Qt::Key_Tab) << none << QStringList{} << "12";
    QTest::newRow("file name: Backspace passes") << "txtText_0" << int(Qt::Key_Backspace) << none
                                                 << QStringList{} << "1";
    QTest::newRow("file name: Enter passes") << "txtText_0" << int(Qt::Key_Return) << none << QStringList{}
                                             << "12";
    QTest::newRow("file name: Ctrl+A passes") << "txtReplaceWith" << int(Qt::Key_A) << ctrl << QStringList{}
                                              << "12";
    QTest::newRow("extension: Backspace passes") << "txtNewExt" << int(Qt::Key_Backspace) << none << QStringList{}
                                                 << "1";
}

void tst_KeyFilters::controlKeys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, messages);
    QFETCH(QString, text);
    Window w;
    QLineEdit* f = openField(w, field);
    QTest::keyClicks(f, "12");
    QTest::keyClick(f, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.messages, messages);
    QCOMPARE(f->text(), text);
    if (key == Qt::Key_A && messages.isEmpty()) QCOMPARE(f->selectedText(), QString("12"));
    if (key == Qt::Key_A && !messages.isEmpty()) QVERIFY(!f->hasSelectedText());
}

BMX_TEST_MAIN(tst_KeyFilters)
#include "tst_KeyFilters.moc"
