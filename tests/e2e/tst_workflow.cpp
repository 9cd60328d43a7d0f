// The client's main window against the real engine: the sample drawings
// through a task to records, export, validation, and a longer task paused and
// stopped. With KOVELA_SCREENSHOT set, the window after the sample run is saved
// to that PNG file.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "models/json_object.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/dxf_builder.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/export_controller.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/task_controller.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/snack_bar.h"
#include "ui/widgets/file_list_model.h"
#include "ui/widgets/status_strip.h"

using namespace kovela;

namespace {

// Runs a script in the system's Python 3 and returns what it printed to standard output, trimmed
// of the final newline. It blocks for up to 60 seconds. The exit code and standard error are not
// looked at, so a script that raises before printing gives an empty string, and the caller's
// comparison shows the failure.
QString python(const QString& script) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Gives the tests one window size. The polling interval is left to each test, which sets it before
// starting its task.
struct Fixture : test::EngineWindow {
    Fixture() : test::EngineWindow(QStringLiteral(KOVELA_BIN_DIR), 1200, 780) {}
};

}  // namespace

// Each test builds its own Fixture and so its own window, but ConfigManager is one instance for
// the whole process: what a test puts into its config is not undone by leaving the test function.
class TestWorkflow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and swaps the desktop launcher for one that does nothing, so that
    // no run opens a file or folder on the machine.
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void sampleRunToExport();
    void pauseAndStopALongerTask();
    void brokenDrawingsShownFailed();
    void engineDeathEndsTheTask();
    void renamedAndMovedFilesAreFollowed();
};

// One run of the samples supplies the records for everything after it: the automatic workbook, the
// CSV and SQLite exports, and the data check, which has to come last because it changes the
// records.
void TestWorkflow::sampleRunToExport() {
    Fixture f;
    f.prompter->saveAnswer = f.box.path("out/result.xlsx");
    QDir().mkpath(f.box.path("out"));
    QString completion;
    // Every dialog is accepted so that nothing waits for a user. The text is kept for the
    // completion dialog alone, since another dialog shown later would otherwise overwrite it.
    f.prompter->onDialog = [&](QDialog* d) {
        if (d->windowTitle() == "任务完成") completion = test::labelTexts(d);
        return int(QDialog::Accepted);
    };
    f.window->tasks()->pollIntervalMs = 200;
    test::wait(f.window->tasks()->_runSampleDemo());
    // A short sample run may already be over when the wait returns, so either a running task or
    // existing records proves that it started. The questions asked are printed on failure because
    // they tell where the start was turned down.
    QVERIFY2(!f.state()->activeTasks.isEmpty() || !f.state()->records.isEmpty(), qPrintable(f.prompter->asked.join("; ")));
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    QVERIFY2(!f.state()->records.isEmpty(), qPrintable(f.prompter->asked.join("; ")));
    // A reference into the state's record list, not a copy: it is used up to the SQLite comparison
    // and must not be read after _onValidate.
    const ParsingRecord& rec = f.state()->records.first();
    QCOMPARE(rec.status, "success");
    // Also keeps the export comparisons below meaningful: an empty number would equal the empty
    // output of a failed Python script.
    QVERIFY(!rec.field("图号").isEmpty());
    QVERIFY(completion.contains("总文件："));
    QVERIFY(QFile::exists(f.box.path("out/result.xlsx")));
    for (const FileEntry& e : f.state()->files) QCOMPARE(e.status, "done");
    QVERIFY(ConfigManager::instance().config.taskSeq >= 1);

    if (const QByteArray shot = qgetenv("KOVELA_SCREENSHOT"); !shot.isEmpty()) {
        // The log is opened for the picture, and the short wait lets the window lay itself out and
        // repaint before it is grabbed.
        f.state()->setLogExpanded(true);
        QTest::qWait(300);
        QVERIFY(f.window->grab().save(QString::fromUtf8(shot)));
    }

    // Export CSV and SQLite and read them back with independent readers.
    f.prompter->saveAnswer = f.box.path("out/r.csv");
    test::wait(f.window->exporter()->_exportAs("csv"));
    QVERIFY2(QFile::exists(f.box.path("out/r.csv")), qPrintable(f.window->snackBar()->history().join("; ")));
    // The utf-8-sig codec drops a leading byte order mark, which would otherwise become part of
    // the first column's name and break the lookup by header.
    const QString csvDrawing = python(QString("import csv;rows=list(csv.DictReader(open('%1',encoding='utf-8-sig')));print(rows[0]['图号'])")
                                          .arg(f.box.path("out/r.csv")));
    QCOMPARE(csvDrawing, rec.field("图号"));
    f.prompter->saveAnswer = f.box.path("out/r.db");
    test::wait(f.window->exporter()->_exportAs("sqlite"));
    const QString dbDrawing = python(QString("import sqlite3;print(sqlite3.connect('%1').execute('select drawing_no from records').fetchone()[0])")
                                         .arg(f.box.path("out/r.db")));
    QCOMPARE(dbDrawing, rec.field("图号"));

    // The data check replaces the records with checked ones.
    test::wait(f.window->tasks()->_onValidate());
    // Only the fixed beginning is compared, because the number of warnings after it depends on the
    // samples.
    QVERIFY(f.state()->logs.last().message.startsWith("校验完成，告警 "));
    QVERIFY(!f.state()->records.isEmpty());
}

