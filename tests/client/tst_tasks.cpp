/*
 * Runs the client's task handling against a scripted HTTP engine and a scripted prompter, then
 * checks the requests sent, the window state, the log and the texts shown. A test registers
 * replies, calls a controller or clicks a widget, and spins the event loop until timers and
 * replies have moved the state on. A few checks need no window and call the request builder, the
 * template decoder or the layout arithmetic directly. The configuration object and the desktop
 * launcher outlive a single test, so tests set the task counter they check and put a changed
 * launcher back.
 */
#include <QCheckBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QSettings>
#include <QtTest>

#include "models/drawing_task.h"
#include "models/template_selection.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/task_controller.h"
#include "ui/controllers/template_selection_controller.h"
#include "ui/dialogs/task_template_dialog.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/snack_bar.h"
#include "ui/widgets/settings_panel.h"
#include "ui/widgets/split_area.h"
#include "ui/widgets/status_strip.h"

using namespace kovela;
using test::ScriptedReply;

namespace {

const QByteArray kJson = "application/json";

// Counts exact matches over the whole log, so a test can require that a line came once and was not
// repeated by a later poll. Looking at the last line alone would not show a duplicate.
int linesWith(const QList<LogItem>& logs, const QString& message) {
    return int(std::count_if(logs.begin(), logs.end(), [&](const LogItem& l) { return l.message == message; }));
}

// A main window talking to a scripted engine, with every question answered by script.
struct Fixture : test::ScriptedWindow {
    // A 50 ms poll interval fits many ticks into the default timeout of the QTRY macros. The start
    // and log replies are defaults for the ids t1 and t2; a test registers the same path again to
    // change an answer, even in the middle of a run.
    Fixture() {
        window->tasks()->pollIntervalMs = 50;
        server.route("/api/drawing/start", {200, kJson, "{}"});
        server.route("/api/task/log/t1", {200, kJson, R"({"logs":[]})"});
        server.route("/api/task/log/t2", {200, kJson, R"({"logs":[]})"});
    }
    TaskController* tasks() const { return window->tasks(); }
    // Compares the start of the target, query string included, so "/api/task/log/t1?since=1" would
    // also match since=12. The list is a copy taken at the time of the call; to see newer
    // requests, call it again.
    QList<test::RecordedRequest> requestsTo(const QByteArray& prefix) const {
        QList<test::RecordedRequest> out;
        for (const auto& r : server.requests)
            if (r.target.startsWith(prefix)) out << r;
        return out;
    }
};

// A body that is not a JSON object gives an empty object, so the caller's comparison fails instead
// of the parse crashing.
QJsonObject bodyOf(const test::RecordedRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

}  // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared here, and
// a slot ending in _data feeds the one it is named after. A test that is defined but not declared
// as a slot would not run.
class TestTasks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. The empty launcher keeps finished tasks from opening real
    // programs on the machine that runs the tests.
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void requestBody();
    void startRefusals_data();
    void startRefusals();
    void submitsTickedFiles();
    void pdfWithoutTemplateGoesAhead();
    void pollsToCompletion();
    void aggregateTexts();
    void slowPollNeverOverlaps();
    void failedResults();
    void pauseAndStop();
    void stoppedTaskAndUnopenableWorkbook();
    void validate();
    void templateSelection();
    void frameTexts();
};

void TestTasks::requestBody() {
    AppConfig config;
    config.taskSeq = 41;
    config.ocrAutoCleanup = true;
    config.afterTask = *JsonObject::fromText(R"({"move":true})");
    DrawingTask task;
    task.files = {"/d/a.dxf"};
    task.outputPath = "/o/r.xlsx";
    task.taskName = "任务42";
    task.titleBarTemplate = {"A"};
    task.dxfBomTemplate = {"B", "C"};
    task.extra = DrawingTask::extraFrom(config);
    // The body is compared as text, not parsed, so the order of the keys is pinned too. The
    // expected start also shows the three shapes of a template list: one name becomes a bare
    // string, two become an array, and none becomes null.
    const QByteArray body = task.toRequest("0123456789abcdef");
    QVERIFY(body.startsWith(R"({"task_id":"0123456789abcdef","task_name":"任务42","files":["/d/a.dxf"],"output_path":"/o/r.xlsx","source_type":"auto","parsing_mode":"attribute_block","enable_bom":false,"title_bar_template":"A","dxf_bom_template":["B","C"],"pdf_bom_template":null,"ocr_template":null,"extra":{)"));
    QVERIFY(body.endsWith(R"("oda_path":"","oda_version":"ACAD2018","oda_timeout":120,"oda_retries":1,"concurrency":1,"corrupted_policy":"warn","hash_cache":false,"bom_per_file_sheet":false,"ocr_scale":2.0,"ocr_lang":"chi_sim+eng","ocr_denoise":true,"ocr_keep_temp":false,"after_task":{"move":true}}})"));
    // The id is random, so its form is checked instead of its value: exactly 16 lowercase
    // hexadecimal digits.
    const QString id = randTaskId();
    QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(id).hasMatch());
}

