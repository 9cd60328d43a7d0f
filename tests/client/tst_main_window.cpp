/*
 * Runs the main window together with the services around it, from the welcome lines and launch
 * arguments to its place on the screen and the socket that takes over paths from another start. A
 * typical test creates a sandbox, then a window with scripted prompts, acts through the window or
 * its controllers and reads the state, the daily log, the snack bar history or the stored
 * settings. The sandbox and any configuration have to be ready first, since the window restores
 * its files and logs while it is built. Exits and desktop launches go to recording handlers, so
 * closing does not end the run.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>
#include <QStyleOptionButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "constants.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "ui/app_style.h"
#include "ui/auth_gate.h"
#include "ui/kovela_app.h"
#include "ui/theme.h"
#include "ui/ui_locale.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/status_strip.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/log_controller.h"
#include "ui/controllers/results_controller.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/dialog_prompter.h"
#include "ui/snack_bar.h"
#include "ui/widgets/log_panel.h"
#include "preview/preview_panel.h"
#include "ui/widgets/result_panel.h"
#include "ui/widgets/split_area.h"
#include "ui/widgets/settings_panel.h"
#include "ui/window_placement.h"
#include "services/single_instance.h"
#include <QLocalSocket>

using namespace kovela;

namespace {

// Keeps the order of the list, so comparisons with the result check order as well as content.
QStringList paths(const MainState* s) {
    QStringList out;
    for (const auto& e : s->files) out << e.path;
    return out;
}

QStringList messages(const MainState* s) {
    QStringList out;
    for (const auto& l : s->logs) out << l.message;
    return out;
}

// The name comes from a fresh log item, so reader and writer follow the same naming rule. A file
// that cannot be opened gives an empty string.
QString todaysLog() {
    QFile f(desktop::logDir() + '/' + LogItem::local("info", "").dailyFileName());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

struct Window {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    // Not owned: the window takes the prompter over, and this pointer is valid as long as the
    // window keeps it.
    test::ScriptedPrompter* prompter;
    Window() {
        auto p = std::make_unique<test::ScriptedPrompter>();
        // The address has to be read before the move below, which leaves p empty.
        prompter = p.get();
        window->setPrompter(std::move(p));
    }
    MainState* state() const { return window->state(); }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        desktop::setLauncherForTesting([this](const QString& what, const QString& path) { m_launched << what + ':' + path; });
        // Stands in for ending the process: closing a window just adds its exit code to the list,
        // and the remaining tests can run.
        MainWindow::exitHandler() = [this](int code) { m_exitCodes << code; };
    }
    // Runs before each test and each data row, so a test sees only its own launches and exits.
    void init() { m_launched.clear(); m_exitCodes.clear(); }
    void welcomeAndDailyFile();
    void launchArguments_data();
    void launchArguments();
    void restoreThenLaunchArguments();
    void errorLineOpensTheStrip();
    void openingOnAnErrorShowsItAndKeepsThePanes();
    void unwritableLogFolder();
    void saveLogs();
    void menuFilesAndClear();
    void diagnosticBundle();
    void closeEndsAtOnce();
    void gateWithoutEngine();
    void realDialogsReturn();
    void oneWindowAndCloseExits();
    void qtTextsInChinese();
    void pickersStartInDocuments();
    void statusBarFitsTheWindow();
    void menuEntriesWithIcons();
    void darkCheckBoxOutline();
    void windowPlacement_data();
    void windowPlacement();
    void geometryRemembered();
    void maximizedWindowRemembered();
    void lowWindowAfterAnErrorKeepsResults();
    void handOverSocket();
    void obscuredFieldShowsBullets();
    void movedSourceFileSaysWhy();

private:
    QStringList m_launched;
    QList<int> m_exitCodes;
};

void TestMainWindow::welcomeAndDailyFile() {
    test::Sandbox box;
    Window w;
    // Nothing has been done with the window yet, so these two lines were written while it was
    // being built.
    QCOMPARE(messages(w.state()), QStringList({"欢迎使用 CADKovela V1.2.0", "图纸数据全程本地处理，不上传云端"}));
    const QString log = todaysLog();
    QVERIFY(log.contains("] [info] 欢迎使用 CADKovela V1.2.0\n"));
    // Without the multiline option ^ matches at the start of the text alone, so this checks the
    // form of the first line: date and time down to the second, then the level.
    QVERIFY(QRegularExpression(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[info\] )").match(log).hasMatch());
    // The number in the header is the count of log lines, here the two welcome lines.
    QCOMPARE(w.window->logPanel()->headerText(), "运行日志 (2)");
    QVERIFY(!w.state()->logExpanded);
    QCOMPARE(w.state()->statusText, "空闲");
}

void TestMainWindow::launchArguments_data() {
    QTest::addColumn<QStringList>("args");      // "$" stands for the sandbox folder
    QTest::addColumn<QStringList>("expected");  // file names added, in order
    QTest::addColumn<int>("importLines");
    QTest::addColumn<bool>("nothingFound");
    // A folder counts as one import and gives one log line, however many drawings it brings in.
    QTest::newRow("folder with two drawings and a text") << QStringList{"app", "--open", "$/dir"}
                                                         << QStringList{"a.dxf", "b.dxf"} << 1 << false;
    // An --open with nothing after it is ignored: no file, no line, no message.
    QTest::newRow("open as last argument") << QStringList{"app", "--open"} << QStringList{} << 0 << false;
    QTest::newRow("two opens in order") << QStringList{"app", "--open", "$/one.pdf", "--other", "--open", "$/dir/a.dxf"}
                                        << QStringList{"one.pdf", "a.dxf"} << 2 << false;
    // A second --open is not taken for the path of the first; the path after it is imported once.
    QTest::newRow("open open path") << QStringList{"app", "--open", "--open", "$/one.pdf"} << QStringList{"one.pdf"} << 1 << false;
    QTest::newRow("missing path skipped silently") << QStringList{"app", "--open", "$/nope"} << QStringList{} << 0 << false;
    // The folder exists, so the import is logged even though it adds nothing, and the user is told
    // that no drawing was found. A missing path, in the row above, gives neither.
    QTest::newRow("folder without drawings") << QStringList{"app", "--open", "$/empty"} << QStringList{} << 1 << true;
}

void TestMainWindow::launchArguments() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QFETCH(int, importLines);
    QFETCH(bool, nothingFound);
    test::Sandbox box;
    box.write("dir/a.dxf");
    box.write("dir/b.dxf");
    box.write("dir/notes.txt");
    box.write("one.pdf");
    box.write("empty/readme.txt");
    // The data rows are built before this sandbox exists, so its folder can be filled in only now.
    for (QString& a : args) a.replace("$", box.path());
    Window w;
    w.window->_handleLaunchArgs(args);
    QStringList names;
    for (const auto& e : w.state()->files) names << e.name();
    names.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    QCOMPARE(names, sortedExpected);
    // The sorted comparison above would hide a wrong order between two --open arguments, so the
    // first file is checked by itself. The row with --open twice but a single path is kept out by
    // its expected size of 1.
    if (args.count("--open") == 2 && expected.size() == 2) QCOMPARE(w.state()->files.at(0).name(), expected.at(0));
    QCOMPARE(int(messages(w.state()).filter("右键菜单导入：").size()), importLines);
    QCOMPARE(w.window->snackBar()->history().contains("未找到匹配的图纸文件（dxf/dwg/pdf）"), nothingFound);
    // The configuration has to hold the same paths in the same order as soon as the import is
    // done.
    QCOMPARE(ConfigManager::instance().config.taskFiles, paths(w.state()));
    if (importLines == 1 && !nothingFound && args.contains(box.path("dir")))
        QVERIFY(todaysLog().contains("[info] 右键菜单导入：" + box.path("dir") + "\n"));
}

void TestMainWindow::restoreThenLaunchArguments() {
    test::Sandbox box;
    const QString a = box.write("dir/a.dxf");
    // Set before the window is built, which restores the list from here. One path does not exist
    // and the other is in capitals; both have to come back exactly as stored.
    ConfigManager::instance().config.taskFiles = {"/gone/old.dxf", a.toUpper()};
    Window w;
    QCOMPARE(paths(w.state()), QStringList({"/gone/old.dxf", a.toUpper()}));
    for (const auto& e : w.state()->files) QCOMPARE(e.status, "pending");
    // The scheduled launch step runs after the restore; duplicates ignore case.
    w.window->_handleLaunchArgs({"app", "--open", box.path("dir")});
    // The folder holds only a.dxf, already listed in capitals, so the list stays at two and the
    // import counts as having found nothing.
    QCOMPARE(w.state()->files.size(), 2);
    QVERIFY(w.window->snackBar()->history().contains("未找到匹配的图纸文件（dxf/dwg/pdf）"));
}

void TestMainWindow::errorLineOpensTheStrip() {
    test::Sandbox box;
    Window w;
    w.window->_appendLocal("info", "x");
    QVERIFY(!w.state()->logExpanded);
    w.window->_appendLocal("error", "坏了");
    QVERIFY(w.state()->logExpanded);
    // Closed by hand, so that the next error shows whether the setting keeps the strip shut.
    w.state()->setLogExpanded(false);
    ConfigManager::instance().config.autoExpandLogOnError = false;
    w.window->_appendLocal("error", "again");
    QVERIFY(!w.state()->logExpanded);
    // Engine lines never open the strip.
    ConfigManager::instance().config.autoExpandLogOnError = true;
    // Lines given straight to the state go past _appendLocal, which is where the strip is opened
    // and the daily file written. So this error does neither.
    w.state()->appendLogs({LogItem::local("error", "engine")});
    QVERIFY(!w.state()->logExpanded);
    QVERIFY(!todaysLog().contains("engine"));
    // The engine line is still listed: the panel has one row for each line of the state.
    QCOMPARE(w.window->logPanel()->listView()->model()->rowCount(), w.state()->logs.size());
}

// The strip opened by an error shows that error, and the preview above keeps its
// place and size: only the results under it give up the height.
void TestMainWindow::openingOnAnErrorShowsItAndKeepsThePanes() {
    test::Sandbox box;
    Window w;
    w.window->resize(1200, 1200);  // tall enough that the results can give up the strip's height
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Far more lines than the strip can show, so the error at the end is in view only if the list
    // has scrolled to it.
    for (int i = 0; i < 300; ++i) w.window->_appendLocal("info", QStringLiteral("第 %1 行").arg(i));
    QWidget* preview = w.window->previewPanel();
    QWidget* results = w.window->resultPanel();
    // Lets pending layout work finish; sizes measured too early would make the later comparisons
    // worthless.
    QTest::qWait(50);
    // The panes have parents of their own inside the window, so positions are converted to window
    // coordinates before they are compared.
    const QRect previewBefore(preview->mapTo(w.window.get(), QPoint(0, 0)), preview->size());
    const int resultsTop = results->mapTo(w.window.get(), QPoint(0, 0)).y();
    const int resultsHeight = results->height();

    w.window->_appendLocal("error", "坏了");
    QListView* list = w.window->logPanel()->listView();
    // A visible list may not have its final height yet; waiting for more than 100 pixels makes
    // sure the strip is really open.
    QTRY_VERIFY(list->isVisible() && list->height() > 100);
    const QModelIndex error = list->model()->index(list->model()->rowCount() - 1, 0);
    // Contains, not intersects: the error line has to be visible in full.
    QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(error)));
    QCOMPARE(QRect(preview->mapTo(w.window.get(), QPoint(0, 0)), preview->size()), previewBefore);
    QCOMPARE(results->mapTo(w.window.get(), QPoint(0, 0)).y(), resultsTop);
    QVERIFY(results->height() < resultsHeight);

    // Closing the strip gives the height back to the results.
    w.state()->setLogExpanded(false);
    QTRY_COMPARE(results->height(), resultsHeight);
    QCOMPARE(QRect(preview->mapTo(w.window.get(), QPoint(0, 0)), preview->size()), previewBefore);
}

void TestMainWindow::unwritableLogFolder() {
    test::Sandbox box;
    // A plain file takes the name of a folder on the log path, so that folder cannot be created.
    // The failure must not keep the line from the list.
    box.write("Documents/kovela", "a file where the folder should be");
    Window w;
    w.window->_appendLocal("error", "still listed");
    QVERIFY(messages(w.state()).contains("still listed"));
}

void TestMainWindow::saveLogs() {
    test::Sandbox box;
    Window w;
    // The welcome lines would count as something to save, so they go first.
    w.state()->clearLogs();
    test::wait(w.window->logs()->_saveLogsAs());
    QVERIFY(w.prompter->asked.isEmpty());  // nothing to save, nothing asked

    w.window->_appendLocal("info", "第一行");
    // A fixed time allows an exact comparison below and shows the padding: 9:05:02 is written as
    // 09:05:02. The line comes from the engine side and has to be saved like a local one.
    w.state()->appendLogs({LogItem{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)), "warning", "引擎行"}});
    w.prompter->saveAnswer = box.path("out/saved.txt");
    QDir().mkpath(box.path("out"));
    test::wait(w.window->logs()->_saveLogsAs());
    // The prompter records the title and, after the bar, the suggested file name. Just its fixed
    // beginning is compared.
    QVERIFY(w.prompter->asked.last().startsWith("日志另存为|kovela_log_"));
    QFile f(box.path("out/saved.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QCOMPARE(lines.size(), 3);  // two lines and the final line feed
    QVERIFY(lines.at(0).endsWith("] [info] 第一行"));
    QCOMPARE(lines.at(1), "[2024-03-07 09:05:02] [warning] 引擎行");
    QCOMPARE(w.window->snackBar()->history().last(), "日志已保存：" + box.path("out/saved.txt"));

    // This folder is not created, so the file cannot be opened for writing and the user gets the
    // failure message.
    w.prompter->saveAnswer = box.path("missing-folder/x.txt");
    test::wait(w.window->logs()->_saveLogsAs());
    QVERIFY(w.window->snackBar()->history().last().startsWith("保存失败："));
}

void TestMainWindow::menuFilesAndClear() {
    test::Sandbox box;
    const QString a = box.write("d/a.dxf");
    box.write("d/sub/b.pdf");
    Window w;
    // The empty path is dropped, as the single entry below shows.
    w.prompter->filesAnswer = QStringList{a, QString()};
    test::wait(w.window->files()->_menuAddFiles());
    QCOMPARE(paths(w.state()), QStringList{a});
    QCOMPARE(w.state()->lastPickerFolder, box.path("d"));
    // Without recursion the folder offers a.dxf alone, which is already listed; b.pdf lies one
    // level deeper and is not seen. So nothing is added and the message appears.
    w.state()->recursive = false;
    w.prompter->folderAnswer = box.path("d");
    test::wait(w.window->files()->_menuAddFolder());
    QVERIFY(w.window->snackBar()->history().contains("未找到匹配的图纸文件（dxf/dwg/pdf）"));
    w.state()->recursive = true;
    // The scripted answer is still the same folder. With recursion on, b.pdf is found and put
    // after the file already listed.
    test::wait(w.window->files()->_menuAddFolder());
    QCOMPARE(paths(w.state()), QStringList({a, box.path("d/sub/b.pdf")}));
    w.window->files()->_menuClearFiles();
    QVERIFY(w.state()->files.isEmpty());
    // The whole configuration is stored as JSON text under one key, so the emptied list has to
    // show up in that text: clearing is saved at once.
    QSettings stored(box.settingsFile(), QSettings::IniFormat);
    QVERIFY(stored.value("app_config").toString().contains("\"taskFiles\":[]"));
}

void TestMainWindow::diagnosticBundle() {
    test::Sandbox box;
    test::ScriptedServer server;
    server.route("/api/health", {200, "application/json", R"({"status":"ok"})"});
    server.route("/api/diagnostic", {200, "application/json", R"({"success":true,"path":"/tmp/diag.zip"})"});
    Window w;
    // Points the communicator at the scripted server, so the export is answered by the routes set
    // above.
    w.window->communicator()->attachForTesting(server.serverPort());
    test::wait(w.window->logs()->_exportDiagnostic());
    QCOMPARE(w.window->snackBar()->history().last(), "诊断包已导出：/tmp/diag.zip");
    QVERIFY(messages(w.state()).contains("导出诊断包: /tmp/diag.zip"));
    // After a successful export the bundle is shown in its folder, here through the recording
    // launcher.
    QCOMPARE(m_launched, QStringList{"reveal:/tmp/diag.zip"});
    // The request names the folder of the client's own logs. Only the key is compared, because the
    // path differs with each sandbox.
    QVERIFY(server.requests.last().body.contains("\"client_logs_dir\":"));

    // A new reply for the same address replaces the earlier one. This one fails without a reason,
    // so the message ends after its colon.
    server.route("/api/diagnostic", {200, "application/json", R"({"success":false})"});
    test::wait(w.window->logs()->_exportDiagnostic());
    QCOMPARE(w.window->snackBar()->history().last(), "导出诊断包失败：");
    // An HTTP error with a detail: that text is taken out of the JSON and shown to the user.
    server.route("/api/diagnostic", {500, "application/json", R"({"detail":"磁盘已满"})"});
    test::wait(w.window->logs()->_exportDiagnostic());
    QCOMPARE(w.window->snackBar()->history().last(), "导出诊断包失败：磁盘已满");
}

void TestMainWindow::closeEndsAtOnce() {
    test::Sandbox box;
    test::ScriptedServer server;
    Window w;
    // With a server attached there is an engine that could be asked to stop, which gives the empty
    // request list below its meaning.
    w.window->communicator()->attachForTesting(server.serverPort());
    w.window->onWindowClose();
    QCOMPARE(m_exitCodes, QList<int>{0});
    QVERIFY(server.requests.isEmpty());  // no stop request on this path
}

void TestMainWindow::gateWithoutEngine() {
    test::Sandbox box;
    AuthGate gate;
    bool missing = true;
    // Captured by reference, so changing the flag later changes what the gate sees when it looks
    // again.
    gate.isEngineMissing = [&] { return missing; };
    // A replacement installer that fails at once. It captures nothing, which matters for a
    // coroutine: its frame does not keep the captures of a lambda alive.
    gate.install = [](EngineDownloader::Progress, EngineDownloader::Phase) -> QCoro::Task<InstallResult> {
        co_return InstallResult{false, "引擎安装不完整，请重试"};
    };
    gate.bootstrap();
    QVERIFY(!gate.released());
    // The error text may arrive through the event loop after bootstrap() has returned, hence the
    // repeated check.
    QTRY_COMPARE(gate.errorText(), QString("引擎安装不完整，请重试"));
    auto* retry = gate.findChild<QPushButton*>("installRetry");
    QVERIFY(retry);
    // The engine is now present. The retry has to look again instead of installing, since the
    // installer above would only fail once more.
    missing = false;
    retry->click();
    // Checked without waiting: the gate has to open during the click itself.
    QVERIFY(gate.released());
    QVERIFY(gate.mainWindow());
    QCOMPARE(messages(gate.mainWindow()->state()).first(), "欢迎使用 CADKovela V1.2.0");
}

// The real dialogs of the prompt seam hand their answer back once closed
// (a dialog deleted on close used to leave the awaiting code waiting forever).
void TestMainWindow::realDialogsReturn() {
    QWidget parent;
    DialogPrompter prompter(&parent);
    // Schedules the click before the dialog exists. The timer fires while test::wait runs the
    // event loop, and the box is then found among the top-level windows by the text of its button.
    auto clickLater = [](const QString& label) {
        QTimer::singleShot(50, [label] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == label) b->click();
        });
    };
    clickLater("是");
    // The last text belongs to the confirming button: pressing it gives true, pressing the other
    // gives false.
    QVERIFY(test::wait(prompter.confirm("问", "确定？", "否", "是")));
    clickLater("否");
    QVERIFY(!test::wait(prompter.confirm("问", "确定？", "否", "是")));
    clickLater("知道了");
    test::wait(prompter.message("提示", "完成", "知道了"));
    // Created on the heap because the prompter deletes it. The guarded pointer turns null at that
    // moment, which the last check waits for.
    auto* dialog = new QDialog;
    QPointer<QDialog> guard(dialog);
    // The dialog is also the context of the timer, so the call is dropped if the dialog should be
    // gone by then.
    QTimer::singleShot(50, dialog, &QDialog::accept);
    QCOMPARE(test::wait(prompter.run(dialog)), int(QDialog::Accepted));
    QTRY_VERIFY(!guard);  // deleted after the answer was read
}

namespace {
// Lists the windows a user would see; hidden top-level widgets, which other code may keep around,
// do not count.
QList<QWidget*> visibleTopLevels() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) out << w;
    return out;
}
}  // namespace

// The application is one window: the gate and the main window live inside it,
// and closing it ends the program.
void TestMainWindow::oneWindowAndCloseExits() {
    test::Sandbox box;
    {
        KovelaApp root;
        // Reports the engine as present, so bootstrap() opens the gate without an installation and
        // the main window exists right after it.
        root.gate()->isEngineMissing = [] { return false; };
        prepareNativeWindow(&root);
        root.show();
        root.gate()->bootstrap();
        MainWindow* main = root.gate()->mainWindow();
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible());
        // The main window has to be a plain child: it is visible, yet the window it belongs to is
        // the root.
        QVERIFY(!main->isWindow());
        QCOMPARE(main->window(), &root);
        QCOMPARE(visibleTopLevels(), QList<QWidget*>{&root});
        QCOMPARE(root.windowTitle(), "CADKovela V1.2.0");
        // 960×680, or less on a screen too small for it (the offscreen one).
        QCOMPARE(root.minimumSize(), WindowPlacement::compute(root.screen()->availableGeometry(), {}).minimum);
        QVERIFY(root.screen()->availableGeometry().contains(root.frameGeometry()) || root.minimumSize() == QSize(960, 680));
        QVERIFY(root.close() == false);  // the close is taken over ...
        QCOMPARE(m_exitCodes, QList<int>{0});  // ... by the exit path
    }
}

// Qt's own texts (file dialogs, standard buttons) follow the Chinese interface.
void TestMainWindow::qtTextsInChinese() {
    // Has to come before the widgets are made, as they fetch their texts while being built.
    QVERIFY2(installUiLocale(), "Qt's Chinese translations (qt6-translations-l10n) were not found");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), "确定");
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), "取消");
    QFileDialog dialog(nullptr, "添加文件");
    // The labels looked up below exist only in Qt's own dialog; a native one would leave both
    // pointers null.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
    auto* fileName = dialog.findChild<QLabel*>("fileNameLabel");
    QVERIFY(lookIn && fileName);
    // Checks only that the English text is gone, which leaves the exact wording to the
    // translation.
    QVERIFY2(lookIn->text() != "Look in:", qPrintable(lookIn->text()));
    QVERIFY2(!fileName->text().contains("File"), qPrintable(fileName->text()));
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(box);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), "取消");
}

// A picker opens in the last used folder, else in Documents, never in the
// working directory.
void TestMainWindow::pickersStartInDocuments() {
    test::Sandbox box;
    const QString documents = box.path("Documents");
    // canonicalFilePath() is empty for a folder that does not exist, so Documents has to be there
    // for the comparisons.
    QDir().mkpath(documents);
    QCOMPARE(pickerStartFolder(QString()), desktop::documentsDir());
    // Canonical paths resolve links, so the check holds even when the sandbox folder is reached
    // through one.
    QCOMPARE(QFileInfo(pickerStartFolder(QString())).canonicalFilePath(), QFileInfo(documents).canonicalFilePath());
    QCOMPARE(pickerStartFolder(box.path()), box.path());
    // A remembered folder that has since disappeared must not be used; the start falls back to
    // Documents.
    QCOMPARE(pickerStartFolder(box.path("gone")), desktop::documentsDir());

    // The real dialog: started without a folder, it shows Documents.
    QWidget parent;
    DialogPrompter prompter(&parent);
    QString shown;
    // Runs while the dialog is open: notes the folder it shows, then rejects it. Without the
    // rejection the awaited call would have no answer to return.
    QTimer::singleShot(50, [&shown] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                shown = d->directory().absolutePath();
                d->reject();
            }
    });
    QVERIFY(!test::wait(prompter.openFiles("添加文件", QStringList{"dxf"}, QString())));
    QCOMPARE(QFileInfo(shown).canonicalFilePath(), QFileInfo(documents).canonicalFilePath());
}

// The status bar at the minimum width: a long status line ends in "…"; the
// export menu opens above its button inside the window; the website link
// takes the theme's link colour.
void TestMainWindow::statusBarFitsTheWindow() {
    test::Sandbox box;
    Window w;
    w.window->resize(960, 680);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Forty repeats are far wider than a window of 960 pixels, so the text has to be shortened.
    const QString longText = QString("正在解析 ") + QString("很长的文件名").repeated(40) + ".dxf";
    w.state()->setStatus(longText);
    auto* idle = w.window->statusStrip()->findChild<ElidedLabel*>("statusText");
    QVERIFY(idle);
    QTRY_VERIFY(idle->shownText().endsWith(QChar(0x2026)));
    // The label has to stay narrower than its full text; otherwise it would have grown and pushed
    // its neighbours aside.
    QVERIFY(idle->width() < idle->fontMetrics().horizontalAdvance(longText));

    StatusStrip* strip = w.window->statusStrip();
    const QRect window(0, 0, 960, 680);
    const QSize menu(180, 200);
    const QRect button(920, 630, 28, 28);  // at the bottom right corner
    // Worked out on fixed rectangles first. The menu ends where the button begins, so y is 630 −
    // 200 = 430, and the right edges line up, so x is 948 − 180 = 768.
    const QPoint at = StatusStrip::menuPosition(button, menu, window);
    QVERIFY(window.contains(QRect(at, menu)));
    QCOMPARE(at.y() + menu.height(), button.top());
    // QRect::right() is left + width − 1, here 947, so the true edge is one more.
    QCOMPARE(at.x() + menu.width(), button.right() + 1);
    strip->exportButton()->click();
    QTRY_VERIFY(strip->exportMenu()->isVisible());
    const QRect shown(strip->exportMenu()->pos(), strip->exportMenu()->size());
    // An open menu has its position in screen coordinates, so the window's rectangle is converted
    // to them before the two are compared.
    const QRect frame(w.window->mapToGlobal(QPoint(0, 0)), w.window->size());
    QVERIFY2(frame.contains(shown), qPrintable(QString("menu at %1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                   .arg(shown.width()).arg(shown.height())));
    strip->exportMenu()->close();

    auto* link = strip->findChild<QLabel*>("websiteLink");
    // The link's colour is written into the label's rich text, which does not follow the palette
    // by itself. The text has to be rebuilt when the palette changes.
    QApplication::setPalette(theme::palette(true));
    QTRY_VERIFY(link->text().contains(theme::palette(true).color(QPalette::Link).name()));
    QVERIFY(!link->text().contains(QString(kSeedLight), Qt::CaseInsensitive));
    // Goes back to the light palette, which checks the way back and leaves the application as
    // later tests expect it.
    QApplication::setPalette(theme::palette(false));
    QTRY_VERIFY(link->text().contains(QString(kSeedLight), Qt::CaseInsensitive));
}

// Every menu entry carries its small icon.
void TestMainWindow::menuEntriesWithIcons() {
    test::Sandbox box;
    Window w;
    // Counted so that empty menus cannot pass: the loop would then check nothing.
    int entries = 0;
    for (QAction* top : w.window->menuBar()->actions()) {
        QVERIFY(top->menu());
        for (QAction* a : top->menu()->actions()) {
            if (a->isSeparator()) continue;
            ++entries;
            QVERIFY2(!a->icon().isNull(), qPrintable(top->text() + " / " + a->text()));
        }
    }
    QVERIFY(entries > 10);
    AppStyle style;
    QMenu menu;
    QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu), 15);
}

// On the dark theme a check box's outline must stand out from the background
// (Fusion's own is nearly black on black).
void TestMainWindow::darkCheckBoxOutline() {
    AppStyle style;
    const QPalette dark = theme::palette(true);
    QStyleOptionButton option;
    // The box covers 4 to 19 in both directions and leaves a margin of background around it.
    // Column 4 is therefore its left edge.
    option.rect = QRect(4, 4, 16, 16);
    // Unticked, so that no tick mark can brighten the pixels being measured.
    option.state = QStyle::State_Enabled | QStyle::State_Off;
    option.palette = dark;
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(dark.color(QPalette::Window));
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    const int background = dark.color(QPalette::Window).lightness();
    int brightestEdge = 0;
    // Takes the brightest pixel of the edge, since rounded or smoothed corners may be darker than
    // the line itself.
    for (int y = 4; y < 20; ++y) brightestEdge = std::max(brightestEdge, QColor(image.pixel(4, y)).lightness());
    QVERIFY2(brightestEdge - background > 60, qPrintable(QString("edge %1, background %2").arg(brightestEdge).arg(background)));
}

void TestMainWindow::windowPlacement_data() {
    // The results leave room for a frame of 16 by 48, as the tiny screen shows: 800 − 784 and 600
    // − 552. On the large screen the framed window is 1216 by 828. Counted from the centre pixel,
    // its corner is 959 − 608 = 351 and 524 − 414 = 110.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QSize>("minimum");
    // 1200×780 with its frame fits; centred.
    QTest::newRow("large screen") << QRect(0, 0, 1920, 1050) << "" << QRect(351, 110, 1200, 780) << QSize(960, 680);
    // 1280×720: the height shrinks to what the frame leaves (the screen is lower than the minimum and its frame).
    QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << "" << QRect(31, 0, 1200, 672) << QSize(960, 672);
    // A screen smaller than the minimum: the minimum gives way.
    QTest::newRow("tiny screen") << QRect(0, 0, 800, 600) << "" << QRect(0, 0, 784, 552) << QSize(784, 552);
    // The last run's place and size when they still fit ...
    QTest::newRow("saved fits") << QRect(0, 0, 1920, 1050) << "100,50,1000,700" << QRect(100, 50, 1000, 700) << QSize(960, 680);
    // ... centred when the screen changed so that it would not.
    QTest::newRow("saved off screen") << QRect(0, 0, 1280, 720) << "1500,40,1000,700" << QRect(131, 0, 1000, 672) << QSize(960, 672);
    // The saved place is kept, while the size is raised to the minimum.
    QTest::newRow("saved smaller than minimum") << QRect(0, 0, 1920, 1050) << "10,10,300,200" << QRect(10, 10, 960, 680) << QSize(960, 680);
    // Text that does not give a rectangle counts as nothing saved, so the result equals that of
    // the first row.
    QTest::newRow("saved text broken") << QRect(0, 0, 1920, 1050) << "a,b,c" << QRect(351, 110, 1200, 780) << QSize(960, 680);
    // A panel at the top: the window stays below it.
    QTest::newRow("offset area") << QRect(0, 30, 1280, 690) << "" << QRect(31, 30, 1200, 642) << QSize(960, 642);
}

void TestMainWindow::windowPlacement() {
    QFETCH(QRect, available);
    QFETCH(QString, saved);
    QFETCH(QRect, rect);
    QFETCH(QSize, minimum);
    const WindowPlacement p = WindowPlacement::compute(available, WindowPlacement::fromText(saved));
    QCOMPARE(p.rect, rect);
    QCOMPARE(p.minimum, minimum);
    // The rectangle leaves out the frame, so the allowance is added before checking that the whole
    // window lies in the available area.
    QVERIFY(available.contains(QRect(p.rect.topLeft(), p.rect.size() + WindowPlacement::kFrameAllowance)));
}

void TestMainWindow::geometryRemembered() {
    test::Sandbox box;
    QWidget first;
    first.resize(333, 222);
    first.move(12, 34);
    rememberWindowGeometry(&first);
    // Place and size go into the preferences as one text, and fromText has to read back what
    // rememberWindowGeometry wrote.
    QCOMPARE(WindowPlacement::fromText(ConfigManager::instance().preferences()->value("windowGeometry").toString()),
             QRect(first.pos(), QSize(333, 222)));
    // The next window opens where the first was (on the offscreen screen as far as it fits).
    QWidget next;
    placeMainWindow(&next);
    // 333×222 is below the usual minimum and the screen size varies, so the expected size is
    // computed instead of written out.
    const WindowPlacement expected = WindowPlacement::compute(next.screen()->availableGeometry(), QRect(first.pos(), QSize(333, 222)));
    QCOMPARE(next.size(), expected.rect.size());
    QCOMPARE(next.minimumSize(), expected.minimum);
}

// Closed maximised: the next window opens maximised, and un-maximising it
// comes back to the size and place the window had before it was maximised.
void TestMainWindow::maximizedWindowRemembered() {
    test::Sandbox box;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget first;
    first.resize(500, 400);
    // Measured from the corner of the available area, so a panel at the top or left of the screen
    // does not get in the way.
    first.move(available.topLeft() + QPoint(40, 30));
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    // Read after the window is shown, as the platform may have moved or resized it.
    const QRect normal(first.pos(), first.size());
    first.showMaximized();
    // The state can change before the size does, so both are awaited; otherwise the old size might
    // still be the current one.
    QTRY_VERIFY(first.isMaximized() && first.size() != normal.size());
    rememberWindowGeometry(&first);
    const auto prefs = ConfigManager::instance().preferences();
    // The saved rectangle has to be the one from before maximising. The full screen size here
    // would leave the next window nothing to return to.
    QCOMPARE(WindowPlacement::fromText(prefs->value("windowGeometry").toString()), std::optional<QRect>(normal));
    QCOMPARE(prefs->value("windowMaximized").toBool(), true);

    QWidget next;
    placeMainWindow(&next);
    // The state is set before the window is shown, so it opens maximised instead of growing
    // afterwards.
    QVERIFY(next.windowState() & Qt::WindowMaximized);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QTRY_VERIFY(next.isMaximized());
    next.showNormal();
    // The saved 500×400 passes through compute, which raises it where the minimum is larger, so
    // the restored size is compared with that result.
    QTRY_COMPARE(next.size(), WindowPlacement::compute(available, normal).rect.size());

    // Closed in its normal state: the next one opens normal.
    rememberWindowGeometry(&next);
    // The flag from the earlier close has to be overwritten, or the third window would open
    // maximised.
    QCOMPARE(ConfigManager::instance().preferences()->value("windowMaximized").toBool(), false);
    QWidget third;
    placeMainWindow(&third);
    QVERIFY(!(third.windowState() & Qt::WindowMaximized));
}

// A low window after an error: the open log strip leaves the results their rows,
// and the strip follows its newest line until the reader scrolls up.
void TestMainWindow::lowWindowAfterAnErrorKeepsResults() {
    test::Sandbox box;
    Window w;
    // Low enough that the preview, the results and the open strip have to share a tight height.
    w.window->resize(1280, 690);
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    for (int i = 0; i < 80; ++i) w.window->_appendLocal("info", QStringLiteral("第 %1 行").arg(i));
    w.window->_appendLocal("error", "坏了");
    QListView* list = w.window->logPanel()->listView();
    QTRY_VERIFY(list->isVisible());
    QTest::qWait(50);
    // The strip may take height from the results only down to this limit. On failure the message
    // lists the heights of the parts competing for the space.
    QVERIFY2(w.window->resultPanel()->height() >= SplitLayout::kResultsKeep,
             qPrintable(QStringLiteral("results %1, area %2, log %3, settings %4, menu %5")
                            .arg(w.window->resultPanel()->height()).arg(w.window->splitArea()->height())
                            .arg(w.window->logPanel()->bodyHeight()).arg(w.window->settingsPanel()->height())
                            .arg(w.window->menuBar()->height())));
    QVERIFY(w.window->previewPanel()->height() >= 150);
    // Newest line in view, also for lines that come later.
    w.window->_appendLocal("info", "最新");
    // Asks for the last row afresh on each call, because the row count grows between the checks.
    const auto last = [&] { return list->model()->index(list->model()->rowCount() - 1, 0); };
    QTRY_VERIFY(list->viewport()->rect().intersects(list->visualRect(last())));
    // Scrolled up, the reader keeps the place.
    list->verticalScrollBar()->setValue(0);
    w.window->_appendLocal("info", "再一行");
    // Gives a wrong jump to the end time to happen; checked at once, the value would be 0 in
    // either case.
    QTest::qWait(50);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QVERIFY(!w.window->logPanel()->followsNewest());
}

// The listening side of one instance: a socket file left by a crashed client is
// replaced; a request is answered and its paths reach the window; a line that
// is not a list of paths is refused.
void TestMainWindow::handOverSocket() {
    test::Sandbox box;
    const QString path = box.path("run/kv.sock");
    // Occupies the socket's path with a plain file. listen() has to remove it first, since binding
    // to an existing path fails.
    box.write("run/kv.sock", "left from a crash");
    SingleInstance instance(path);
    QVERIFY(instance.listen());
    // Takes the value after each --open, in order, and skips the program name and other arguments.
    QCOMPARE(SingleInstance::openPaths({"cadkovela", "--open", "/a", "-x", "--open", "/b c"}), QStringList({"/a", "/b c"}));
    // Plays the second start: connects, sends one line and returns the answer. It stops at a line
    // feed, when the connection ends or after five seconds, so a refused line gives an empty
    // result.
    const auto send = [&](const QByteArray& line) -> QByteArray {
        QLocalSocket socket;
        socket.connectToServer(path);
        QByteArray answer;
        QObject::connect(&socket, &QLocalSocket::readyRead, [&] { answer += socket.readAll(); });
        socket.write(line);
        QDeadlineTimer deadline(5000);
        // The listening side runs in this same thread, so the event loop has to turn here; a
        // blocking wait would keep it from answering.
        while (!answer.contains('\n') && socket.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired())
            QTest::qWait(10);
        return answer;
    };
    QCOMPARE(send("[\"/d/one.dxf\"]\n"), QByteArray("ok\n"));  // nobody listening yet: kept
    // Requests that came before a window was connected are handed out once. The check after the
    // refused line finds nothing left.
    QCOMPARE(instance.takePending(), QList<QStringList>{QStringList{"/d/one.dxf"}});
    // Valid JSON, but an object where a list is expected: no answer is sent and nothing is kept.
    QCOMPARE(send("{\"not\":\"a list\"}\n"), QByteArray());
    QVERIFY(instance.takePending().isEmpty());

    Window w;
    // Has to exist on disk, because paths that do not are skipped.
    const QString drawing = box.write("in/x.dxf", "0\nEOF\n");
    // From here on requests go to the window as a signal instead of being kept.
    connect(&instance, &SingleInstance::openRequested, w.window.get(), &MainWindow::receiveHandOver);
    QCOMPARE(send(QJsonDocument(QJsonArray{drawing}).toJson(QJsonDocument::Compact) + "\n"), QByteArray("ok\n"));
    // The answer may arrive before the window has taken the path in, so the list is polled.
    QTRY_COMPARE(paths(w.state()), QStringList({drawing}));
}

void TestMainWindow::obscuredFieldShowsBullets() {
    // The masking character is asked from the application's style, so the style has to be in place
    // before the text is read.
    installAppStyle();
    QLineEdit key;
    key.setEchoMode(QLineEdit::Password);
    key.setText("sk-1");
    // One bullet for each of the four characters; the text itself must not show.
    QCOMPARE(key.displayText(), QString::fromUtf8("••••"));
}

void TestMainWindow::movedSourceFileSaysWhy() {
    test::Sandbox box;
    Window w;
    // The file was never created in the sandbox, which has the same effect as one moved away after
    // it was recorded.
    w.window->results()->_openRecordFile(box.path("gone/a.dxf"));
    const QString why = "打开源文件失败：文件已不在原处（可能已被移动或删除）：" + box.path("gone/a.dxf");
    // The same sentence goes to the snack bar, which soon fades, and to the log, where it can
    // still be read later.
    QCOMPARE(w.window->snackBar()->history().last(), why);
    QCOMPARE(w.state()->logs.last().message, why);
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
