/*
 * Drives the export commands of a MainWindow, from the menu or the controller call through the
 * dialogs to the request body and the message shown afterwards. Most tests attach the window's
 * communicator to a scripted HTTP server and answer file dialogs through a scripted prompter, so
 * both what was asked and what was sent can be compared exactly. An export needs a resultTaskId
 * and no active task, which the tests set directly in the MainState. The last test uses the real
 * engine instead and reads the exported files back with Python.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "services/win_save_dialog.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "ui/controllers/export_controller.h"
#include "ui/controllers/results_controller.h"
#include "ui/dialogs/excel_template_export_dialog.h"
#include "ui/dialogs/split_field_dialog.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/dialog_prompter.h"
#include "ui/snack_bar.h"

using namespace kovela;

namespace {

// The window member is initialised before the constructor body runs, so the body can already use
// it. The two raw pointers are borrowed and must not be used once the window is gone.
struct Window {
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    test::ScriptedPrompter* prompter;
    ExportController* exporter;
    Window() {
        auto p = std::make_unique<test::ScriptedPrompter>();
        // The pointer is read before the move, because p is empty afterwards and the window owns
        // the prompter.
        prompter = p.get();
        window->setPrompter(std::move(p));
        exporter = window->exporter();
    }
    MainState* state() const { return window->state(); }
    const QStringList& snacks() const { return window->snackBar()->history(); }
    // Selects by the start of the text, not by level, and puts the level in front: a success reads
    // "info|导出成功：/o/x.xlsx". An export logged under another level would therefore still show up
    // and break the comparison.
    QStringList infoLogs() const {
        QStringList out;
        for (const LogItem& l : state()->logs)
            if (l.message.startsWith(QStringLiteral("导出"))) out << l.level + '|' + l.message;
        return out;
    }
};

// Test rows store a plain C string as QString, so the bytes are wrapped here to match the
// QByteArray column.
QByteArray reply(const char* json) { return QByteArray(json); }

// Runs Debian's Python on a small script and answers its standard output.
QString python(const QString& script, const QStringList& args) {
    QProcess p;
    // With -c the script itself takes the place of sys.argv[0], so args begin at sys.argv[1].
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    if (!p.waitForFinished(60000)) return "python did not finish";
    // Error output is appended so that a Python traceback appears in the failed comparison instead
    // of being lost.
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedWithoutFinishedTask();
    void directExport_data();
    void directExport();
    void cancelledSaveDialogSendsNothing();
    void splitExport_data();
    void splitExport();
    void templateDialog();
    void saveDialogScript();
    void exportMenus();
    void endToEndCsvAndSqlite();
};

void TestExport::refusedWithoutFinishedTask() {
    test::Sandbox box;
    test::ScriptedServer server;
    Window w;
    // Being attached to a live server gives the check for no requests its meaning: anything sent
    // would be recorded there.
    w.window->communicator()->attachForTesting(server.serverPort());
    const QStringList formats{"excel", "csv", "json", "sqlite", "split_excel"};
    for (const QString& f : formats) test::wait(w.exporter->_exportAs(f));
    test::wait(w.exporter->_exportByTemplate());
    // An earlier task finished, but one is running now.
    w.state()->resultTaskId = "t1";
    ActiveTask running;
    running.taskId = "t2";
    w.state()->activeTasks.insert("t2", running);
    // Having a result is not enough; an active task blocks the export even when it is a different
    // one, here t2 beside t1.
    QVERIFY(!w.exporter->_canExport());
    test::wait(w.exporter->_exportAs("csv"));
    // Seven refusals: five formats, the template export and the attempt made while t2 was running.
    QCOMPARE(w.snacks(), QStringList(7, "请先完成一次解析任务"));
    QVERIFY(server.requests.isEmpty());
    QVERIFY(w.prompter->asked.isEmpty());
    w.state()->activeTasks.clear();
    QVERIFY(w.exporter->_canExport());
}

// The asked column holds the dialog title and the suggested file name joined by "|". "$chosen"
// stands for the path picked in the sandbox, which is known only when the row runs.
void TestExport::directExport_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("bomPerFile");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("logged");
    QTest::newRow("excel, one path") << "excel" << false << 200 << reply(R"({"success":true,"path":"/o/x.xlsx"})")
                                     << "另存为|解析结果.xlsx" << "导出成功：/o/x.xlsx" << true;
    // When the reply has both fields, the list in paths wins over path and is joined with a comma
    // and a blank.
    QTest::newRow("csv, two paths") << "csv" << true << 200
                                    << reply(R"({"success":true,"path":"/o/a.csv","paths":["/o/a.csv","/o/b.csv"]})")
                                    << "另存为|解析结果.csv" << "导出成功：/o/a.csv, /o/b.csv" << true;
    // A success without a path is reported with the path the user chose.
    QTest::newRow("sqlite, no path in the reply") << "sqlite" << false << 200 << reply(R"({"success":true})")
                                                  << "另存为|解析结果.db" << "导出成功：$chosen" << true;
    QTest::newRow("json refused without error") << "json" << false << 200 << reply(R"({"success":false})")
                                                << "另存为|解析结果.json" << "导出失败：未知错误" << false;
    // Only a JSON true counts as success. The text "true" is refused, yet the error beside it is
    // still shown.
    QTest::newRow("success as text is a refusal") << "json" << false << 200 << reply(R"({"success":"true","error":"磁盘已满"})")
                                                  << "另存为|解析结果.json" << "导出失败：磁盘已满" << false;
    // With no detail in the body, the message falls back to a general text that names the request
    // path.
    QTest::newRow("500 with an empty body") << "excel" << false << 500 << reply("{}") << "另存为|解析结果.xlsx"
                                            << "导出失败：请求失败: /api/export" << false;
    QTest::newRow("404 with detail") << "excel" << false << 404 << reply(R"({"detail":"任务不存在"})")
                                     << "另存为|解析结果.xlsx" << "导出失败：任务不存在" << false;
}

void TestExport::directExport() {
    QFETCH(QString, format);
    QFETCH(bool, bomPerFile);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, asked);
    QFETCH(QString, snack);
    QFETCH(bool, logged);
    test::Sandbox box;
    // The configuration is one instance for the whole process, so each row sets the flag itself
    // rather than relying on what ran before.
    ConfigManager::instance().config.bomPerFileSheet = bomPerFile;
    test::ScriptedServer server;
    server.route("/api/export", {status, "application/json", body});
    Window w;
    w.window->communicator()->attachForTesting(server.serverPort());
    w.state()->resultTaskId = "t1";
    // The blank, the quotes and the Chinese characters check that the path arrives unchanged in
    // both the request and the message.
    const QString chosen = box.path("out/结果 '1'." + ExportController::extensionOf(format));
    w.prompter->saveAnswer = chosen;
    test::wait(w.exporter->_exportAs(format));
    QCOMPARE(w.prompter->asked, QStringList{asked});
    QCOMPARE(server.requests.size(), 1);
    // The body is put together as text because the order of its keys is checked too, and
    // QJsonObject would sort them. Wrapping the path in an array borrows Qt's escaping:
    // ["/o/a.csv"] without its first and last character is the quoted string "/o/a.csv".
    const QByteArray expectedBody = "{\"task_id\":\"t1\",\"format\":\"" + format.toUtf8() + "\",\"path\":" +
                                    QJsonDocument(QJsonArray{chosen}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
                                    ",\"options\":{\"bom_per_file_sheet\":" + (bomPerFile ? "true" : "false") + "}}";
    QCOMPARE(server.requests.at(0).body, expectedBody);
    snack.replace("$chosen", chosen);
    QCOMPARE(w.snacks().constLast(), snack);
    // Only successes are logged; a failure reaches the user through the snack alone.
    QCOMPARE(w.infoLogs(), logged ? QStringList{"info|" + snack} : QStringList());
}

void TestExport::cancelledSaveDialogSendsNothing() {
    test::Sandbox box;
    test::ScriptedServer server;
    Window w;
    w.window->communicator()->attachForTesting(server.serverPort());
    w.state()->resultTaskId = "t1";
    // The prompter has no answer set yet. This and the empty path below both count as a cancel,
    // without request or message.
    test::wait(w.exporter->_exportAs("sqlite"));
    w.prompter->saveAnswer = "";
    test::wait(w.exporter->_exportAs("csv"));
    QCOMPARE(w.prompter->asked, QStringList({"另存为|解析结果.db", "另存为|解析结果.csv"}));
    QVERIFY(server.requests.isEmpty());
    QVERIFY(w.snacks().isEmpty());
}

// Empty options mark the rows in which nothing may be sent. The others give the exact options
// text, with the split field in front of the BOM flag.
void TestExport::splitExport_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("field");  // "-": leave the prefilled text
    QTest::addColumn<QByteArray>("options");
    QTest::newRow("prefilled field") << int(QDialog::Accepted) << "-" << QByteArray(R"({"split_field":"材料","bom_per_file_sheet":true})");
    QTest::newRow("trimmed field") << int(QDialog::Accepted) << "  图号 " << QByteArray(R"({"split_field":"图号","bom_per_file_sheet":true})");
    QTest::newRow("blank field") << int(QDialog::Accepted) << "   " << QByteArray();
    QTest::newRow("cancelled") << int(QDialog::Rejected) << "图号" << QByteArray();
}

void TestExport::splitExport() {
    QFETCH(int, answer);
    QFETCH(QString, field);
    QFETCH(QByteArray, options);
    test::Sandbox box;
    ConfigManager::instance().config.bomPerFileSheet = true;
    test::ScriptedServer server;
    server.route("/api/export", {200, "application/json", R"({"success":true,"paths":["/o/Q235.xlsx","/o/45.xlsx"]})"});
    Window w;
    w.window->communicator()->attachForTesting(server.serverPort());
    w.state()->resultTaskId = "t1";
    w.prompter->saveAnswer = "/o/split.xlsx";
    // The task is not awaited yet: the coroutine runs up to the open dialog and suspends there, so
    // the dialog can be found on the next line. The task must be kept and awaited after the click.
    auto running = w.exporter->_exportAs("split_excel");
    auto* dialog = w.window->findChild<SplitFieldDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), "拆分导出");
    QStringList labels;
    for (const QLabel* l : dialog->findChildren<QLabel*>()) labels << l->text();
    QVERIFY(labels.contains("按字段值拆分为多个 Excel 文件："));
    QVERIFY(labels.contains("拆分字段名"));
    QCOMPARE(dialog->fieldEdit()->text(), "材料");
    if (field != "-") dialog->fieldEdit()->setText(field);
    // The buttons are looked up by object name, so renaming them in the dialog makes this lookup
    // return null.
    dialog->findChild<QPushButton*>(answer == QDialog::Accepted ? "confirm" : "cancel")->click();
    test::wait(std::move(running));
    // A blank field ends the export just as a cancel does, before a save path is asked for.
    if (options.isEmpty()) {
        QVERIFY(w.prompter->asked.isEmpty());  // no save dialog
        QVERIFY(server.requests.isEmpty());
        QVERIFY(w.snacks().isEmpty());
        return;
    }
    QCOMPARE(w.prompter->asked, QStringList{"另存为|解析结果.xlsx"});
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.at(0).body.startsWith(R"({"task_id":"t1","format":"split_excel","path":"/o/split.xlsx","options":)"));
    // The added brace closes the outer object, so the options must be the last key and contain
    // nothing more.
    QVERIFY(server.requests.at(0).body.endsWith(options + "}"));
    QCOMPARE(w.snacks().constLast(), "导出成功：/o/Q235.xlsx, /o/45.xlsx");
}

void TestExport::templateDialog() {
    test::Sandbox box;
    test::ScriptedServer server;
    server.route("/api/export", {500, "application/json", "{}"});
    Window w;
    w.window->communicator()->attachForTesting(server.serverPort());
    w.state()->resultTaskId = "t9";
    // The count is a baseline, as the window may have logged lines of its own already.
    const qsizetype logsBefore = w.state()->logs.size();
    // Left suspended while the dialog is open; it finishes only after the dialog has closed.
    auto running = w.exporter->_exportByTemplate();
    auto* dialog = w.window->findChild<ExcelTemplateExportDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), "按 Excel 模板导出");
    QCOMPARE(dialog->width(), 470);
    QVERIFY(dialog->outputEdit()->isReadOnly());
    QVERIFY(dialog->bomCheck()->isChecked());
    QCOMPARE(dialog->bomCheck()->text(), "包含 BOM 明细 Sheet");
    auto* exportButton = dialog->findChild<QPushButton*>("export");
    QCOMPARE(exportButton->text(), "导 出");

    dialog->templateEdit()->setText("  /t/模板.xlsx ");
    // The template is filled in but the output path is still empty, so the dialog reports it
    // itself and sends nothing.
    exportButton->click();
    QCOMPARE(dialog->errorText(), "请选择模板文件与输出路径");
    QVERIFY(server.requests.isEmpty());

    // "另存为": a cancel keeps the field, a choice fills it.
    dialog->findChild<QPushButton*>("saveAs")->click();
    QCOMPARE(dialog->outputEdit()->text(), QString());
    // From here on the prompter has an answer, so the same button that just counted as a cancel
    // now fills the field.
    w.prompter->saveAnswer = "/o/t.xlsx";
    dialog->findChild<QPushButton*>("saveAs")->click();
    QTRY_COMPARE(dialog->outputEdit()->text(), "/o/t.xlsx");
    QCOMPARE(w.prompter->asked.constLast(), "另存为|解析结果.xlsx");

    dialog->bomCheck()->setChecked(false);
    exportButton->click();
    // A failed request is shown inside the dialog, which stays open with its fields so that the
    // user can try again.
    QTRY_COMPARE(dialog->errorText(), "导出失败：请求失败: /api/export");
    QVERIFY(dialog->isVisible());
    // The blanks typed around the template path are gone, and the cleared check box arrives as
    // false.
    QCOMPARE(server.requests.at(0).body,
             R"({"task_id":"t9","format":"excel_template","path":"/o/t.xlsx","options":{"template_path":"/t/模板.xlsx","with_bom_sheet":false}})");

    // Replaces the 500 answer for the same path, so the second click on the same dialog succeeds.
    server.route("/api/export", {200, "application/json", R"({"success":true})"});
    // The QPointer turns null when the dialog is deleted, so waiting for that proves it is
    // destroyed and not merely hidden.
    QPointer<ExcelTemplateExportDialog> guard(dialog);
    exportButton->click();
    QTRY_VERIFY(!guard);
    test::wait(std::move(running));
    // One message for two attempts: the earlier failure stayed in the dialog and raised no snack.
    QCOMPARE(w.snacks(), QStringList({"导出成功：/o/t.xlsx"}));
    QCOMPARE(w.state()->logs.size(), logsBefore);  // no log line for this export

    // A refusal also closes the dialog; the next opening starts empty and ticked.
    server.route("/api/export", {200, "application/json", R"({"success":false})"});
    auto again = w.exporter->_exportByTemplate();
    // The first dialog is already deleted, so this search can only return the new one.
    dialog = w.window->findChild<ExcelTemplateExportDialog*>();
    QCOMPARE(dialog->templateEdit()->text(), QString());
    QVERIFY(dialog->bomCheck()->isChecked());
    dialog->templateEdit()->setText("/t/a.xlsx");
    w.prompter->saveAnswer = "/o/u.xlsx";
    // Awaiting the choice directly, rather than clicking the button, makes sure the output path is
    // filled before the export click.
    test::wait(dialog->chooseOutput());
    guard = dialog;
    dialog->findChild<QPushButton*>("export")->click();
    QTRY_VERIFY(!guard);
    test::wait(std::move(again));
    // A reply that says false closes the dialog and reports in a snack, whereas the failed request
    // above kept it open.
    QCOMPARE(w.snacks().constLast(), "导出失败：未知错误");
}

// Checks the PowerShell script and the reading of its output as plain text, so no PowerShell is
// needed here.
void TestExport::saveDialogScript() {
    QCOMPARE(WinSaveDialog::filterPatterns({"db"}), "*.db");
    QCOMPARE(WinSaveDialog::filterPatterns({"xlsx", "xlsm"}), "*.xlsx;*.xlsm");
    QCOMPARE(WinSaveDialog::filterPatterns({}), "*.*");
    const QString script = WinSaveDialog::script({"db"}, "解析结果.db", "另存为");
    const QStringList lines = script.split('\n');
    // The script is checked by position from here on, so a line added to it or removed shifts the
    // indexes below.
    QCOMPARE(lines.size(), 11);
    QVERIFY(!script.endsWith('\n'));
    QCOMPARE(lines.at(0), "Add-Type -AssemblyName System.Windows.Forms");
    QCOMPARE(lines.at(2), "$d.Title = '另存为'");
    QCOMPARE(lines.at(3), "$d.FileName = '解析结果.db'");
    // The filter text is made of pairs, a label and its pattern, all separated by "|".
    QCOMPARE(lines.at(4), "$d.Filter = 'Files (*.db)|*.db|All (*.*)|*.*'");
    QCOMPARE(lines.at(9), QString());
    QCOMPARE(lines.at(10), "if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { Write-Output $d.FileName }");
    // A quote in a name stays inside the literal instead of ending it.
    const QStringList hostile = WinSaveDialog::script({"xlsx"}, "a'; Remove-Item C:\\ -Recurse; '", "t'itle").split('\n');
    QCOMPARE(hostile.at(2), "$d.Title = 't''itle'");
    // Each quote is doubled inside a single-quoted PowerShell literal. The three at the end are
    // the doubled last quote of the name followed by the one that closes the literal.
    QCOMPARE(hostile.at(3), "$d.FileName = 'a''; Remove-Item C:\\ -Recurse; '''");

    // The blanks in front and the line ending are trimmed, while the backslashes stay as they are.
    QCOMPARE(WinSaveDialog::resultFromOutput(0, "  C:\\out\\解析结果.xlsx\r\n").value_or("none"), "C:\\out\\解析结果.xlsx");
    QVERIFY(!WinSaveDialog::resultFromOutput(0, "\r\n"));  // cancelled: exit 0, no output
    // A non-zero exit code discards the output even when it looks like a path.
    QVERIFY(!WinSaveDialog::resultFromOutput(1, "C:\\x.xlsx"));

    // The toolkit's dialog on other systems offers the same two filters.
    DialogPrompter dialogs(nullptr);
    QStringList filters;
    QString suggested;
    // The timer fires only when the event loop runs inside the wait below. It reads the open
    // dialog and then rejects it, which is what lets that wait end; the captured locals outlive
    // it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                filters = d->nameFilters();
                suggested = d->selectedFiles().value(0);
                d->reject();
            }
    });
    QVERIFY(!test::wait(WinSaveDialog::instance().show({"db"}, "解析结果.db", "另存为", &dialogs)));
    QCOMPARE(filters, QStringList({"Files (*.db)", "All (*.*)"}));
    QVERIFY2(suggested.endsWith("解析结果.db"), qPrintable(suggested));
}

void TestExport::exportMenus() {
    test::Sandbox box;
    Window w;
    // The caller owns the menu it gets from buildExportMenu, so the texts are copied out before
    // the menu is deleted.
    auto texts = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions()) out << a->text();
        delete m;
        return out;
    };
    QCOMPARE(texts(w.exporter->buildExportMenu(false)),
             QStringList({"导出 Excel", "按 Excel 模板导出...", "导出 CSV", "导出 JSON", "导出 SQLite", "拆分导出 Excel..."}));
    // The flag changes two labels, the first and the last; the order of the entries stays the
    // same, so indexes hold for both menus.
    QCOMPARE(texts(w.exporter->buildExportMenu(true)),
             QStringList({"导出普通 Excel", "按 Excel 模板导出...", "导出 CSV", "导出 JSON", "导出 SQLite", "拆分导出 Excel"}));
    QMenu* menu = w.exporter->buildExportMenu(true);
    // Index 4 is "导出 SQLite". With no task finished, the refusal message shows that the entry is
    // wired to the export command.
    menu->actions().at(4)->trigger();  // no finished task yet
    QTRY_COMPARE(w.snacks(), QStringList({"请先完成一次解析任务"}));
    delete menu;
}

void TestExport::endToEndCsvAndSqlite() {
    test::Sandbox box;
    const QString engine = QString(KOVELA_BIN_DIR) + "/kovela_core";
    // The engine is a separate program, so the test is skipped rather than failed when the build
    // folder has no executable one.
    if (!QFileInfo(engine).isExecutable()) QSKIP("kovela_core is not built in this build folder");
    Window w;
    ProcessCommunicator* link = w.window->communicator();
    link->setClientDir(KOVELA_BIN_DIR);
    QVERIFY(test::wait(link->startBackend()));

    QStringList drawings;
    for (const QString& file : test::wait(link->sampleFiles()).files)
        if (file.endsWith(".dxf", Qt::CaseInsensitive)) drawings << file;
    QVERIFY(!drawings.isEmpty());
    QList<FileEntry> entries;
    for (const QString& d : drawings) entries << FileEntry{d};
    // The window needs the file entries before the records are loaded, because their status is
    // checked afterwards.
    w.state()->setFiles(entries);

    // The task request as the task controller sends it, with default options.
    QJsonArray files;
    for (const QString& d : drawings) files << d;
    const QString id = "00112233aabbccdd";
    const QByteArray request = QJsonDocument(QJsonObject{{"task_id", id},
                                                         {"task_name", "任务1"},
                                                         {"files", files},
                                                         {"output_path", box.path("task.xlsx")},
                                                         {"source_type", "auto"},
                                                         {"parsing_mode", "attribute_block"},
                                                         {"enable_bom", false},
                                                         {"title_bar_template", QJsonValue::Null},
                                                         {"dxf_bom_template", QJsonValue::Null},
                                                         {"pdf_bom_template", QJsonValue::Null},
                                                         {"ocr_template", QJsonValue::Null},
                                                         {"extra", QJsonObject()}})
                                   .toJson(QJsonDocument::Compact);
    test::wait(link->startDrawing(request));
    QString status = "running";
    // Waits 100 ms up to 600 times, about 60 seconds plus the time of the requests. Any status
    // other than running or paused ends the loop.
    for (int i = 0; i < 600 && (status == "running" || status == "paused"); ++i) {
        QTest::qWait(100);
        status = test::wait(link->getProgress(id)).status;
    }
    // This shows only that the task ended in time; whether it went well is judged by the records
    // and file statuses below.
    QVERIFY2(status != "running" && status != "paused", qPrintable(status));

    // Set before loading the records and exporting, since the export is refused without a result
    // task.
    w.state()->resultTaskId = id;
    test::wait(w.window->results()->_loadRecords());
    QVERIFY(!w.state()->records.isEmpty());
    for (const FileEntry& e : w.state()->files) QCOMPARE(e.status, "done");
    QStringList recordFiles;
    for (const ParsingRecord& r : w.state()->records) recordFiles << r.file;
    // The Python scripts print their lists sorted, so sorting here makes the comparison
    // independent of row order.
    recordFiles.sort();

    const QString csvPath = box.path("导出/结果.csv");
    // The folder is made beforehand, so the export does not depend on it being created on the way.
    QDir().mkpath(box.path("导出"));
    w.prompter->saveAnswer = csvPath;
    test::wait(w.exporter->_exportAs("csv"));
    QCOMPARE(w.snacks().constLast(), "导出成功：" + csvPath);
    // The utf-8-sig codec drops a byte order mark, which would otherwise stick to the first
    // header, and newline='' leaves line endings to the csv module. The source path must be the
    // last column; if not, the assertion's traceback lands in the compared text.
    const QString csvFiles = python(
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
        "assert rows[0][-1]=='源文件路径', rows[0]\n"
        "print('\\n'.join(sorted(r[-1] for r in rows[1:])))\n",
        {csvPath});
    // Trimming removes the newline that print adds, which would otherwise give an extra empty
    // entry after the split.
    QCOMPARE(csvFiles.trimmed().split('\n'), recordFiles);

    const QString dbPath = box.path("导出/结果.db");
    w.prompter->saveAnswer = dbPath;
    test::wait(w.exporter->_exportAs("sqlite"));
    QCOMPARE(w.snacks().constLast(), "导出成功：" + dbPath);
    // Reads the database with Python's own sqlite3 module, so the table name records and its file
    // column are part of what this test fixes.
    const QString dbFiles = python(
        "import sqlite3,sys\n"
        "c=sqlite3.connect(sys.argv[1])\n"
        "print('\\n'.join(sorted(r[0] for r in c.execute('select file from records'))))\n",
        {dbPath});
    QCOMPARE(dbFiles.trimmed().split('\n'), recordFiles);
    test::wait(link->stopBackend());
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
