// Unfinished tasks (list, continue, discard), ledger import and the frame's
// entries for them, through the main window against a scripted engine.
#include <QComboBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "models/automation_replies.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/snapshot_controller.h"
#include "ui/controllers/task_controller.h"
#include "ui/dialogs/snapshot_dialog.h"
#include "ui/snack_bar.h"
#include "ui/widgets/status_strip.h"
#include "ui/widgets/title_bar.h"

using namespace kovela;

namespace {

const QByteArray kJson = "application/json";

// Every test builds its own instance, so routes, recorded requests and window state start afresh
// for each data row.
struct Fixture : test::ScriptedWindow {
    Fixture() {
        // At 50 ms several polling rounds fit easily into the five seconds that QTRY_VERIFY waits
        // by default; resumeBesideRunningTask counts such rounds.
        window->tasks()->pollIntervalMs = 50;
        // Both tasks report "running" at 10 on every poll, so a followed task does not end by
        // itself while a test is looking at it.
        for (const char* id : {"t1", "t2"}) {
            server.route(QByteArray("/api/task/log/") + id, {200, kJson, R"({"logs":[]})"});
            server.route(QByteArray("/api/task/progress/") + id, {200, kJson, R"({"status":"running","progress":10})"});
        }
    }
    // Counts by prefix, so the path given must be specific: "/api/snapshots" would also count the
    // discard and resume requests beneath it.
    int requestsTo(const QByteArray& prefix) const {
        int n = 0;
        for (const auto& r : server.requests) n += r.target.startsWith(prefix);
        return n;
    }
    // Searches from the newest request back and needs the whole target to match, unlike
    // requestsTo. With no match it returns an empty body, which parses to an empty JSON object, so
    // a caller's comparison fails on an empty string instead of crashing.
    QByteArray lastBodyTo(const QByteArray& path) const {
        for (auto it = server.requests.rbegin(); it != server.requests.rend(); ++it)
            if (it->target == path) return it->body;
        return {};
    }
    QStringList snacks() const { return window->snackBar()->history(); }
    SnapshotController* snapshots() const { return window->snapshots(); }
};

// Clicks the named button of the row of `taskId` and waits for what it started.
int clickRow(QDialog* d, const QString& taskId, const char* button) {
    // Rows are found by object name, "snapshot_t1" for task t1. The -1 for a missing row differs
    // from QDialog's own codes, Rejected (0) and Accepted (1).
    QWidget* row = d->findChild<QWidget*>("snapshot_" + taskId);
    if (!row) return -1;
    // The cast is unchecked, so this helper may be called only while the snapshot list is the
    // dialog on show.
    auto* dialog = static_cast<SnapshotDialog*>(d);
    if (QByteArray(button) == "discardButton") {
        // Discarding needs the engine's answer before the dialog's result means anything, so the
        // operation is called directly and awaited; a click would return before the reply.
        test::wait(dialog->discard(taskId));
    } else {
        // click() runs the connected slots before it returns, so the result read below already
        // reflects what they decided. The button must exist in the row, as the pointer is not
        // tested.
        row->findChild<QPushButton*>(button)->click();
    }
    // Callers inside onDialog pass this on as the dialog's outcome. A dialog that is still open
    // and undecided gives 0.
    return d->result();
}

// Separators become "-", so a comparison covers the grouping of the entries as well as their texts
// and order.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

}  // namespace

// QtTest runs the private slots in the order declared and calls a test once for each row its _data
// function adds.
class TestAutomation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void snapshotRows_data();
    void snapshotRows();
    void snapshotListOutcomes_data();
    void snapshotListOutcomes();
    void discard();
    void resumeBesideRunningTask();
    void resumeRefused();
    void resumeChoiceForTheFileThatEndedTheTask_data();
    void resumeChoiceForTheFileThatEndedTheTask();
    void ledgerImport_data();
    void ledgerImport();
    void ledgerCancelledSendsNothing();
    void frameEntries();
};