void TestWorkflow::pauseAndStopALongerTask() {
    Fixture f;
    // Enough drawings that the task is still running when it is paused.
    QStringList paths;
    for (int i = 0; i < 150; ++i) {
        testsupport::DxfBuilder b;
        b.text(10, 10, 3.5, QStringLiteral("图号").toStdString());
        b.text(40, 10, 3.5, QStringLiteral("KV-%1").arg(i).toStdString());
        for (int k = 0; k < 3000; ++k) b.line(k % 400, k / 10.0, k % 400 + 5, k / 10.0 + 5);
        // Three digits with leading zeros, d007.dxf for 7, make the order by name the same as the
        // order by number.
        paths << f.box.write(QStringLiteral("many/d%1.dxf").arg(i, 3, 10, QLatin1Char('0')), QByteArray::fromStdString(b.str()));
    }
    // The folder is passed instead of its files, so the count below also checks that adding a
    // folder picks up the drawings in it.
    f.window->files()->_addFromPaths({f.box.path("many")});
    QCOMPARE(f.state()->files.size(), 150);
    f.prompter->saveAnswer = f.box.path("long.xlsx");
    QString dialogTitle;
    f.prompter->onDialog = [&](QDialog* d) {
        dialogTitle = d->windowTitle();
        return int(QDialog::Accepted);
    };
    f.window->tasks()->pollIntervalMs = 100;
    test::wait(f.window->tasks()->_startParsing());
    QCOMPARE(f.state()->activeTasks.size(), 1);
    test::wait(f.window->tasks()->_togglePause());
    QVERIFY(f.window->tasks()->anyPaused());
    // The pause flag is checked right after the call, while the status text is given up to 10
    // seconds to follow.
    QTRY_COMPARE_WITH_TIMEOUT(f.state()->statusText, "已暂停", 10000);
    // Resumed first, so that the stop below meets a running task and not a paused one.
    test::wait(f.window->tasks()->_togglePause());
    QVERIFY(!f.window->tasks()->anyPaused());
    test::wait(f.window->tasks()->_stopTask());
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    QCOMPARE(f.state()->statusText, "空闲");
    QVERIFY(f.state()->records.size() < 150);  // stopped before the end, the finished ones kept
    QVERIFY(QFile::exists(f.box.path("long.xlsx")));
    QCOMPARE(dialogTitle, "任务已停止");
    int pending = 0;
    for (const FileEntry& e : f.state()->files) pending += e.status == "pending" ? 1 : 0;
    // Records and pending entries must add up to all the files: with 20 records, 130 entries have
    // to be pending still.
    QCOMPARE(pending, 150 - int(f.state()->records.size()));  // the unparsed ones are not "完成"
}

