// "Files to convert" as a list of two columns: the file and the name GO would give it, kept up
// to date as options change; sorting by a header, moving entries with buttons, keys and the
// mouse, Delete, and files dropped from a file manager.
#include "TestMain.h"
#include "UiFixture.h"
#include "engine/TagCache.h"
#include "ui/ConversionListView.h"
#include "ui/FilesPage.h"
#include "ui/NameListModel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QtTest>

#include <map>
#include <string>
#include <vector>

using uitest::Window;
using Snapshot = std::map<std::string, std::string>;
using Model = ui::ConversionListModel;

namespace {

// Brings the tab a control is on to the front, as a user would before using it.
QWidget* shown(Window& w, const QString& name) {
    QWidget* control = w.find(name);
    for (QWidget* child = control; child; child = child->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(child);
            if (index >= 0) tabs->setCurrentIndex(index);
        }
    }
    return control;
}

void click(Window& w, const QString& name) {
    shown(w, name);
    w.click(name);
}

void type(Window& w, const QString& name, const QString& text) {
    auto* field = qobject_cast<QLineEdit*>(shown(w, name));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

struct Fixture {
    Window w;
    ui::FilesPage* page;
    ui::ConversionListView* view;
    explicit Fixture(std::initializer_list<const char*> names) {
        for (const char* name : names) w.files.write(name, std::string("bytes of ") + name);
        page = w.window->findChild<ui::FilesPage*>();
        view = w.find<ui::ConversionListView>("lstConvert");
        page->refreshSourceList();
        w.click("cmdAddAll");
    }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, c).data().toString();
        return out;
    }
    QStringList files() const { return column(Model::File); }
    QStringList newNames() { return w.settle() ? column(Model::NewName) : QStringList{"(never settled)"}; }
    void select(std::initializer_list<int> rows) const {
        view->selectionModel()->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QList<int> selected() const {
        QList<int> rows;
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void clickHeader(int section) const {
        QHeaderView* header = view->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2));
    }
    // A drag that arrives over a row of the list (the end when row is past the last) and drops.
    Qt::DropAction drop(QMimeData* data, int row, Qt::DropAction proposed = Qt::CopyAction) const {
        QWidget* target = view->viewport();
        const QPoint at = row < view->model()->rowCount()
                              ? view->visualRect(view->model()->index(row, 0)).topLeft() + QPoint(4, 1)
                              : QPoint(4, target->height() - 2);
        const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, possible, data, Qt::LeftButton, {});
        enter.setDropAction(proposed);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, possible, data, Qt::LeftButton, {});
        move.setDropAction(proposed);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(at, possible, data, Qt::LeftButton, {});
        dropped.setDropAction(proposed);
        QApplication::sendEvent(target, &dropped);
        delete data;
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    }
};

}  // namespace