void TestAutomation::snapshotRows_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    // Built from local time, as is the expected text "09:05", so the row holds in whatever time
    // zone the test runs. The value is in seconds.
    const qint64 start = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toSecsSinceEpoch();
    // Files 1, 2, 4 and 7 are "done", 3 and 6 "cached", which makes 6; "failed", "pending" and
    // "running" do not count. The 10 is the length of "files".
    QTest::newRow("six of ten finished, with a start")
        << QByteArray(R"({"task_id":"t1","task_name":"任务7","files":["1","2","3","4","5","6","7","8","9","10"],)"
                      R"("file_status":{"1":"done","2":"done","3":"cached","4":"done","5":"failed","6":"cached",)"
                      R"("7":"done","8":"pending","9":"pending","10":"running"},"start_time":)" +
                      QByteArray::number(start) + "}")
        << "任务7（t1）" << "已完成 6/10 个文件 · 开始于 2026-03-07 09:05";
    // Without a name the id stands alone as the title, with no brackets, and without a start the
    // subtitle ends after the count.
    QTest::newRow("no name, no start") << QByteArray(R"({"task_id":"t9","files":["a"],"file_status":{"a":"done"}})")
                                       << "t9" << "已完成 1/1 个文件";
    // An empty name and a start of 0 are treated like absent ones: no empty title and no date in
    // 1970.
    QTest::newRow("start time zero") << QByteArray(R"({"task_id":"t3","task_name":"","files":[],"start_time":0})") << "t3"
                                     << "已完成 0/0 个文件";
    // With no "file_status" nothing counts as finished, but the total still comes from "files". A
    // missing id leaves the brackets empty.
    QTest::newRow("no id") << QByteArray(R"({"task_name":"名","files":["a","b"]})") << "名（）" << "已完成 0/2 个文件";
}

void TestAutomation::snapshotRows() {
    QFETCH(QByteArray, json);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    Fixture f;
    f.server.route("/api/snapshots", {200, kJson, R"({"snapshots":[)" + json + "]}"});
    // Filled inside the callback and compared after it, because the labels belong to the dialog
    // and because QCOMPARE leaves by a plain return, which a lambda returning int cannot contain.
    QString shownTitle, shownSubtitle, dialogTitle;
    f.prompter->onDialog = [&](QDialog* d) {
        dialogTitle = d->windowTitle();
        if (QByteArray(QTest::currentDataTag()) == "six of ten finished, with a start") test::screenshotIfAsked(d, "snapshots");
        // findChild takes the first match, which is enough as each data row lists a single
        // snapshot.
        shownTitle = d->findChild<QLabel*>("title")->text();
        shownSubtitle = d->findChild<QLabel*>("subtitle")->text();
        // Rejected ends the dialog without choosing a task, so the awaited call can finish.
        return int(QDialog::Rejected);
    };
    test::wait(f.snapshots()->_showSnapshots());
    QCOMPARE(dialogTitle, QString("断点续跑：未完成任务"));
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownSubtitle, subtitle);
}

void TestAutomation::snapshotListOutcomes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("asked");  // the one-button dialog, if any
    QTest::addColumn<QString>("snack");  // prefix of the message bar, if any
    // The prompter records a question as "title|text", the form expected here.
    QTest::newRow("none") << 200 << QByteArray(R"({"snapshots":[]})") << "断点续跑|没有可恢复的未完成任务。" << "";
    // A missing list counts as an empty one, while a "snapshots" of the wrong type, two rows down,
    // is reported as a failed fetch.
    QTest::newRow("missing list") << 200 << QByteArray("{}") << "断点续跑|没有可恢复的未完成任务。" << "";
    QTest::newRow("engine error") << 500 << QByteArray(R"({"detail":"disk"})") << "" << "快照获取失败：";
    QTest::newRow("wrong shape") << 200 << QByteArray(R"({"snapshots":"x"})") << "" << "快照获取失败：";
}

void TestAutomation::snapshotListOutcomes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, asked);
    QFETCH(QString, snack);
    Fixture f;
    f.server.route("/api/snapshots", {status, kJson, body});
    test::wait(f.snapshots()->_showSnapshots());
    // Comparing the whole list also catches a second dialog. The failure rows demand that no
    // dialog appeared at all.
    if (!asked.isEmpty()) QCOMPARE(f.prompter->asked, QStringList{asked});
    else QVERIFY(f.prompter->asked.isEmpty());
    if (!snack.isEmpty()) {
        QVERIFY(!f.snacks().isEmpty());
        // Only the prefix is fixed, but some text must follow it, so a failure reported without
        // its reason does not pass.
        QVERIFY2(f.snacks().last().startsWith(snack) && f.snacks().last().size() > snack.size(),
                 qPrintable(f.snacks().last()));
    }
}

