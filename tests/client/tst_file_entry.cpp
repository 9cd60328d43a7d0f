/*
 * Checks how a path turns into a list entry and how it is later handed to the desktop. Data rows
 * fix the name and extension an entry derives from its path text. The scanning tests then build
 * real folder trees in a sandbox and run them through collectNewEntries, which weighs the given
 * paths against the entries already listed and a recursion flag. The last tests deal with
 * spelling: the argument text for Windows, and picker answers rewritten with a separator that is
 * passed in, so the backslash form can be checked on other platforms too.
 */
#include <QDir>
#include <QFile>
#include <QtTest>

#include "models/file_entry.h"
#include "services/desktop.h"
#include "support/test_support.h"
#include "services/desktop.h"

using namespace kovela;

class TestFileEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derivedNames_data();
    void derivedNames();
    void scanning();
    void folderInNameOrder();
    void duplicatesIgnoreCase();
    void windowsCommandLines_data();
    void windowsCommandLines();
    void pickedPathsInWindowsSpelling();
};

void TestFileEntry::derivedNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "/d/dwg/part.dwg" << "part.dwg" << "dwg";
    QTest::newRow("upper ext") << "/d/A.PDF" << "A.PDF" << "pdf";
    QTest::newRow("no stop") << "/d/drawing" << "drawing" << "";
    // The extension is the lower-cased text after the last stop of the whole path, not of the
    // name. Here that stop sits in the folder "a.b", so the result is "b/drawing", which cannot
    // equal a plain type such as "dxf".
    QTest::newRow("stop in folder") << "/d/a.b/drawing" << "drawing" << "b/drawing";
    QTest::newRow("no separator") << "x.dxf" << "x.dxf" << "dxf";
}

void TestFileEntry::derivedNames() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    // Only the path is given, so the status and the tick checked below are the defaults of a new
    // entry.
    const FileEntry e{path};
    QCOMPARE(e.name(), name);
    QCOMPARE(e.ext(), ext);
    QCOMPARE(e.status, "pending");
    QVERIFY(!e.selected);
}

void TestFileEntry::scanning() {
    test::Sandbox box;
    box.write("f/a.dxf");
    box.write("f/b.txt");
    box.write("f/drawing.dxf.bak");
    // The last extension decides: drawing.dxf.bak is left out, drawing.bak.dxf is taken.
    box.write("f/drawing.bak.dxf");
    box.write("f/sub/c.pdf");
    // Two levels down and in capitals, so it is found only if recursion goes past the first level
    // and the type check ignores case.
    box.write("f/sub/deeper/d.DWG");
    box.write("outside/e.dxf");
    box.write("f/.hidden.pdf");
    box.write("f/folder.dxf/g.dxf");  // a folder named like a drawing is still a folder
    // Both links lead to e.dxf, which is missing from the expected lists below: neither a linked
    // folder nor a linked file is followed.
    QVERIFY(QFile::link(box.path("outside"), box.path("f/linkdir")));
    QVERIFY(QFile::link(box.path("outside/e.dxf"), box.path("f/link.dxf")));

    auto names = [](const QList<FileEntry>& list) {
        QStringList out;
        for (const auto& e : list) out << e.name();
        // Sorted because this test is about which files are found; folderInNameOrder checks their
        // order.
        out.sort();
        return out;
    };
    const QString folder = box.path("f");
    QCOMPARE(names(collectNewEntries({folder}, {}, true)),
             QStringList({".hidden.pdf", "a.dxf", "c.pdf", "d.DWG", "drawing.bak.dxf", "g.dxf"}));
    QCOMPARE(names(collectNewEntries({folder}, {}, false)), QStringList({".hidden.pdf", "a.dxf", "drawing.bak.dxf"}));
    // A folder given with a trailing separator joins its files with one.
    QCOMPARE(collectNewEntries({folder + "/"}, {}, false).first().path, box.path("f/.hidden.pdf"));
    // Missing paths and other file types contribute nothing.
    QVERIFY(collectNewEntries({box.path("nope.dxf"), box.path("f/b.txt"), QString()}, {}).isEmpty());
    // Paths keep their spelling; the same new file twice is added once.
    const QList<FileEntry> twice = collectNewEntries({box.path("f/a.dxf"), box.path("f/a.dxf")}, {});
    QCOMPARE(twice.size(), 1);
    QCOMPARE(twice.first().path, box.path("f/a.dxf"));
}