class tst_ConversionList : public QObject {
    Q_OBJECT
private slots:
    // The column follows each kind of change without a click: typed text, a part switched on,
    // a start value, the extension, the replacement.
    void newNamesFollowEveryChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("newNames");
        QTest::newRow("text typed") << "text" << QStringList{"Song.mp3", "Song.mp3"};
        QTest::newRow("part switched on") << "numbers" << QStringList{"Take 1.mp3", "Take 2.mp3"};
        QTest::newRow("start value") << "start" << QStringList{"Take 7.mp3", "Take 8.mp3"};
        QTest::newRow("new extension") << "extension" << QStringList{"Take.ogg", "Take.ogg"};
        QTest::newRow("replacement") << "replace" << QStringList{"Tune.mp3", "Tune.mp3"};
    }
    void newNamesFollowEveryChange() {
        QFETCH(QString, change);
        QFETCH(QStringList, newNames);
        Fixture f({"a.mp3", "b.mp3"});
        // No part in use: GO would rename nothing, and every row is marked with its words.
        QCOMPARE(f.newNames(), (QStringList{"", ""}));
        const QModelIndex first = f.view->model()->index(0, Model::NewName);
        QCOMPARE(first.data(Model::RenamedRole), QVariant(false));
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), QString("You have to define a new filename."));
        QVERIFY(!first.data(Qt::DecorationRole).isNull());

        click(f.w, "chkUse_0");
        type(f.w, "txtText_0", "Take");
        QCOMPARE(f.newNames(), (QStringList{"Take.mp3", "Take.mp3"}));
        if (change == "text") {
            type(f.w, "txtText_0", "Song");
        } else if (change == "numbers" || change == "start") {
            click(f.w, "chkUse_1");
            click(f.w, "optNumbers_1");
            type(f.w, "txtStart_1", change == "start" ? "7" : "1");
        } else if (change == "extension") {
            click(f.w, "optExtNew");
            type(f.w, "txtNewExt", "ogg");
        } else if (change == "replace") {
            click(f.w, "chkReplace");
            type(f.w, "txtReplaceSource", "Take");
            type(f.w, "txtReplaceWith", "Tune");
        }
        QCOMPARE(f.newNames(), newNames);
        // Two files given one name: the second is marked, its note as the tooltip.
        const bool clash = newNames[0] == newNames[1];
        const QModelIndex second = f.view->model()->index(1, Model::NewName);
        QCOMPARE(second.data(Model::RenamedRole).toBool(), !clash);
        QCOMPARE(second.data(Qt::DecorationRole).isNull(), !clash);
        QCOMPARE(second.data(Qt::ToolTipRole).toString(),
                 clash ? "not renamed: " + newNames[1] + " already exists"
                       : QString::fromStdString(f.w.files.stored()) + newNames[1]);
        QCOMPARE(f.w.messages, QStringList{});
    }

    // The column says what GO then does, also for a taken name and the destination moving.
    void newNamesAreWhatGoDoes() {
        Fixture f({"a.mp3", "b.mp3", "c.mp3"});
        f.w.files.mkdir("out");
        f.w.files.write("out/Take 2.mp3", "already there");
        click(f.w, "chkUse_0");
        type(f.w, "txtText_0", "Take");
        click(f.w, "chkUse_1");
        click(f.w, "optNumbers_1");
        type(f.w, "txtStart_1", "1");
        QCOMPARE(f.newNames(), (QStringList{"Take 1.mp3", "Take 2.mp3", "Take 3.mp3"}));
        QCOMPARE(f.view->model()->index(1, Model::NewName).data(Model::RenamedRole), QVariant(true));

        f.page->addDropped({});  // nothing dropped changes nothing
        auto* dirDest = f.w.find<QWidget>("dirDest");
        QVERIFY(dirDest);
        // The destination moves into "out", where the second name is taken.
        const std::string out = (f.w.files.path() / "out").string();
        QMetaObject::invokeMethod(dirDest, "openRequested", Q_ARG(QByteArray, QByteArray::fromStdString(out)));
        QCOMPARE(f.page->destinationDirectory(), out);
        QCOMPARE(f.newNames(), (QStringList{"Take 1.mp3", "Take 2.mp3", "Take 3.mp3"}));
        const QModelIndex taken = f.view->model()->index(1, Model::NewName);
        QCOMPARE(taken.data(Model::RenamedRole), QVariant(false));
        QCOMPARE(taken.data(Qt::ToolTipRole).toString(), QString("not renamed: Take 2.mp3 already exists"));

        Snapshot expected{{"out/Take 2.mp3", "already there"}};
        for (int r = 0; r < 3; ++r) {
            const QString file = f.files()[r];
            const bool renamed = f.view->model()->index(r, Model::NewName).data(Model::RenamedRole).toBool();
            expected[renamed ? "out/" + f.column(Model::NewName)[r].toStdString() : file.toStdString()] =
                "bytes of " + file.toStdString();
        }
        f.w.click("cmdGO");
        QCOMPARE(f.w.files.snapshot(), expected);
    }

    // Files changed by another program while the window was in the background: coming back
    // to it, the column says what GO would do now. A tag edited in place has the length it
    // had; the tag read before is not taken for it, and GO does what the column says.
    void newNamesAreLookedAtAgainWhenTheWindowIsActivated_data() {
        QTest::addColumn<bool>("tagChanged");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("its new name taken") << false << "Song.mp3" << false;
        QTest::newRow("its tag changed") << true << "New.mp3" << true;
    }
    void newNamesAreLookedAtAgainWhenTheWindowIsActivated() {
        QFETCH(bool, tagChanged);
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        Fixture f({"a.mp3"});
        const auto tagged = [](const char* artist) {
            return std::string(400, '\x11') + "TAG" + std::string(30, ' ') + artist + std::string(27, ' ') +
                   std::string(30 + 4 + 30, ' ') + "\x01";
        };
        click(f.w, "chkUse_0");
        if (tagChanged) {
            f.w.files.write("a.mp3", tagged("Old"));
            // Long enough unchanged for what is read of it to be kept.
            QTest::qWait(static_cast<int>(engine::TagCache::kSettledNs / 1'000'000) + 200);
            click(f.w, "optID3_0");
            click(f.w, "optID3Artist_0");
            QCOMPARE(f.newNames(), QStringList{"Old.mp3"});
            type(f.w, "txtText_0", "x");  // another dry run, with the tag read before
            QCOMPARE(f.newNames(), QStringList{"Old.mp3"});
            f.w.files.write("a.mp3", tagged("New"));
        } else {
            type(f.w, "txtText_0", "Song");
            QCOMPARE(f.newNames(), QStringList{"Song.mp3"});
            f.w.files.write("Song.mp3", "made elsewhere");
        }
        QEvent activated(QEvent::WindowActivate);
        QApplication::sendEvent(f.w.window.get(), &activated);
        QCOMPARE(f.newNames(), QStringList{newName});
        QCOMPARE(f.view->model()->index(0, Model::NewName).data(Model::RenamedRole), QVariant(renamed));
        if (!tagChanged) return;
        f.w.click("cmdGO");
        QCOMPARE(f.w.files.snapshot(), (Snapshot{{"New.mp3", tagged("New")}}));
    }

    // A header click sorts the list itself, as people read names; the running numbers follow.
    void headerClickSortsTheList() {
        Fixture f({"b 10.mp3", "B 2.mp3", "a.mp3"});
        click(f.w, "chkUse_0");
        click(f.w, "optNumbers_0");
        type(f.w, "txtStart_0", "1");
        click(f.w, "chkUse_1");
        click(f.w, "optOld_1");
        f.w.find<QTabWidget>("SSTab1")->setCurrentIndex(0);
        QCOMPARE(f.files(), (QStringList{"B 2.mp3", "a.mp3", "b 10.mp3"}));
        f.select({1});
        f.clickHeader(Model::File);
        QCOMPARE(f.files(), (QStringList{"a.mp3", "B 2.mp3", "b 10.mp3"}));
        QCOMPARE(f.selected(), QList<int>{0});
        QCOMPARE(f.newNames(), (QStringList{" 1a.mp3", " 2B 2.mp3", " 3b 10.mp3"}));
        QCOMPARE(f.view->header()->sortIndicatorSection(), int(Model::File));
        f.clickHeader(Model::File);
        QCOMPARE(f.files(), (QStringList{"b 10.mp3", "B 2.mp3", "a.mp3"}));
        QCOMPARE(f.newNames(), (QStringList{" 1b 10.mp3", " 2B 2.mp3", " 3a.mp3"}));
        // By the new names: the numbers come first, so the order stays; what GO runs is the list.
        f.clickHeader(Model::NewName);
        QCOMPARE(f.files(), (QStringList{"b 10.mp3", "B 2.mp3", "a.mp3"}));
        QCOMPARE(f.page->conversionList().at(0).name, std::string("b 10.mp3"));
    }

    // Up and Down, by button and by Ctrl+arrow: a block moves together and stops at the end.
    void selectedEntriesMove_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::newRow("two apart, up") << QList<int>{1, 3} << "cmdUp" << QStringList{"1", "0", "3", "2", "4"} << QList<int>{0, 2};
        QTest::newRow("block at the top, up") << QList<int>{0, 1, 3} << "cmdUp" << QStringList{"0", "1", "3", "2", "4"}
                                               << QList<int>{0, 1, 2};
        QTest::newRow("block at the bottom, down") << QList<int>{3, 4} << "cmdDown" << QStringList{"0", "1", "2", "3", "4"}
                                                    << QList<int>{3, 4};
        QTest::newRow("Ctrl+Down") << QList<int>{0, 2} << "ctrl+down" << QStringList{"1", "0", "3", "2", "4"} << QList<int>{1, 3};
        QTest::newRow("Ctrl+Up") << QList<int>{4} << "ctrl+up" << QStringList{"0", "1", "2", "4", "3"} << QList<int>{3};
    }
    void selectedEntriesMove() {
        QFETCH(QList<int>, rows);
        QFETCH(QString, how);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, selectedAfter);
        Fixture f({"0", "1", "2", "3", "4"});
        f.view->selectionModel()->clearSelection();
        for (int r : rows)
            f.view->selectionModel()->select(f.view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (how.startsWith("cmd")) {
            f.w.click(how);
        } else {
            f.view->setFocus();
            QTest::keyClick(f.view, how == "ctrl+up" ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
        }
        QCOMPARE(f.files(), order);
        QCOMPARE(f.selected(), selectedAfter);
        std::vector<std::string> names;
        for (const auto& e : f.page->conversionList().entries()) names.push_back(e.name);
        QCOMPARE(QString::fromStdString(names[0]), order[0]);
    }

    void deleteKeyRemovesTheSelectedEntries() {
        Fixture f({"a.mp3", "b.mp3", "c.mp3"});
        f.select({0, 2});
        f.view->setFocus();
        QTest::keyClick(f.view, Qt::Key_Delete);
        QCOMPARE(f.files(), QStringList{"b.mp3"});
        // As "<--": the names go back to the source list.
        QCOMPARE(f.page->sourceNames(), (std::vector<std::string>{"a.mp3", "c.mp3"}));
    }

    // Dropped from a file manager: files as "Open with" adds them, a folder gives its files,
    // what cannot be added is named once; the drop is always a copy, so the file manager
    // never takes the files away.
    void filesDroppedFromAFileManager_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<int>("proposed");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("messages");
        const QString notOpened = "These were not opened: they are not there, cannot be read, or are not files the "
                                  "lists show (hidden files, for example).\n\n";
        QTest::newRow("a file") << QStringList{"x/one.mp3"} << int(Qt::CopyAction)
                                << QStringList{"a.mp3", "one.mp3"} << QStringList{};
        QTest::newRow("a folder, proposed as a move") << QStringList{"x"} << int(Qt::MoveAction)
                                                      << QStringList{"a.mp3", "one.mp3", "two.mp3"} << QStringList{};
        QTest::newRow("one listed already, one missing")
            << QStringList{"a.mp3", "x/gone.mp3", "x/two.mp3"} << int(Qt::CopyAction) << QStringList{"a.mp3", "two.mp3"}
            << QStringList{notOpened + "%1/x/gone.mp3"};
    }
    void filesDroppedFromAFileManager() {
        QFETCH(QStringList, dropped);
        QFETCH(int, proposed);
        QFETCH(QStringList, files);
        QFETCH(QStringList, messages);
        Fixture f({"a.mp3"});
        f.w.files.write("x/one.mp3", "1");
        f.w.files.write("x/two.mp3", "2");
        const Snapshot before = f.w.files.snapshot();
        const QString root = QString::fromStdString(f.w.files.path().string());
        QList<QUrl> urls;
        for (const QString& d : dropped) urls << QUrl::fromLocalFile(QDir::fromNativeSeparators(root) + "/" + d);
        auto* data = new QMimeData;
        data->setUrls(urls);
        QCOMPARE(f.drop(data, 0, Qt::DropAction(proposed)), Qt::CopyAction);
        QCOMPARE(f.files(), files);
        for (QString& m : messages) m = QDir::toNativeSeparators(m.arg(root));
        QCOMPARE(f.w.messages, messages);
        QCOMPARE(f.w.files.snapshot(), before);
        // The source side stays where it was.
        QCOMPARE(f.page->sourceDirectory(), f.w.files.path().string());
    }

    // Rows dragged within the list go where they are dropped, and stay selected.
    void rowsDraggedWithinTheListReorderIt() {
        Fixture f({"0", "1", "2", "3", "4"});
        auto* model = f.view->model();
        const auto carrying = [&](std::initializer_list<int> rows) {
            QModelIndexList indexes;
            for (int r : rows) indexes << model->index(r, 0);
            return model->mimeData(indexes);
        };
        QCOMPARE(f.drop(carrying({0, 1}), 4), Qt::CopyAction);
        QCOMPARE(f.files(), (QStringList{"2", "3", "0", "1", "4"}));
        QCOMPARE(f.selected(), (QList<int>{2, 3}));
        f.drop(carrying({4}), 0);
        QCOMPARE(f.files(), (QStringList{"4", "2", "3", "0", "1"}));
        f.drop(carrying({0}), 5);  // below the last row
        QCOMPARE(f.files(), (QStringList{"2", "3", "0", "1", "4"}));
        // Rows from another list (another window's) are not ours to move.
        auto* foreign = new QMimeData;
        foreign->setData(model->mimeTypes().first(), "1 2 0 1");
        QCOMPARE(f.drop(foreign, 0), Qt::IgnoreAction);
        QCOMPARE(f.files(), (QStringList{"2", "3", "0", "1", "4"}));
        QCOMPARE(f.w.messages, QStringList{});
    }
};

BMX_TEST_MAIN(tst_ConversionList)
#include "tst_ConversionList.moc"