void TestAutomation::discard() {
    Fixture f;
    // The second of two rows is discarded, so the id in the request shows that the clicked row was
    // used and not simply the first.
    f.server.route("/api/snapshots", {200, kJson, R"({"snapshots":[{"task_id":"t1","files":[]},{"task_id":"t2","files":[]}]})"});
    // A refused discard leaves the dialog open and says nothing.
    f.server.route("/api/snapshots/discard", {404, kJson, R"({"detail":"没有"})"});
    // Starts at a value the dialog does not return, so the comparison with 0 also proves that the
    // callback ran and found the row.
    int refusedResult = -1;
    f.prompter->onDialog = [&](QDialog* d) {
        refusedResult = clickRow(d, "t2", "discardButton");
        // The route can be swapped here because clickRow has already waited for the refusal; the
        // same button in the same open dialog then succeeds.
        f.server.route("/api/snapshots/discard", {200, kJson, R"({"success":true})"});
        return clickRow(d, "t2", "discardButton");
    };
    test::wait(f.snapshots()->_showSnapshots());
    QCOMPARE(refusedResult, 0);
    // One request was refused and one accepted. The single message expected below therefore
    // belongs to the second, which shows that the refusal added none.
    QCOMPARE(f.requestsTo("/api/snapshots/discard"), 2);
    QCOMPARE(QJsonDocument::fromJson(f.lastBodyTo("/api/snapshots/discard")).object()["task_id"].toString(), "t2");
    QCOMPARE(f.snacks(), QStringList{"快照已丢弃"});
    QCOMPARE(f.requestsTo("/api/snapshots/resume"), 0);
}

void TestAutomation::resumeBesideRunningTask() {
    Fixture f;
    // t2 is followed before the list opens, so the checks below show that resuming t1 adds to the
    // running tasks and does not replace them.
    f.window->tasks()->follow("t2", "任务2");
    f.server.route("/api/snapshots", {200, kJson, R"({"snapshots":[{"task_id":"t1","task_name":"任务1","files":["a"]}]})"});
    f.server.route("/api/snapshots/resume", {200, kJson, R"({"success":true})"});
    f.prompter->onDialog = [&](QDialog* d) { return clickRow(d, "t1", "resumeButton"); };
    test::wait(f.snapshots()->_showSnapshots());
    QCOMPARE(QJsonDocument::fromJson(f.lastBodyTo("/api/snapshots/resume")).object()["task_id"].toString(), "t1");
    QVERIFY(f.state()->activeTasks.contains("t1"));
    QVERIFY(f.state()->activeTasks.contains("t2"));
    // A resumed task is entered under its id, not under the "任务1" of its snapshot, and the log
    // line names it the same way.
    QCOMPARE(f.state()->activeTasks["t1"].taskName, "t1");
    QCOMPARE(f.state()->logs.last().message, "任务 t1 已从断点恢复");
    // Both are polled from now on.
    const int t1 = f.requestsTo("/api/task/progress/t1"), t2 = f.requestsTo("/api/task/progress/t2");
    // Each task needs at least two further polls: from a count of 1 it must reach 3. One request
    // already on its way would not be enough.
    QTRY_VERIFY(f.requestsTo("/api/task/progress/t1") > t1 + 1 && f.requestsTo("/api/task/progress/t2") > t2 + 1);
    // The scripted progress reports no end, so the test empties the active tasks itself before the
    // fixture is destroyed.
    f.state()->activeTasks.clear();
}

void TestAutomation::resumeRefused() {
    Fixture f;
    f.server.route("/api/snapshots/resume", {404, kJson, R"({"detail":"快照不存在"})"});
    // Calls the resume step directly, so no snapshot list is scripted and the only dialog expected
    // is the error.
    test::wait(f.snapshots()->_resumeTask("t1"));
    QVERIFY(!f.state()->activeTasks.contains("t1"));
    QVERIFY(!f.prompter->asked.isEmpty());
    QVERIFY2(f.prompter->asked.last().startsWith("执行出错|断点续跑失败："), qPrintable(f.prompter->asked.last()));
    // The engine's "detail" has to reach the user, not just the fixed prefix checked above.
    QVERIFY(f.prompter->asked.last().contains("快照不存在"));
    // A refused resume must not start polling, even though the fixture would answer for t1.
    QCOMPARE(f.requestsTo("/api/task/progress/t1"), 0);
}