void TestFileEntry::folderInNameOrder() {
    test::Sandbox box;
    // Written out of order: the file system's own listing order is not the one users expect.
    for (const char* name : {"f/sheet10.dxf", "f/b/z.dxf", "f/Sheet2.pdf", "f/a/y.dxf", "f/sheet1.dwg", "f/A0.dxf"})
        box.write(name);
    QStringList names;
    // Relative paths keep the subfolder, so the comparison covers the order of folders as well as
    // of files.
    for (const FileEntry& e : collectNewEntries({box.path("f")}, {}, true))
        names << QDir(box.path("f")).relativeFilePath(e.path);
    // Files of the folder itself come before those of its subfolders. Names ignore case and
    // compare numbers by value; plain text order would put sheet10 before Sheet2.
    QCOMPARE(names, (QStringList{"A0.dxf", "sheet1.dwg", "Sheet2.pdf", "sheet10.dxf", "a/y.dxf", "b/z.dxf"}));
}

void TestFileEntry::duplicatesIgnoreCase() {
    test::Sandbox box;
    const QString upper = box.write("A/X.DXF");
    // The whole path is lower-cased, sandbox folder included, so the two spellings can only match
    // by a comparison of text that ignores case.
    QList<FileEntry> existing{FileEntry{upper.toLower()}};
    QVERIFY(collectNewEntries({upper}, existing).isEmpty());
    existing = {FileEntry{box.path("A/other.dxf")}};
    const auto added = collectNewEntries({box.path("A")}, existing);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().path, upper);
}

// The command lines handed verbatim to cmd.exe and explorer.exe on Windows.
void TestFileEntry::windowsCommandLines_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("select");
    // The empty pair of quotes is the window title: start takes its first quoted argument as one,
    // so without it the path would be read as the title.
    QTest::newRow("plain") << R"(C:\d\a.dxf)" << R"(/c start "" "C:\d\a.dxf")" << R"(/select,"C:\d\a.dxf")";
    QTest::newRow("ampersand is no separator") << R"(C:\d\R&D&calc.exe.pdf)" << R"(/c start "" "C:\d\R&D&calc.exe.pdf")"
                                               << R"(/select,"C:\d\R&D&calc.exe.pdf")";
    QTest::newRow("blanks, brackets, pipe-like") << R"(D:\图纸 (2)\a^b|c.dwg)" << R"(/c start "" "D:\图纸 (2)\a^b|c.dwg")"
                                                 << R"(/select,"D:\图纸 (2)\a^b|c.dwg")";
    QTest::newRow("forward slashes from Qt") << "C:/d/e & f.dxf" << R"(/c start "" "C:\d\e & f.dxf")"
                                             << R"(/select,"C:\d\e & f.dxf")";
    // The slashes of a web address must stay. The null third column tells the test to leave out
    // the select check.
    QTest::newRow("web address kept") << "https://example.com/a?b=1&c=2" << R"(/c start "" "https://example.com/a?b=1&c=2")"
                                      << QString();
}

void TestFileEntry::windowsCommandLines() {
    QFETCH(QString, path);
    QFETCH(QString, start);
    QFETCH(QString, select);
    QCOMPARE(desktop::windowsStartArguments(path), start);
    if (!select.isEmpty()) QCOMPARE(desktop::windowsSelectArguments(path), select);
}

// Qt's pickers answer with "/" on every platform; on Windows the list, its
// de-duplication and the next start folder all need the backslash spelling.
void TestFileEntry::pickedPathsInWindowsSpelling() {
    const QChar back('\\');
    QString nextStart;
    // The empty answer in the middle is dropped, and nextStart receives the folder of the picked
    // files.
    const QStringList picked = pickedPaths({"C:/Users/李/图纸/A.dxf", "", "C:/Users/李/图纸/b.pdf"}, nextStart, back);
    QCOMPARE(picked, QStringList({R"(C:\Users\李\图纸\A.dxf)", R"(C:\Users\李\图纸\b.pdf)"}));
    QCOMPARE(nextStart, R"(C:\Users\李\图纸)");
    // For a picked folder the next start is that folder itself, not its parent.
    QCOMPARE(pickedFolder("D:/drawings/2024", nextStart, back), R"(D:\drawings\2024)");
    QCOMPARE(nextStart, R"(D:\drawings\2024)");
    // Elsewhere a backslash is part of a name and "/" is already the separator.
    QCOMPARE(desktop::nativePath(R"(/home/u/a\b.dxf)", QChar('/')), R"(/home/u/a\b.dxf)");
}

QTEST_MAIN(TestFileEntry)
#include "tst_file_entry.moc"