void TestTasks::startRefusals_data() {
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("swapOff");
    QTest::addColumn<QString>("message");
    // Each row gets one step further into the start sequence before it is refused. The second row
    // has a file but no scripted save path, which counts as a cancelled dialog; the third stops at
    // the memory question.
    QTest::newRow("no files") << false << false << false << "请先添加待解析的图纸文件";
    QTest::newRow("save dialog cancelled") << true << false << false << "未选择输出路径";
    QTest::newRow("memory warning declined") << true << true << true << "用户取消";
}

void TestTasks::startRefusals() {
    QFETCH(bool, withFiles);
    QFETCH(bool, pdf);
    QFETCH(bool, swapOff);
    QFETCH(QString, message);
    Fixture f;
    f.server.route("/api/templates/list", {200, kJson, R"({"templates":[]})"});
    if (swapOff) f.server.route("/api/health", {200, kJson, R"({"status":"ok","memory":{"swap_enabled":false}})"});
    // The configuration is shared between tests, so the counter is set here. It must still be 5 at
    // the end: a refused start may not use up a task number.
    ConfigManager::instance().config.taskSeq = 5;
    if (withFiles) f.state()->setFiles({FileEntry{pdf ? "/d/a.pdf" : "/d/a.dxf"}});
    test::wait(f.tasks()->_startParsing());
    // The prompter records each question as title, bar, text. The error is looked for at the end
    // of the list because the memory row asks its own question first.
    QCOMPARE(f.prompter->asked.last(), "执行出错|" + message);
    QCOMPARE(f.state()->logs.last().message, message);
    QCOMPARE(f.state()->logs.last().level, "error");
    QVERIFY(f.requestsTo("/api/drawing/start").isEmpty());
    QCOMPARE(ConfigManager::instance().config.taskSeq, 5);
    QVERIFY(f.state()->activeTasks.isEmpty());
    QCOMPARE(f.state()->statusText, "空闲");  // no "正在检查环境..." left behind
    if (swapOff) {
        // The advice is this system's: no Windows steps on Linux.
        const QString question = f.prompter->asked.first();
        QVERIFY2(question.startsWith("系统内存预检提示|检测到系统未启用虚拟内存") && question.endsWith("仍要继续处理吗？（引擎将自动降低精度尽力识别）"),
                 qPrintable(question));
#ifdef Q_OS_WIN
        QVERIFY(question.contains("此电脑"));
#else
        QVERIFY(!question.contains("此电脑") && question.contains("swapon"));
#endif
        // The warning counts as given even though the user declined to go on.
        QVERIFY(f.state()->swapWarned);
    }
}