// A task ended by a file that could not be read: its row says what continuing
// will do, offers the engine's choices with the engine's default selected,
// and the resume carries the one chosen. Without such a file nothing is offered
// and nothing is sent.
void TestAutomation::resumeChoiceForTheFileThatEndedTheTask_data() {
    QTest::addColumn<QByteArray>("extra");       // members added to the snapshot
    QTest::addColumn<QString>("note");           // the row's note, empty: none
    QTest::addColumn<QStringList>("offered");    // the choice's entries, empty: no choice
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("pick");           // the entry the user picks, empty: left as it is
    QTest::addColumn<QString>("sent");           // "failed_file" of the resume, empty: absent
    // Each fragment starts with a comma because it is spliced in after the last member of the
    // snapshot object.
    const QByteArray aborting = R"(,"aborting_file":"/d/broken.dxf","abort_reason":"DXF 结构损坏")";
    // The labels shown for the engine's "skip" and "retry", in that order.
    const QStringList both{"跳过（记为失败）", "重新解析"};
    // Here the pick differs from the default: "skip" is preselected, the user takes the second
    // entry and "retry" is sent. This proves that the request follows the box and not
    // "failed_file_default".
    QTest::newRow("unchanged: skipped unless asked")
        << aborting + R"(,"failed_file_choices":["skip","retry"],"failed_file_default":"skip","resume_note":"任务因文件无法解析而终止：broken.dxf；继续时将跳过该文件（记为失败），也可选择重新解析")"
        << "任务因文件无法解析而终止：broken.dxf；继续时将跳过该文件（记为失败），也可选择重新解析" << both
        << "跳过（记为失败）" << "重新解析" << "retry";
    // The default is the second choice and nothing is picked, so a box that merely started on its
    // first entry would fail.
    QTest::newRow("changed since: parsed again by default")
        << aborting + R"(,"failed_file_choices":["skip","retry"],"failed_file_default":"retry","resume_note":"任务因文件无法解析而终止：broken.dxf；该文件已修改，继续时将重新解析")"
        << "任务因文件无法解析而终止：broken.dxf；该文件已修改，继续时将重新解析" << both << "重新解析" << "" << "retry";
    // Even with one choice the box appears and its value is sent.
    QTest::newRow("gone: skipping only")
        << aborting + R"(,"failed_file_choices":["skip"],"failed_file_default":"skip","resume_note":"任务因文件无法解析而终止：broken.dxf；该文件已不存在，继续时将跳过（记为失败）")"
        << "任务因文件无法解析而终止：broken.dxf；该文件已不存在，继续时将跳过（记为失败）" << QStringList{"跳过（记为失败）"}
        << "跳过（记为失败）" << "" << "skip";
    // None of the optional members are present, so there is no note, no box and no "failed_file"
    // in the request.
    QTest::newRow("interrupted, no file to blame") << QByteArray() << "" << QStringList{} << "" << "" << "";
    QTest::newRow("settings unreadable: only the note")
        << QByteArray(R"(,"resumable":false,"resume_note":"无法续跑：保存的任务设置无效（坏）")") << "无法续跑：保存的任务设置无效（坏）"
        << QStringList{} << "" << "" << "";
}

