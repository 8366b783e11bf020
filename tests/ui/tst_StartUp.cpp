// The window started with files and directories, as "Open with" or a terminal hands them over:
// they land in the conversion list in the order given, and the source side shows the first
// one's directory.
#include "TestMain.h"
#include "UiFixture.h"
#include "ui/FilesPage.h"

#include <QDir>
#include <QListView>
#include <QtTest>

#include <string>
#include <vector>

using uitest::Window;

namespace {

// a/ holds three visible files, a hidden one and a subdirectory; the root holds one file.
void makeTree(const testsupport::TempDir& root) {
    for (const char* name : {"a/one.mp3", "a/two.mp3", "a/three.mp3", "a/.hidden.mp3", "a/sub/deep.mp3",
                             "b/x.mp3", "b/y.mp3", "top.mp3"})
        root.write(name, std::string("content of ") + name);
    root.mkdir("empty");
}

// A relative name in the system's own form.
std::string native(const QString& relative) { return QDir::toNativeSeparators(relative).toStdString(); }

QStringList texts(const QAbstractItemView* view) {
    QStringList out;
    for (int i = 0; i < view->model()->rowCount(); ++i) out << view->model()->index(i, 0).data().toString();
    return out;
}

}  // namespace

class tst_StartUp : public QObject {
    Q_OBJECT
private slots:
    void namedFilesAndDirectoriesOpen_data();
    void namedFilesAndDirectoriesOpen();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
};

void tst_StartUp::namedFilesAndDirectoriesOpen_data() {
    // A name starting with "/" is taken below the test's directory, which is also the
    // working directory; the others are given as they are. Entries read "directory/name".
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("sourceDirectory");
    QTest::addColumn<QStringList>("sourceList");
    QTest::addColumn<QStringList>("notOpened");

    QTest::newRow("one file: its siblings stay in the source list")
        << QStringList{"/a/two.mp3"} << QStringList{"a/two.mp3"} << "a"
        << QStringList{"one.mp3", "three.mp3"} << QStringList{};
    QTest::newRow("a directory gives its visible files, not those below it")
        << QStringList{"/a"} << QStringList{"a/one.mp3", "a/three.mp3", "a/two.mp3"} << "a" << QStringList{}
        << QStringList{};
    QTest::newRow("in the order given, each file once, the browser at the first")
        << QStringList{"/b/y.mp3", "/a/one.mp3", "/a", "/b/y.mp3"}
        << QStringList{"b/y.mp3", "a/one.mp3", "a/three.mp3", "a/two.mp3"} << "b" << QStringList{"x.mp3"}
        << QStringList{};
    QTest::newRow("relative names start at the working directory")
        << QStringList{"a/../b/x.mp3", "top.mp3"} << QStringList{"b/x.mp3", "top.mp3"} << "b"
        << QStringList{"y.mp3"} << QStringList{};
    QTest::newRow("what cannot be opened is named, the rest opens")
        << QStringList{"missing.mp3", "a/.hidden.mp3", "/b/x.mp3"} << QStringList{"b/x.mp3"}
        << "b" << QStringList{"y.mp3"} << QStringList{"missing.mp3", "a/.hidden.mp3"};
    QTest::newRow("an empty directory first: the browser goes there")
        << QStringList{"/empty", "/b/x.mp3"} << QStringList{"b/x.mp3"} << "empty" << QStringList{}
        << QStringList{};
    QTest::newRow("nothing given: the window opens as always")
        << QStringList{} << QStringList{} << "" << QStringList{"top.mp3"} << QStringList{};
}

void tst_StartUp::namedFilesAndDirectoriesOpen() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, entries);
    QFETCH(QString, sourceDirectory);
    QFETCH(QStringList, sourceList);
    QFETCH(QStringList, notOpened);

    Window w;
    makeTree(w.files);
    w.window->filesPage->refreshSourceList();  // as if the tree had been there at start
    const std::string root = w.files.path().string();
    std::vector<std::string> arguments;
    for (const QString& name : names)
        arguments.push_back(name.startsWith('/') ? root + native(name) : name.toStdString());

    w.window->filesPage->openAtStart(arguments);

    QStringList listed;
    for (const auto& entry : w.window->filesPage->conversionList().entries()) {
        QString directory = QDir::fromNativeSeparators(QString::fromStdString(entry.directory().substr(root.size())));
        directory.remove(0, 1);  // the separator after the root
        listed << directory + QString::fromStdString(entry.name);
    }
    QCOMPARE(listed, entries);
    QCOMPARE(texts(w.find<QAbstractItemView>("lstConvert")), [&] {
        QStringList names;
        for (const QString& e : entries) names << e.section('/', -1);
        return names;
    }());
    QCOMPARE(w.find<QListView>("lstPath")->model()->rowCount(), entries.size());

    const std::string expectedSource = sourceDirectory.isEmpty() ? root : root + native("/" + sourceDirectory);
    QCOMPARE(w.window->filesPage->sourceDirectory(), expectedSource);
    QCOMPARE(w.settings->value("Brindlemoxel/Spath").toString(), QString::fromStdString(expectedSource));
    QCOMPARE(texts(w.find<QListView>("filSource")), sourceList);

    if (notOpened.isEmpty()) {
        QCOMPARE(w.messages, QStringList{});
    } else {
        QCOMPARE(w.messages.size(), 1);
        const QStringList lines = w.messages.first().split('\n');
        QCOMPARE(lines.mid(lines.size() - notOpened.size()), notOpened);
    }
    // Nothing on disk moved.
    QCOMPARE(w.files.snapshot().size(), std::size_t{8});
}

void tst_StartUp::namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("name");
    // Shown with a replacement character, but listed with its own bytes, or GO could not find
    // the file.
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xe9.mp3");
    // Beyond what the ANSI code page can write: listed by its exact name.
    QTest::newRow("outside the ANSI code page") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac.mp3");
}

void tst_StartUp::namesKeepTheirBytes() {
    QFETCH(QByteArray, name);
#ifdef Q_OS_WIN
    if (QString::fromUtf8(name).contains(QChar(0xFFFD))) QSKIP("Windows names are UTF-16: every name has a UTF-8 form");
#endif
    Window w;
    w.files.write("b/" + name.toStdString(), "odd name");
    w.window->filesPage->openAtStart({w.files.path().string() + native("/b/") + name.toStdString()});
    const auto& list = w.window->filesPage->conversionList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).name, name.toStdString());
    QCOMPARE(list.at(0).directory(), w.files.path().string() + native("/b/"));
    QCOMPARE(w.messages, QStringList{});
}

BMX_TEST_MAIN(tst_StartUp)
#include "tst_StartUp.moc"