void TestTasks::submitsTickedFiles() {
    Fixture f;
    ConfigManager::instance().config.taskSeq = 41;
    // The second value of a FileEntry is its tick. With b ticked, only b is sent; the next test
    // ticks nothing and both of its files are sent.
    f.state()->setFiles({FileEntry{"/d/a.dxf"}, FileEntry{"/d/b.dxf", true}, FileEntry{"/d/c.dxf"}});
    f.prompter->saveAnswer = f.box.path("out.xlsx");
    // The task id is random, so the route stops before it. A 404 never reports an end state, which
    // keeps the task active for the checks below.
    f.server.route("/api/task/progress/", {404, kJson, R"({"detail":"x"})"});
    test::wait(f.tasks()->_startParsing());
    const auto starts = f.requestsTo("/api/drawing/start");
    QCOMPARE(starts.size(), 1);
    const QJsonObject body = bodyOf(starts.first());
    QCOMPARE(body.value("files").toArray(), QJsonArray{"/d/b.dxf"});
    QCOMPARE(body.value("task_name").toString(), "任务42");
    QCOMPARE(body.value("output_path").toString(), f.box.path("out.xlsx"));
    QVERIFY(f.prompter->asked.first().startsWith("导出到 Excel|解析结果_"));
    // The counter is raised for the task being sent: 41 becomes 42, the task is named 任务42, and
    // the new value is also in the stored text, so a restart would not reuse the number.
    QCOMPARE(ConfigManager::instance().config.taskSeq, 42);
    QVERIFY(ConfigManager::instance().storedText().contains("\"taskSeq\":42"));
    QCOMPARE(f.state()->activeTasks.size(), 1);
    // The id is read back from the request, which ties the engine's copy, the active task entry
    // and the log line to the same value.
    const QString id = body.value("task_id").toString();
    QVERIFY(f.state()->activeTasks.contains(id));
    QVERIFY(f.state()->logs.last().message.startsWith("任务 任务42 已提交（ID " + id + "），共 1 个文件"));
    // A second start while the task is followed does nothing.
    test::wait(f.tasks()->_startParsing());
    QCOMPARE(f.requestsTo("/api/drawing/start").size(), 1);
}

void TestTasks::pdfWithoutTemplateGoesAhead() {
    // No PDF title-block template: the engine recognises the title block by itself,
    // so the mixed task is sent whole, with no dialog and no refusal.
    Fixture f;
    f.state()->setFiles({FileEntry{"/d/a.pdf"}, FileEntry{"/d/b.dxf"}});
    f.prompter->saveAnswer = f.box.path("out.xlsx");
    f.server.route("/api/task/progress/", {404, kJson, R"({"detail":"x"})"});
    test::wait(f.tasks()->_startParsing());
    const auto starts = f.requestsTo("/api/drawing/start");
    QCOMPARE(starts.size(), 1);
    const QJsonObject body = bodyOf(starts.first());
    QCOMPARE(body.value("files").toArray(), (QJsonArray{"/d/a.pdf", "/d/b.dxf"}));
    QVERIFY(body.value("ocr_template").isNull());
    // The missing template is reported as a log line, once for the whole task, and not as a
    // question to the user.
    QCOMPARE(linesWith(f.state()->logs, "未选择 PDF 标题栏模板：PDF 图纸将自动识别标题栏"), 1);
    QVERIFY(f.requestsTo("/api/templates/list").isEmpty());  // the template dialog was not opened
    for (const QString& asked : f.prompter->asked) QVERIFY2(!asked.startsWith("执行出错"), qPrintable(asked));
}