void TestAutomation::resumeChoiceForTheFileThatEndedTheTask() {
    QFETCH(QByteArray, extra);
    QFETCH(QString, note);
    QFETCH(QStringList, offered);
    QFETCH(QString, preselected);
    QFETCH(QString, pick);
    QFETCH(QString, sent);
    Fixture f;
    f.server.route("/api/snapshots", {200, kJson,
                                      R"({"snapshots":[{"task_id":"t1","task_name":"任务1","files":["/d/a.dxf","/d/broken.dxf"],)"
                                      R"("file_status":{"/d/a.dxf":"done","/d/broken.dxf":"failed"})" + extra + "}]}"});
    f.server.route("/api/snapshots/resume", {200, kJson, R"({"success":true})"});
    QString shownNote;
    QStringList shownChoices;
    QString shownCurrent;
    f.prompter->onDialog = [&](QDialog* d) {
        // The note and the box are optional. If one is missing its variable stays empty, which
        // matches the empty expectation in the data.
        if (auto* label = d->findChild<QLabel*>("resumeNote")) shownNote = label->text();
        if (auto* choice = d->findChild<QComboBox*>("failedFileChoice")) {
            for (int i = 0; i < choice->count(); ++i) shownChoices << choice->itemText(i);
            // Read before the pick below changes it, otherwise the preselection could not be
            // checked.
            shownCurrent = choice->currentText();
            if (!pick.isEmpty()) choice->setCurrentIndex(choice->findText(pick));
        }
        if (QByteArray(QTest::currentDataTag()) == "unchanged: skipped unless asked") test::screenshotIfAsked(d, "snapshots-failed-file");
        // The click comes last, since the resume must carry the choice made above.
        return clickRow(d, "t1", "resumeButton");
    };
    test::wait(f.snapshots()->_showSnapshots());
    QCOMPARE(shownNote, note);
    QCOMPARE(shownChoices, offered);
    QCOMPARE(shownCurrent, preselected);
    const QJsonObject body = QJsonDocument::fromJson(f.lastBodyTo("/api/snapshots/resume")).object();
    QCOMPARE(body["task_id"].toString(), "t1");
    // Presence is tested separately because an absent key and an empty string both read as "" in
    // the next comparison.
    QCOMPARE(body.contains("failed_file"), !sent.isEmpty());
    QCOMPARE(body["failed_file"].toString(), sent);
    QVERIFY(f.state()->activeTasks.contains("t1"));
    f.state()->activeTasks.clear();
}

void TestAutomation::ledgerImport_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");  // "$D" stands for the sandbox's drawing folder
    QTest::addColumn<QStringList>("listAfter");
    QTest::addColumn<QStringList>("snacks");
    QTest::addColumn<QString>("logLine");
    // a.dxf is in the list beforehand and must not appear twice. The message still says 3: it
    // counts the files the ledger named, not the two that are new.
    QTest::newRow("three named, one already listed")
        << 200 << QByteArray(R"({"success":true,"files":["$D/a.dxf","$D/b.pdf","$D/c.dwg"]})")
        << QStringList{"a.dxf", "b.pdf", "c.dwg"} << QStringList{"台账导入完成：3 个图纸文件已加入任务列表"}
        << "导入台账清单：3 个文件";
    // An empty result is still a success: the hint comes first, then the usual completion message
    // with 0, and the list stays as it was.
    QTest::newRow("none named")
        << 200 << QByteArray(R"({"success":true,"files":[]})") << QStringList{"a.dxf"}
        << QStringList{"未找到匹配的图纸文件（dxf/dwg/pdf）", "台账导入完成：0 个图纸文件已加入任务列表"} << "导入台账清单：0 个文件";
    // When the engine gives no "error", a fixed "未知错误" takes its place.
    QTest::newRow("refused without reason") << 200 << QByteArray(R"({"success":false})") << QStringList{"a.dxf"}
                                            << QStringList{"台账导入失败：未知错误"} << "";
    QTest::newRow("refused with reason") << 200 << QByteArray(R"({"success":false,"error":"未找到路径列"})")
                                         << QStringList{"a.dxf"} << QStringList{"台账导入失败：未找到路径列"} << "";
    // One bad element rejects the whole reply: the valid b.pdf before it is not added either.
    QTest::newRow("a path that is not text") << 200 << QByteArray(R"({"success":true,"files":["$D/b.pdf",7]})")
                                             << QStringList{"a.dxf"} << QStringList{"台账导入失败：字段类型错误: files"} << "";
    // This expectation ends in "：", which the test reads as a prefix that must be followed by some
    // reason.
    QTest::newRow("request fails") << 500 << QByteArray(R"({"detail":"坏了"})") << QStringList{"a.dxf"}
                                   << QStringList{"台账导入失败："} << "";
}

