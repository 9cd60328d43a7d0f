/*
 * Drives the file list panel as a user would, by buttons, clicks, menus and drops, and checks what
 * it reports. The panel hands edited lists to a callback, and the harness puts them back into the
 * state the panel shows, which closes the loop; tests then read the state, the widget texts and
 * the recorded calls. A click on a row ticks it in the state's own list without that callback,
 * while the menu edits go through it. Picker answers are scripted, and launches are recorded
 * instead of performed. Closed menus are deleted by the event loop, so tests wait for them to go.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QDragEnterEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "services/config_manager.h"
#include "services/desktop.h"
#include "support/test_support.h"
#include "ui/main_state.h"
#include "ui/widgets/file_list_model.h"
#include "ui/widgets/file_list_panel.h"

using namespace kovela;

namespace {

// The panel as the main window wires it: changes replace the state's list.
struct Harness {
    // The state and the prompter stand before the panel because it is given their addresses:
    // members are built in this order and destroyed in reverse, so both outlive it.
    MainState state;
    test::ScriptedPrompter prompter;
    FileListPanel panel{&state, &prompter};
    // Counts the calls of onChanged, which tells an edit that was handed back from one made in
    // place.
    int changes = 0;
    QStringList messages;
    QList<FileEntry> opened;
    QList<bool> recursiveValues;

    Harness() {
        // The count rises even when the list comes back unchanged; countsAndRemoveBadge relies on
        // that.
        panel.onChanged = [this](QList<FileEntry> list) { ++changes; state.setFiles(std::move(list)); };
        panel.onMessage = [this](const QString& m) { messages << m; };
        panel.onOpen = [this](const FileEntry& e) { opened << e; };
        panel.onRecursiveChanged = [this](bool on) { recursiveValues << on; state.setRecursive(on); };
        // Later steps ask the view where its rows are and click there, so the panel needs a real
        // size and has to be shown.
        panel.resize(360, 500);
        panel.show();
    }
    // Sets the state directly and so leaves the change count at 0; a test can then compare it with
    // plain numbers.
    void setPaths(const QStringList& paths) {
        QList<FileEntry> list;
        for (const QString& p : paths) list << FileEntry{p};
        state.setFiles(list);
    }
    QStringList names() const {
        QStringList out;
        for (const FileEntry& e : state.files) out << e.name();
        return out;
    }
    QPushButton* button(const char* name) const { return panel.findChild<QPushButton*>(name); }
    // Opens the menu a right click at the given row (or below the rows, for -1) opens.
    QList<QMenu*> rightClick(int row) {
        // A closed menu deletes itself on the next turn of the event loop.
        (void)QTest::qWaitFor([this] { return panel.findChildren<QMenu*>().isEmpty(); });
        QListView* view = panel.listView();
        // The position is in viewport coordinates. For -1 it is a point 5 pixels above the lower
        // edge, which is free of rows only while the list is short.
        const QPoint pos = row >= 0 ? view->visualRect(view->model()->index(row, 0)).center()
                                    : QPoint(10, view->viewport()->height() - 5);
        // The signal is emitted directly instead of sending a mouse event. The menu is looked up
        // right after it, so the panel has to create it before the signal returns.
        Q_EMIT view->customContextMenuRequested(pos);
        return panel.findChildren<QMenu*>();
    }
    // Triggers the first entry with this exact text and closes the menu, which a programmatic
    // trigger does not do. When no entry matches, QFAIL records the failure but leaves only this
    // helper; the calling test goes on.
    static void trigger(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) { a->trigger(); menu->close(); return; }
        QFAIL(qPrintable("no menu entry " + text));
    }
};

// Plays a drag by sending the events straight to the widget, with no pointer and no drag loop. The
// events keep just a pointer to the mime data, so it has to outlive both sendEvent calls.
void drop(QWidget* target, const QStringList& paths, bool leaveInstead = false) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // The enter event comes first because it switches the highlight on; dropFolders checks that
    // the drop switches it off again.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (leaveInstead) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return;
    }
    QDropEvent dropEvent(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
}

}  // namespace

class TestFileListPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Replaces the desktop launcher for the whole run. A call is stored as "what:path", for
        // example "open:/d/a.dxf", and init() empties the record before each test and data row.
        desktop::setLauncherForTesting([this](const QString& what, const QString& path) { m_launched << what + ':' + path; });
    }
    void init() { m_launched.clear(); }
    void countsAndRemoveBadge();
    void clickTicksAndOpensWithoutHandingBack();
    void dropFolders_data();
    void dropFolders();
    void dragHighlight();
    void addFolderAndFilesMessages();
    void contextMenus();
    void itemMenuEdits();
    void selectAllResetsStatus();
    void openingThroughThePlatform();
    void chips_data();
    void chips();
    void rowsFitTheListWidth();

private:
    QStringList m_launched;
};

void TestFileListPanel::countsAndRemoveBadge() {
    Harness h;
    // The panel stacks an empty page and the list; the object name of the current page tells which
    // one is shown.
    QCOMPARE(h.panel.findChild<QStackedWidget*>()->currentWidget()->objectName(), "fileListEmpty");
    QStringList paths;
    for (int i = 0; i < 10; ++i) paths << QString("/d/p%1.dxf").arg(i);
    h.setPaths(paths);
    QCOMPARE(h.panel.findChild<QLabel*>("fileCount")->text(), "10 个文件");
    QCOMPARE(h.button("removeSelected")->text(), "移除选中项");
    // Three ticks give the button the suffix (3). Removing them takes out p1, p4 and p7 and leaves
    // the other seven in their old order.
    for (int row : {1, 4, 7}) h.panel.toggleEntry(row);
    QCOMPARE(h.button("removeSelected")->text(), "移除选中项(3)");
    h.button("removeSelected")->click();
    QCOMPARE(h.names(), QStringList({"p0.dxf", "p2.dxf", "p3.dxf", "p5.dxf", "p6.dxf", "p8.dxf", "p9.dxf"}));
    // The ticked entries are gone, so the count disappears from the text instead of showing 0.
    QCOMPARE(h.button("removeSelected")->text(), "移除选中项");
    // With nothing ticked the list is handed back unchanged (and so saved).
    const int before = h.changes;
    h.button("removeSelected")->click();
    QCOMPARE(h.changes, before + 1);
    QCOMPARE(h.state.files.size(), 7);
    h.button("clearList")->click();
    QCOMPARE(h.panel.findChild<QLabel*>("fileCount")->text(), "0 个文件");
    QCOMPARE(h.panel.findChild<QStackedWidget*>()->currentWidget()->objectName(), "fileListEmpty");
}

void TestFileListPanel::clickTicksAndOpensWithoutHandingBack() {
    Harness h;
    h.setPaths({"/d/a.dxf", "/d/b.pdf"});
    QListView* view = h.panel.listView();
    // Item views take mouse events on their viewport, and visualRect answers in its coordinates,
    // so the click has to go there and not to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    QVERIFY(h.state.files.at(1).selected);
    QCOMPARE(h.opened.size(), 1);
    QCOMPARE(h.opened.at(0).path, "/d/b.pdf");
    QCOMPARE(h.changes, 0);
    // The model reports the new tick although no list was handed back, so view and state agree
    // without a call of setFiles.
    QCOMPARE(view->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A second click on the same row takes the tick away again: the click toggles.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    QVERIFY(!h.state.files.at(1).selected);
}

void TestFileListPanel::dropFolders_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("drop");  // relative to the sandbox
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder, recursive") << true << QStringList{"dir"} << QStringList{"a.dxf", "c.PDF"} << "";
    QTest::newRow("folder, recursion unticked") << false << QStringList{"dir"} << QStringList{"a.dxf"} << "";
    QTest::newRow("folder without drawings") << true << QStringList{"empty"} << QStringList{} << "文件已存在或类型不支持";
    // The text file is passed over in silence because the drop added something. The message
    // appears only when a whole drop brings nothing new.
    QTest::newRow("files and folder mixed") << false << QStringList{"one.dwg", "dir", "notes.txt"}
                                            << QStringList{"one.dwg", "a.dxf"} << "";
    // The test puts listed.dxf into the list beforehand, so this drop brings a known file and ends
    // in the same message as an unsupported type.
    QTest::newRow("already listed") << true << QStringList{"listed.dxf"} << QStringList{} << "文件已存在或类型不支持";
}

void TestFileListPanel::dropFolders() {
    QFETCH(bool, recursive);
    // This local name hides the free function drop(), hence the leading :: in the call further
    // down.
    QFETCH(QStringList, drop);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    test::Sandbox box;
    box.write("dir/a.dxf");
    box.write("dir/b.txt");
    box.write("dir/sub/c.PDF");
    box.write("empty/readme.txt");
    box.write("one.dwg");
    box.write("notes.txt");
    const QString listed = box.write("listed.dxf");
    // Set before the harness is built: the last check needs a known value, and unticking the box
    // reports a change only if it starts ticked.
    ConfigManager::instance().config.recursiveScan = true;
    Harness h;
    // The entry listed beforehand stays at index 0 and dropped files follow it, so mid(1) below
    // yields just the new ones.
    h.setPaths({listed});
    if (!recursive) h.panel.findChild<QCheckBox*>("recursive")->setChecked(false);
    QStringList paths;
    for (const QString& d : drop) paths << box.path(d);
    ::drop(&h.panel, paths);
    // Inside one folder the platform's listing order holds, so compare as sets.
    QStringList added = h.names().mid(1);
    added.sort();
    names.sort();
    QCOMPARE(added, names);
    QCOMPARE(h.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!h.panel.isDragging());
    // The check box changes the flag for this run only.
    QCOMPARE(h.recursiveValues, recursive ? QList<bool>() : QList<bool>{false});
    QVERIFY(ConfigManager::instance().config.recursiveScan);
}

void TestFileListPanel::dragHighlight() {
    test::Sandbox box;
    Harness h;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(box.path())});
    // Built by hand instead of with drop(), since the highlight has to be examined between
    // entering and leaving.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&h.panel, &enter);
    // Acceptance matters beyond the highlight: Qt delivers no drop to a widget that did not accept
    // the drag.
    QVERIFY(enter.isAccepted());
    QVERIFY(h.panel.isDragging());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&h.panel, &leave);
    QVERIFY(!h.panel.isDragging());
    // Text without file addresses is not taken.
    QMimeData text;
    text.setText("hello");
    QDragEnterEvent textEnter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Clears the accepted flag first, so that a set flag after sending could only come from the
    // panel.
    textEnter.ignore();
    QApplication::sendEvent(&h.panel, &textEnter);
    QVERIFY(!textEnter.isAccepted());
    QVERIFY(!h.panel.isDragging());
}

void TestFileListPanel::addFolderAndFilesMessages() {
    test::Sandbox box;
    box.write("empty/readme.txt");
    const QString a = box.write("pick/a.dxf");
    Harness h;
    // The folder exists but holds only a text file, so the pick succeeds while the scan finds
    // nothing.
    h.prompter.folderAnswer = box.path("empty");
    test::wait(h.panel._addFolder());
    QCOMPARE(h.messages, QStringList({"文件夹中未找到匹配的图纸文件"}));
    // The picked folder is remembered even though it added no file.
    QCOMPARE(h.state.lastPickerFolder, box.path("empty"));
    // The empty answer next to the real file must not become an entry.
    h.prompter.filesAnswer = QStringList{a, QString()};
    test::wait(h.panel._addFiles());
    QCOMPARE(h.names(), QStringList({"a.dxf"}));
    QCOMPARE(h.state.lastPickerFolder, box.path("pick"));
    // The prompter records "title|start folder". The start is the folder of the earlier pick,
    // since the state moved on to "pick" only after this question was answered.
    QCOMPARE(h.prompter.asked.constLast(), "添加文件|" + box.path("empty"));
    // The scripted answer is still set, so the same file is picked again and is now a duplicate.
    test::wait(h.panel._addFiles());
    QCOMPARE(h.messages.constLast(), "文件已存在或类型不支持");
    h.prompter.filesAnswer.reset();  // cancelled: nothing happens
    const int changes = h.changes;
    test::wait(h.panel._addFiles());
    QCOMPARE(h.changes, changes);
    QCOMPARE(h.messages.size(), 2);
}

void TestFileListPanel::contextMenus() {
    Harness h;
    h.setPaths({"/d/a.dxf", "/d/b.dxf"});
    QList<QMenu*> menus = h.rightClick(0);
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.at(0)->objectName(), "fileItemMenu");
    QStringList texts;
    // Separators are written as "-", so one comparison covers the texts, their order and their
    // grouping.
    for (QAction* a : menus.at(0)->actions()) texts << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(texts, QStringList({"打开", "所在文件夹", "勾选此项", "取消此项", "-", "移除此项", "-", "全选", "全消"}));
    // No entry was triggered here, so the menu has to be closed by hand before it can be deleted.
    menus.at(0)->close();
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());

    // Below the rows another menu opens, one that acts on the whole list instead of a single
    // entry.
    menus = h.rightClick(-1);
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.at(0)->objectName(), "fileListMenu");
    Harness::trigger(menus.at(0), "全选");
    QCOMPARE(h.button("removeSelected")->text(), "移除选中项(2)");
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(-1).at(0), "清空列表");
    QVERIFY(h.state.files.isEmpty());
}

void TestFileListPanel::itemMenuEdits() {
    Harness h;
    h.setPaths({"/d/a.dxf", "/d/b.dxf"});
    Harness::trigger(h.rightClick(1).at(0), "勾选此项");
    QVERIFY(h.state.files.at(1).selected);
    // Unlike a click on the row, ticking through the menu hands the list back, so the count goes
    // up.
    QCOMPARE(h.changes, 1);
    Harness::trigger(h.rightClick(1).at(0), "取消此项");
    QVERIFY(!h.state.files.at(1).selected);
    QCOMPARE(h.changes, 2);
    // rightClick waits for old menus too but ignores the outcome; this check fails the test if one
    // stays. A leftover menu could otherwise be the one at index 0.
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(1).at(0), "移除此项");
    QCOMPARE(h.names(), QStringList({"a.dxf"}));
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(0).at(0), "移除此项");
    QVERIFY(h.state.files.isEmpty());
    QCOMPARE(h.panel.findChild<QStackedWidget*>()->currentWidget()->objectName(), "fileListEmpty");
}

void TestFileListPanel::selectAllResetsStatus() {
    Harness h;
    // One entry is finished and unticked, the other failed and ticked, so the checks below show
    // that selecting all treats both alike: ticked and back to pending.
    h.state.setFiles({FileEntry{"/d/a.dxf", false, "done"}, FileEntry{"/d/b.dxf", true, "error"}});
    h.panel._selectAll();
    for (const FileEntry& e : h.state.files) {
        QVERIFY(e.selected);
        QCOMPARE(e.status, "pending");
    }
    // Read through the model as well, because the rows are drawn from there and must not keep the
    // old status.
    QCOMPARE(h.panel.listView()->model()->index(0, 0).data(FileListModel::StatusRole).toString(), "pending");
    h.panel._selectNone();
    QVERIFY(!h.state.files.at(0).selected && !h.state.files.at(1).selected);
}

void TestFileListPanel::openingThroughThePlatform() {
    test::Sandbox box;
    // A name with blanks and an ampersand has to reach the launcher exactly as it is.
    const QString here = box.write("a & b.dxf");
    Harness h;
    h.setPaths({here, box.path("gone.dxf")});
    Harness::trigger(h.rightClick(0).at(0), "打开");
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(0).at(0), "所在文件夹");
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(1).at(0), "打开");
    QTRY_VERIFY(h.panel.findChildren<QMenu*>().isEmpty());
    Harness::trigger(h.rightClick(1).at(0), "所在文件夹");
    // Four menu entries were triggered but two launches recorded: for the file that does not
    // exist, neither opening nor showing its folder reaches the launcher.
    QCOMPARE(m_launched, QStringList({"open:" + here, "reveal:" + here}));
}

void TestFileListPanel::chips_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("color");
    QTest::newRow("processing") << "processing" << "解析中" << "#f57c00";
    QTest::newRow("done") << "done" << "完成" << "#2e7d32";
    QTest::newRow("cached") << "cached" << "缓存" << "#00838f";
    // #123456 is no fixed colour but the one the test passes as second argument: a failed entry
    // takes the colour its caller supplies, the other states have their own.
    QTest::newRow("error") << "error" << "失败" << "#123456";
    QTest::newRow("pending") << "pending" << "待处理" << "#9e9e9e";
    // A status the model does not know falls back to the label and colour of a pending entry.
    QTest::newRow("unknown") << "queued" << "待处理" << "#9e9e9e";
}

void TestFileListPanel::chips() {
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QString, color);
    QCOMPARE(FileListModel::statusLabel(status), label);
    QCOMPARE(FileListModel::statusColor(status, QColor("#123456")).name(), color);
}

// A list long enough for a vertical scroll bar, then narrowed as at the minimum
// window size: no horizontal scroll bar, and every row (with its chip at the
// right end) stays inside the visible width.
void TestFileListPanel::rowsFitTheListWidth() {
    Harness h;
    QStringList paths;
    for (int i = 0; i < 40; ++i) paths << QString("/d/very/long/folder/name/drawing-%1.dxf").arg(i);
    h.setPaths(paths);
    QListView* view = h.panel.listView();
    // The same panel is made narrower step by step, so rows laid out for a wider list have to
    // shrink as well.
    for (int width : {360, 280, 240}) {
        h.panel.resize(width, 500);
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        // A scroll bar that must not appear cannot be polled for, as the check would pass before
        // the layout ran. The short wait gives the bar time to show up.
        QTest::qWait(20);
        QVERIFY2(!view->horizontalScrollBar()->isVisible(), qPrintable(QString("width %1").arg(width)));
        const QRect row = view->visualRect(view->model()->index(0, 0));
        // QRect::right() is the last column inside the rectangle, so a row filling a viewport 300
        // wide ends at 299 and the comparison has to be strict.
        QVERIFY2(row.right() < view->viewport()->width(),
                 qPrintable(QString("width %1: row ends at %2 of %3").arg(width).arg(row.right()).arg(view->viewport()->width())));
    }
}

QTEST_MAIN(TestFileListPanel)
#include "tst_file_list_panel.moc"