void TestTasks::pollsToCompletion() {
    Fixture f;
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"progress":37.5,"message":"解析中 3/8：a.dxf","status":"running"})"});
    // Like the engine, the line comes only to a request from its start; later polls get nothing new.
    f.server.route("/api/task/log/t1?since=0", {200, kJson, R"({"logs":[{"time":1709802302000,"level":"warning","message":"引擎行"}]})"});
    f.server.route("/api/task/log/t1", {200, kJson, R"({"logs":[]})"});
    // Follows a task without submitting it, so the test can pick the id that its routes are
    // written for.
    f.tasks()->follow("t1", "任务1");
    QTRY_COMPARE(f.state()->statusText, "解析中 3/8：a.dxf");
    // The percentage is cut, not rounded: 37.5 shows as 37%.
    QCOMPARE(f.window->statusStrip()->shownText(), "解析中 3/8：a.dxf  37%");
    QVERIFY(f.window->statusStrip()->startButton()->text() == "解析中..." && !f.window->statusStrip()->startButton()->isEnabled());
    // Log lines are asked for from where the last batch ended.
    QTRY_VERIFY(f.requestsTo("/api/task/log/t1?since=1").size() > 0);
    // The since=0 route would hand out the line again on each request from the start, so a count
    // of one shows that the read position moved on after the first batch.
    QCOMPARE(linesWith(f.state()->logs, "引擎行"), 1);
    // A reply without progress keeps the last value.
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"status":"running","message":""})"});
    const int before = int(f.requestsTo("/api/task/progress/t1").size());
    // Waits for two further requests, not one. Polls do not overlap, so when the second goes out,
    // the reply to the first, the one without progress, has been handled. With 4 requests before,
    // that is the sixth.
    QTRY_VERIFY(f.requestsTo("/api/task/progress/t1").size() > before + 1);
    QCOMPARE(f.state()->activeTasks["t1"].percent, 37.5);
    QCOMPARE(f.state()->statusText, "解析中 3/8：a.dxf");  // an empty message keeps the text

    // Both files are called a.dxf but lie in different folders. The engine's record names
    // /d/a.dxf, so only that entry may turn to done; matching by file name alone would mark both.
    f.state()->setFiles({FileEntry{"/d/a.dxf"}, FileEntry{"D:/a.dxf"}});
    // The result, the records and the dialog handler have to be in place before progress reports
    // done, because the poll that sees the end goes straight on to fetch and show them.
    f.server.route("/api/task/result/t1", {200, kJson, R"({"result":{"success":true,"output_path":"/none/r.xlsx","file_count":2,"success_count":1,"fail_count":1,"elapsed_sec":75,"version":"1.2.0","status":"done"}})"});
    f.server.route("/api/results/t1", {200, kJson, R"({"records":[{"file":"/d/a.dxf","fields":{"图号":"A-1"}}]})"});
    QString completion;
    f.prompter->onDialog = [&](QDialog* d) { completion = test::labelTexts(d); return int(QDialog::Accepted); };
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"progress":100,"status":"done"})"});
    QTRY_VERIFY(f.state()->activeTasks.isEmpty());
    QCOMPARE(f.state()->statusText, "空闲");
    QCOMPARE(f.state()->progress, 0.0);
    QCOMPARE(f.state()->resultTaskId, "t1");
    QCOMPARE(f.state()->records.size(), 1);
    QCOMPARE(f.state()->files.at(0).status, "done");
    QCOMPARE(f.state()->files.at(1).status, "pending");
    // The 75 seconds from the result are shown as 1 minute 15 seconds, while the record count
    // comes from the one entry in the records reply.
    QVERIFY(completion.contains("总文件：\n2") && completion.contains("结果记录：\n1 条") && completion.contains("所用时间：\n1 分 15 秒"));
    QVERIFY(completion.contains("输出路径：/none/r.xlsx"));
    QCOMPARE(linesWith(f.state()->logs, "[任务1] 解析完成：共 2 个文件，成功 1 个，失败 1 个"), 1);
    // No more polls once the task is done.
    const int polls = int(f.requestsTo("/api/task/progress/t1").size());
    // 200 ms is about four poll intervals, long enough for a timer left running to show itself.
    QTest::qWait(200);
    QCOMPARE(int(f.requestsTo("/api/task/progress/t1").size()), polls);
}

void TestTasks::aggregateTexts() {
    Fixture f;
    MainState* s = f.state();
    // Task percentages run from 0 to 100 but the overall progress from 0 to 1: the mean of 50 and
    // 100 is 75, stored as 0.75.
    s->activeTasks.insert("a", ActiveTask{"a", "A", 0, 50, false, false, {}});
    s->activeTasks.insert("b", ActiveTask{"b", "B", 0, 100, false, false, {}});
    f.tasks()->_refreshAggregate();
    QCOMPARE(s->progress, 0.75);
    QCOMPARE(s->statusText, "解析中（2 个任务并行）...");
    // One paused task of two does not change the text, since work is still going on. The paused
    // text needs all tasks paused, and it names a count only when there is more than one.
    s->activeTasks["a"].paused = true;
    f.tasks()->_refreshAggregate();
    QCOMPARE(s->statusText, "解析中（2 个任务并行）...");
    s->activeTasks["b"].paused = true;
    f.tasks()->_refreshAggregate();
    QCOMPARE(s->statusText, "已暂停（2 个任务）");
    s->activeTasks.remove("b");
    // A message passed in gives way to the paused text when the remaining task is paused.
    f.tasks()->_refreshAggregate("ignored");
    QCOMPARE(s->statusText, "已暂停");
    // Cutting 99.9 down to 99 keeps 100% from showing before the work is complete. At zero the
    // number is left out, but the two separating spaces stay.
    QCOMPARE(StatusStrip::taskLine("x", true, 0.999), "x  [已暂停] 99%");
    QCOMPARE(StatusStrip::taskLine("x", false, 0), "x  ");
    s->activeTasks.clear();
}