void TestAutomation::ledgerImport() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, listAfter);
    QFETCH(QStringList, snacks);
    QFETCH(QString, logLine);
    Fixture f;
    const QString dir = f.box.path("d");
    for (const char* name : {"a.dxf", "b.pdf", "c.dwg"}) f.box.write(QString("d/") + name, "x");
    f.state()->setFiles({FileEntry{dir + "/a.dxf"}});
    // The content is only a stub, since the scripted engine answers without reading the workbook.
    const QString ledger = f.box.write("台账.xlsx", "PK");
    f.prompter->filesAnswer = QStringList{ledger};
    // The sandbox folder is known only at run time, so the paths in the reply are completed here.
    f.server.route("/api/ledger/import", {status, kJson, reply.replace("$D", dir.toUtf8())});
    test::wait(f.window->files()->_importLedger());

    // value(0) gives an empty string if nothing was asked, so the check fails cleanly instead of
    // reading past the end.
    QVERIFY2(f.prompter->asked.value(0).startsWith("导入台账清单|xlsx,csv,xls|"), qPrintable(f.prompter->asked.value(0)));
    // The engine receives the path of the workbook, not its content.
    QCOMPARE(QJsonDocument::fromJson(f.lastBodyTo("/api/ledger/import")).object()["path"].toString(), ledger);
    QStringList names;
    // Only file names are compared, as the folder belongs to the sandbox; the order counts too.
    for (const FileEntry& e : f.state()->files) names << QFileInfo(e.path).fileName();
    QCOMPARE(names, listAfter);
    // Must come before the loop, which indexes both lists by the same position.
    QCOMPARE(f.snacks().size(), snacks.size());
    for (int i = 0; i < snacks.size(); ++i)
        QVERIFY2(snacks[i].endsWith("：") ? f.snacks()[i].startsWith(snacks[i]) && f.snacks()[i].size() > snacks[i].size()
                                         : f.snacks()[i] == snacks[i],
                 qPrintable(f.snacks()[i]));
    // An empty expectation means the log is not checked in that row, not that it must be empty.
    if (!logLine.isEmpty()) {
        QCOMPARE(f.state()->logs.last().message, logLine);
        QCOMPARE(f.state()->logs.last().level, "info");
    }
}

void TestAutomation::ledgerCancelledSendsNothing() {
    Fixture f;
    // An answer without a value plays the user cancelling the file picker, which must end the
    // import silently.
    f.prompter->filesAnswer.reset();
    test::wait(f.window->files()->_importLedger());
    QCOMPARE(f.requestsTo("/api/ledger/import"), 0);
    QVERIFY(f.snacks().isEmpty());
}

void TestAutomation::frameEntries() {
    Fixture f;
    f.window->resize(1200, 780);
    test::screenshotIfAsked(f.window.get(), "frame");
    QMenuBar* bar = f.window->menuBar();
    QMenu* taskMenu = bar->findChild<QMenu*>("taskMenu");
    QMenu* settingsMenu = bar->findChild<QMenu*>("settingsMenu");
    const QStringList tasks = menuTexts(taskMenu);
    // Compares from the first separator to the end, so entries before it may change without
    // touching this test, while one added after it fails.
    QCOMPARE(tasks.mid(tasks.indexOf("-")), (QStringList{"-", "断点续跑...", "校验数据"}));
    const QStringList settings = menuTexts(settingsMenu);
    // Only the first six entries are fixed; whatever follows them is left open.
    QCOMPARE(settings.mid(0, 6),
             (QStringList{"全局设置...", "热文件夹监听...", "任务完成后动作...", "-", "打开模板目录", "局域网共享模板库设置..."}));
    // Holds in a fresh window with no task running and no file listed, so none of these entries
    // may depend on either.
    for (QAction* a : taskMenu->actions() + settingsMenu->actions()) QVERIFY(a->isEnabled());

    auto* settingsButton = f.window->titleBar()->findChild<QToolButton*>("settingsButton");
    QCOMPARE(settingsButton->toolTip(), QString("设置"));
    auto* more = f.window->titleBar()->findChild<QToolButton*>("moreButton");
    QCOMPARE(more->toolTip(), QString("更多"));
    QCOMPARE(menuTexts(more->menu()), QStringList{"历史记录"});
    auto* ledger = f.window->statusStrip()->findChild<QToolButton*>("ledgerButton");
    QVERIFY(ledger->toolTip().startsWith("导入台账清单（"));

    // "历史记录" opens the list the same way as the task menu's entry.
    f.server.route("/api/snapshots", {200, kJson, R"({"snapshots":[]})"});
    // The trigger returns before the list has been fetched, so the next line has to wait for the
    // dialog.
    more->menu()->actions().first()->trigger();
    QTRY_COMPARE(f.prompter->asked.value(0), QString("断点续跑|没有可恢复的未完成任务。"));
    // The ledger button asks for a workbook.
    f.prompter->filesAnswer.reset();
    // The picker is set to cancel, so the click leads only to the question. It is the second one
    // recorded, hence value(1) below.
    ledger->click();
    QTRY_VERIFY(f.prompter->asked.value(1).startsWith("导入台账清单|"));
}

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAutomation)
#include "tst_automation.moc"