// Drawings the engine cannot read end as failed entries, not as "完成".
void TestWorkflow::brokenDrawingsShownFailed() {
    Fixture f;
    testsupport::DxfBuilder good;
    good.text(10, 10, 3.5, QStringLiteral("图号").toStdString());
    good.text(40, 10, 3.5, "KV-9");
    const QString goodPath = f.box.write("in/good.dxf", QByteArray::fromStdString(good.str()));
    // Group code 10 is the line's start x, which must be a number, so the text in its place makes
    // the drawing unreadable. The empty file below fails in a different way, with no content at
    // all.
    const QString brokenPath = f.box.write("in/broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    const QString emptyPath = f.box.write("in/empty.dxf", "");
    f.window->files()->_addFromPaths({goodPath, brokenPath, emptyPath});
    QCOMPARE(f.state()->files.size(), 3);
    f.prompter->saveAnswer = f.box.path("out/broken.xlsx");
    QDir().mkpath(f.box.path("out"));
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    f.window->tasks()->pollIntervalMs = 100;
    test::wait(f.window->tasks()->_startParsing());
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    // Failed drawings get a record too, hence three records for one readable file.
    QCOMPARE(f.state()->records.size(), 3);
    QStringList statuses, chips;
    for (const FileEntry& e : f.state()->files) {
        statuses << e.status;
        chips << FileListModel::statusLabel(e.status);
    }
    // Compared by position, so the list must also have kept the order in which the files were
    // added.
    QCOMPARE(statuses, QStringList({"done", "error", "error"}));
    QCOMPARE(chips, QStringList({"完成", "失败", "失败"}));
}

// The engine process dies under a running task: the client ends the task, says
// so once, frees the start button and offers to go on from the snapshot.
void TestWorkflow::engineDeathEndsTheTask() {
    Fixture f;
    for (int i = 0; i < 60; ++i) {
        testsupport::DxfBuilder b;
        b.text(10, 10, 3.5, QStringLiteral("图号").toStdString());
        b.text(40, 10, 3.5, QStringLiteral("KV-%1").arg(i).toStdString());
        for (int k = 0; k < 3000; ++k) b.line(k % 400, k / 10.0, k % 400 + 5, k / 10.0 + 5);
        f.box.write(QStringLiteral("many/d%1.dxf").arg(i, 3, 10, QLatin1Char('0')), QByteArray::fromStdString(b.str()));
    }
    f.window->files()->_addFromPaths({f.box.path("many")});
    f.prompter->saveAnswer = f.box.path("died.xlsx");
    f.prompter->confirmAnswer = true;  // "断点续跑"
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    f.window->tasks()->pollIntervalMs = 100;
    test::wait(f.window->tasks()->_startParsing());
    QCOMPARE(f.state()->activeTasks.size(), 1);
    // Noted while the task is still listed, because the entry goes away when the engine dies and
    // the resumed task must come back under the same id.
    const QString taskId = f.state()->activeTasks.firstKey();
    test::wait(f.window->tasks()->_togglePause());  // keeps it running while the engine is killed
    QTRY_COMPARE_WITH_TIMEOUT(f.state()->statusText, "已暂停", 10000);
    QProcess* engine = f.window->communicator()->process();
    QVERIFY(engine && engine->state() == QProcess::Running);
    // kill() ends the process at once, without a chance to finish its work or say goodbye, as a
    // crash would.
    engine->kill();
    // Ended in the client, then offered and resumed in a new engine from the snapshot.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(f.prompter->asked.begin(), f.prompter->asked.end(),
                                         [](const QString& q) { return q.startsWith("任务已中断|"); }), 10000);
    int errorLines = 0, pollNoise = 0;
    for (const LogItem& l : f.state()->logs) {
        if (l.level == "error" && l.message.startsWith("计算引擎进程已退出，任务 ")) ++errorLines;
        if (l.message.startsWith("轮询异常")) ++pollNoise;
    }
    QCOMPARE(errorLines, 1);
    // Leaves room for a single poll that was under way when the process died. More would mean that
    // polling went on against a dead engine.
    QVERIFY(pollNoise <= 1);
    // Resumed under its own id by a new engine process.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(f.state()->logs.begin(), f.state()->logs.end(),
                                         [&](const LogItem& l) { return l.message == "任务 " + taskId + " 已从断点恢复"; }),
                             20000);
    QVERIFY(f.state()->activeTasks.contains(taskId));
    // Stopping the resumed task shows that the client can still control it through the new engine,
    // and ends the work before the window goes away.
    test::wait(f.window->tasks()->_stopTask());
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    QCOMPARE(f.state()->statusText, "空闲");
    QVERIFY(f.window->statusStrip()->startButton()->isEnabled());
}

// After-task actions rename a parsed drawing by its number and move a failed one
// aside: the task list and its stored form follow both to where they are now.
void TestWorkflow::renamedAndMovedFilesAreFollowed() {
    Fixture f;
    testsupport::DxfBuilder good;
    good.text(10, 10, 3.5, QStringLiteral("图号").toStdString());
    good.text(40, 10, 3.5, "KV-77");
    const QString goodPath = f.box.write("in/old-name.dxf", QByteArray::fromStdString(good.str()));
    const QString brokenPath = f.box.write("in/broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    QDir().mkpath(f.box.path("failed"));
    // Set before the task starts. The failure folder lies outside the input folder, so a moved
    // file can be told from one left in place by its path.
    ConfigManager::instance().config.afterTask =
        *JsonObject::fromText(QStringLiteral(R"({"rename_by_drawing":true,"move_fail_dir":"%1"})").arg(f.box.path("failed")).toUtf8());
    f.window->files()->_addFromPaths({goodPath, brokenPath});
    f.prompter->saveAnswer = f.box.path("out/moved.xlsx");
    QDir().mkpath(f.box.path("out"));
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    f.window->tasks()->pollIntervalMs = 100;
    test::wait(f.window->tasks()->_startParsing());
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    QStringList paths, statuses;
    for (const FileEntry& e : f.state()->files) paths << e.path, statuses << e.status;
    // The renamed drawing stays in its own folder and takes its number as its name, old-name.dxf
    // becoming KV-77.dxf, while the failed one keeps its name and changes folder. Both keep their
    // place in the list.
    QCOMPARE(paths, QStringList({f.box.path("in/KV-77.dxf"), f.box.path("failed/broken.dxf")}));
    QCOMPARE(statuses, QStringList({"done", "error"}));
    for (const QString& p : paths) QVERIFY2(QFile::exists(p), qPrintable(p));
    // The configuration may catch up after the list does, so both its file list and its stored
    // text are waited for.
    QTRY_COMPARE(ConfigManager::instance().config.taskFiles, paths);
    QTRY_VERIFY(ConfigManager::instance().storedText().contains("KV-77.dxf"));
    // Clears the rename and move settings from the shared configuration, so they do not outlast
    // this test.
    ConfigManager::instance().config.afterTask = JsonObject();
}

// Supplies main(), which runs initTestCase first and then the other private slots in the order of
// their declaration.
QTEST_MAIN(TestWorkflow)
#include "tst_workflow.moc"