void TestTasks::slowPollNeverOverlaps() {
    Fixture f;
    // The reply is held back for 600 ms, twelve times the poll interval. If a tick did not wait
    // for the previous answer, about 20 requests would pile up in the second below; one at a time,
    // a second poll can start near 650 ms and a third only after 1200.
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"progress":10,"status":"running"})", 600});
    f.tasks()->follow("t1", "任务1");
    QTest::qWait(1000);  // about 20 ticks of 50 ms
    QVERIFY(f.requestsTo("/api/task/progress/t1").size() <= 2);
    f.state()->activeTasks.clear();
}

void TestTasks::failedResults() {
    Fixture f;
    // A record from an earlier run. A result without success must leave it in place instead of
    // emptying the table.
    f.state()->setRecords({ParsingRecord{}});
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"status":"failed"})"});
    f.server.route("/api/task/result/t1", {200, kJson, R"({"result":{"success":false,"error":"文件全部损坏"}})"});
    f.tasks()->follow("t1", "任务1");
    QTRY_VERIFY(f.state()->activeTasks.isEmpty());
    QCOMPARE(f.prompter->asked.last(), "执行出错|文件全部损坏");
    QCOMPARE(f.state()->records.size(), 1);  // unchanged

    f.server.route("/api/task/progress/t2", {200, kJson, R"({"status":"stopped"})"});
    // Here the result request itself fails. The task must still leave the active list and the
    // window return to idle, with the failure written to the log; otherwise the window would stay
    // busy for good.
    f.server.route("/api/task/result/t2", {500, kJson, "{}"});
    f.tasks()->follow("t2", "任务2");
    QTRY_VERIFY(f.state()->activeTasks.isEmpty());
    QCOMPARE(f.state()->logs.last().message, "[任务2] 获取任务结果失败：请求失败: /api/task/result/t2");
    QCOMPARE(f.state()->statusText, "空闲");
}

void TestTasks::pauseAndStop() {
    Fixture f;
    for (const char* p : {"/api/task/pause", "/api/task/continue", "/api/task/stop"}) f.server.route(p, {200, kJson, "{}"});
    test::wait(f.tasks()->_togglePause());
    QCOMPARE(f.window->snackBar()->history().last(), "当前没有正在运行的任务");
    MainState* s = f.state();
    // The fifth value is the paused flag, so a starts paused and b running. With a mixed set the
    // toggle continues everything, b included, hence two requests; the next toggle finds none
    // paused and pauses both.
    s->activeTasks.insert("a", ActiveTask{"a", "A", 0, 0, true, false, {}});
    s->activeTasks.insert("b", ActiveTask{"b", "B", 0, 0, false, false, {}});
    test::wait(f.tasks()->_togglePause());
    QCOMPARE(f.requestsTo("/api/task/continue").size(), 2);  // one paused: everything continues
    QVERIFY(!f.tasks()->anyPaused());
    QCOMPARE(s->logs.last().message, "全部任务已继续");
    test::wait(f.tasks()->_togglePause());
    QCOMPARE(f.requestsTo("/api/task/pause").size(), 2);
    QVERIFY(s->activeTasks["a"].paused && s->activeTasks["b"].paused);
    test::wait(f.tasks()->_stopTask());
    QCOMPARE(f.requestsTo("/api/task/stop").size(), 2);
    QCOMPARE(bodyOf(f.requestsTo("/api/task/stop").first()).value("task_id").toString(), "a");
    QCOMPARE(s->activeTasks.size(), 2);  // they end when the engine says so
    s->activeTasks.clear();
}

// A task the user stopped says so in its log line and dialog; a workbook that
// cannot be opened for want of an opener program says why.
void TestTasks::stoppedTaskAndUnopenableWorkbook() {
    Fixture f;
    // A real file, unlike the made-up output paths elsewhere, so the opening attempt fails for the
    // missing program and not for a missing workbook.
    const QString workbook = f.box.write("out/r.xlsx", "PK");
    const QString noPrograms = f.box.path("empty-bin");
    QDir().mkpath(noPrograms);
    const QByteArray oldPath = qgetenv("PATH");
    // With PATH pointing at an empty folder, xdg-open cannot be found. Clearing the test launcher
    // below is needed as well, because the empty one would swallow the attempt without an error.
    qputenv("PATH", noPrograms.toUtf8());
    desktop::setLauncherForTesting(nullptr);
    // PATH and the launcher belong to the whole process. A failing QVERIFY returns from the
    // function at once, so the guard restores them on that way out too; without it later tests
    // could start real programs.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", oldPath);
        desktop::setLauncherForTesting([](const QString&, const QString&) {});
    });
    f.server.route("/api/task/progress/t1", {200, kJson, R"({"progress":40,"status":"stopped","message":"任务已停止"})"});
    f.server.route("/api/task/result/t1", {200, kJson, QByteArray(R"({"result":{"success":true,"output_path":")")
                                                         + workbook.toUtf8()
                                                         + R"(","file_count":5,"success_count":2,"fail_count":1,"status":"stopped"}})"});
    f.server.route("/api/results/t1", {200, kJson, R"({"records":[{"file":"/d/a.dxf"},{"file":"/d/b.dxf"},{"file":"/d/c.dxf","status":"failed"}]})"});
    QString title, texts;
    f.prompter->onDialog = [&](QDialog* d) {
        title = d->windowTitle();
        texts = test::labelTexts(d);
        return int(QDialog::Accepted);
    };
    f.tasks()->follow("t1", "任务1");
    QTRY_VERIFY(f.state()->activeTasks.isEmpty());
    QCOMPARE(title, "任务已停止");
    // Files not processed are what is left of the total: 5 files less 2 successes and 1 failure
    // gives 2.
    QVERIFY2(texts.startsWith("任务已按要求停止") && texts.contains("未处理：\n2"), qPrintable(texts));
    QCOMPARE(linesWith(f.state()->logs, "[任务1] 任务已停止：共 5 个文件，成功 2 个，失败 1 个"), 1);
    QCOMPARE(linesWith(f.state()->logs,
                       "自动打开结果文件失败：未找到用于打开文件的程序 xdg-open（请安装 xdg-utils），无法打开 " + workbook),
             1);
}

void TestTasks::validate() {
    Fixture f;
    test::wait(f.tasks()->_onValidate());
    QCOMPARE(f.window->snackBar()->history().last(), "暂无解析结果可校验");
    // Validation needs a finished task to refer to, so both its id and a record are set; without
    // them the call above ended in a snack bar message.
    f.state()->resultTaskId = "t1";
    f.state()->setRecords({ParsingRecord{}});
    // The reply says 3 warnings but lists one, which shows that the log line quotes the engine's
    // number and does not count the records again.
    f.server.route("/api/task/validate", {200, kJson, R"({"success":true,"warnings":3,"records":[{"file":"/a.dxf","warnings":["缺少图号"]},{"file":"/b.dxf"}]})"});
    test::wait(f.tasks()->_onValidate());
    QCOMPARE(f.state()->records.size(), 2);
    QVERIFY(f.state()->records.first().hasWarning());
    QCOMPARE(f.state()->logs.last().message, "校验完成，告警 3 处");
    QVERIFY(!f.state()->validating);
    // Without an error text in the reply the message falls back to "unknown error", and the two
    // records from the successful run stay.
    f.server.route("/api/task/validate", {200, kJson, R"({"success":false})"});
    test::wait(f.tasks()->_onValidate());
    QCOMPARE(f.window->snackBar()->history().last(), "校验失败：未知错误");
    QCOMPARE(f.state()->records.size(), 2);
}

void TestTasks::templateSelection() {
    // A stored selection may be a JSON array or a bare name. Text that is not an array becomes a
    // single entry, a number in an array becomes text, and empty text gives no entries.
    QCOMPARE(TemplateSelectionController::decodeSelection("plain name"), QStringList{"plain name"});
    QCOMPARE(TemplateSelectionController::decodeSelection(R"(["A",3])"), QStringList({"A", "3"}));
    QCOMPARE(TemplateSelectionController::decodeSelection(""), QStringList());
    // Empty kinds are left out of the summary. Longer lists show the first name and the total, so
    // B, C, D reads as B and a count of 3, with B included.
    QCOMPARE(templateSelectionSummary({"A"}, {}, {}, {"B", "C", "D"}), "DXF标题栏:A  PDF标题栏:B 等 3 个");

    Fixture f;
    f.server.route("/api/templates/list", {200, kJson, R"({"templates":[{"name":"T1"},{"name":"T2"},{"name":"T3"}]})"});
    f.state()->setTemplateSelections({"X", "T1"}, {}, {}, {});
    // QVERIFY cannot be used in a handler that returns a value, so a failed check returns
    // Rejected. The selection then keeps X and T1, and the comparison after the dialog fails.
    f.prompter->onDialog = [](QDialog* d) {
        auto* dlg = qobject_cast<TaskTemplateDialog*>(d);
        if (dlg->kinds()[0].selected != QStringList{"T1"}) return int(QDialog::Rejected);  // X was deleted
        // Adding T3 and T2 after T1 gives T1, T3, T2; moving index 2 up swaps the last two. With
        // all three names in use, nothing may be left to add.
        dlg->add(0, "T3");
        dlg->add(0, "T2");
        dlg->moveUp(0, 2);  // T1, T2, T3
        if (!dlg->addable(0).isEmpty()) return int(QDialog::Rejected);
        // The move buttons carry their words.
        for (const char* name : {"moveUp", "moveDown"})
            for (QToolButton* b : dlg->findChildren<QToolButton*>(name))
                if (b->text() != (QByteArray(name) == "moveUp" ? QString("上移") : QString("下移"))) return int(QDialog::Rejected);
        if (dlg->findChildren<QToolButton*>("moveUp").isEmpty()) return int(QDialog::Rejected);
        dlg->accept();
        return int(QDialog::Accepted);
    };
    test::wait(f.window->templates()->_showTaskTemplates());
    QCOMPARE(f.state()->titleTemplates, QStringList({"T1", "T2", "T3"}));
    // Reads the settings file itself, to show that accepting also saved the choice. A kind with no
    // templates is stored as an empty array.
    QSettings stored(f.box.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value("tpl_title").toString(), R"(["T1","T2","T3"])");
    QCOMPARE(stored.value("tpl_ocr").toString(), "[]");
    // Cancel changes nothing.
    f.prompter->onDialog = [](QDialog* d) {
        // Edits the dialog before rejecting it, so the test fails if the dialog works on the live
        // selection and not on its own copy.
        qobject_cast<TaskTemplateDialog*>(d)->removeAt(0, 0);
        return int(QDialog::Rejected);
    };
    test::wait(f.window->templates()->_showTaskTemplates());
    QCOMPARE(f.state()->titleTemplates, QStringList({"T1", "T2", "T3"}));
}

void TestTasks::frameTexts() {
    // The preview takes 0.6 × 200 = 120 and the result what is left after a 10 pixel gap: 200 −
    // 120 − 10 = 70. The limits depend on the width: 0.3 to 0.7 here, but a lower limit of 0.2 at
    // 600.
    const SplitLayout s = SplitLayout::compute(200, 0.6);
    QCOMPARE(s.lo, 0.3);
    QCOMPARE(s.hi, 0.7);
    QCOMPARE(s.preview, 120);
    QCOMPARE(s.result, 70);
    QCOMPARE(SplitLayout::compute(600, 0.0).preview, 120);   // clamped to lo 0.2
    QCOMPARE(SplitLayout::compute(1000, 1.0).preview, 800);  // clamped to hi 0.8
    // The results keep 170 pixels whatever the fraction: 600 − 10 − 170.
    QCOMPARE(SplitLayout::compute(600, 1.0).preview, 420);
    QCOMPARE(SplitLayout::compute(600, 1.0).result, 170);
    Fixture f;
    QCOMPARE(f.window->settingsPanel()->summaryText(), "");
    f.state()->setTemplateSelections({"A"}, {}, {}, {"B", "C", "D"});
    // The panel is not refreshed by hand: changing the state alone has to update its text.
    QCOMPARE(f.window->settingsPanel()->summaryText(), "DXF标题栏:A  PDF标题栏:B 等 3 个");
    auto* bom = f.window->findChild<QCheckBox*>("enableBom");
    // A real click on the box, found by its object name, has to reach both the window state and
    // the configuration.
    bom->click();
    QVERIFY(f.state()->enableBom);
    QVERIFY(ConfigManager::instance().config.enableBom);
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTasks)
#include "tst_tasks.moc"
