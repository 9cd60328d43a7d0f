// The main window against the real engine for the automation features: a task
// whose engine was killed while paused continued from its snapshot, a ledger written
// by an independent spreadsheet writer imported, and a hot folder started from
// its dialog that parses, exports and moves a drawing dropped into it.
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QProcess>
#include <QSet>
#include <QtTest>
#include <csignal>

#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/dxf_builder.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/settings_controller.h"
#include "ui/controllers/snapshot_controller.h"
#include "ui/controllers/task_controller.h"
#include "ui/dialogs/hot_folder_dialog.h"
#include "ui/dialogs/snapshot_dialog.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/snack_bar.h"

using namespace kovela;

namespace {

struct Fixture : test::EngineWindow {
    Fixture() : test::EngineWindow(QStringLiteral(KOVELA_BIN_DIR), 1200, 780) {}
};

// A small drawing with a title block pair "图号" / number; `lines` makes it slower to read.
QByteArray drawing(const QString& number, int lines) {
    testsupport::DxfBuilder b;
    b.text(10, 10, 3.5, QStringLiteral("图号").toStdString());
    b.text(40, 10, 3.5, number.toStdString());
    for (int k = 0; k < lines; ++k) b.line(k % 400, k / 10.0, k % 400 + 5, k / 10.0 + 5);
    return QByteArray::fromStdString(b.str());
}

}  // namespace

class TestAutomationFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void resumeAfterEngineKilled();
    void resumePastTheFileThatEndedTheTask();
    void ledgerFromSpreadsheetWriter();
    void hotFolderParsesAndMoves();
};

void TestAutomationFlows::resumeAfterEngineKilled() {
    Fixture f;
    const int count = 120;
    for (int i = 0; i < count; ++i)
        f.box.write(QStringLiteral("many/d%1.dxf").arg(i, 3, 10, QLatin1Char('0')), drawing(QStringLiteral("KV-%1").arg(i), 4000));
    f.window->files()->_addFromPaths({f.box.path("many")});
    QCOMPARE(f.state()->files.size(), count);
    f.prompter->saveAnswer = f.box.path("first.xlsx");
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    f.window->tasks()->pollIntervalMs = 100;
    test::wait(f.window->tasks()->_startParsing());
    QCOMPARE(f.state()->activeTasks.size(), 1);
    const QString taskId = f.state()->activeTasks.firstKey();
    // Paused at once so that the kill finds the task unfinished however fast
    // this machine reads the drawings (a few may be done already).
    test::wait(f.window->tasks()->_togglePause());
    QTRY_COMPARE_WITH_TIMEOUT(f.state()->statusText, QString("已暂停"), 10000);

    QProcess* engine = f.window->communicator()->process();
    QVERIFY(engine);
    ::kill(pid_t(engine->processId()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(engine->state() == QProcess::NotRunning, 10000);
    // The client stops following the dead task (as after a restart of the client).
    f.window->tasks()->cancelTimers();
    f.state()->activeTasks.clear();
    f.state()->tasksChanged();

    // The paused task is kept as unfinished; the list starts the engine again, which offers the snapshot; "继续" on its row.
    QString listTitle;
    f.prompter->onDialog = [&](QDialog* d) {
        if (d->windowTitle() != "断点续跑：未完成任务") return int(QDialog::Accepted);
        listTitle = d->windowTitle();
        QWidget* row = d->findChild<QWidget*>("snapshot_" + taskId);
        if (!row) return int(QDialog::Rejected);
        row->findChild<QPushButton*>("resumeButton")->click();
        return d->result();
    };
    test::wait(f.window->snapshots()->_showSnapshots());
    QVERIFY2(listTitle == "断点续跑：未完成任务", qPrintable(f.prompter->asked.join("; ")));
    QVERIFY2(f.state()->activeTasks.contains(taskId), qPrintable(f.prompter->asked.join("; ")));
    QCOMPARE(f.state()->logs.last().message, "任务 " + taskId + " 已从断点恢复");
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 120000);

    // Every drawing done exactly once.
    QCOMPARE(f.state()->records.size(), count);
    QSet<QString> numbers;
    for (const ParsingRecord& r : f.state()->records) {
        QCOMPARE(r.status, "success");
        numbers.insert(r.field("图号"));
    }
    QCOMPARE(numbers.size(), count);
    // The snapshot is gone once the task ran to its end.
    QVERIFY(test::wait(f.window->communicator()->getSnapshots()).isEmpty());
}

// A task ended by a drawing that cannot be read (broken files end tasks in
// these settings): the snapshot row says so and offers the choice; asked to
// parse the unchanged file again, the engine ends the task again and keeps the
// snapshot; left at its default, it skips the file as failed and finishes.
void TestAutomationFlows::resumePastTheFileThatEndedTheTask() {
    Fixture f;
    ConfigManager::instance().config.corruptedPolicy = "error";
    const QString first = f.box.write("in/a.dxf", drawing("KV-A", 0));
    const QString broken = f.box.write("in/broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    const QString last = f.box.write("in/c.dxf", drawing("KV-C", 0));
    f.window->files()->_addFromPaths({first, broken, last});
    f.prompter->saveAnswer = f.box.path("out.xlsx");
    f.window->tasks()->pollIntervalMs = 100;
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    test::wait(f.window->tasks()->_startParsing());
    QCOMPARE(f.state()->activeTasks.size(), 1);
    const QString taskId = f.state()->activeTasks.firstKey();
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);

    // Continues the task from its row with the failed file's choice set to `pick`
    // (empty: as offered); answers the note and the choice shown.
    auto resumeWith = [&](const QString& pick) {
        QPair<QString, QString> shown;
        f.prompter->onDialog = [&](QDialog* d) {
            if (d->windowTitle() != "断点续跑：未完成任务") return int(QDialog::Accepted);
            QWidget* row = d->findChild<QWidget*>("snapshot_" + taskId);
            if (!row) return int(QDialog::Rejected);
            auto* note = row->findChild<QLabel*>("resumeNote");
            auto* choice = row->findChild<QComboBox*>("failedFileChoice");
            if (!note || !choice) return int(QDialog::Rejected);
            shown = {note->text(), choice->currentText()};
            if (!pick.isEmpty()) choice->setCurrentIndex(choice->findText(pick));
            row->findChild<QPushButton*>("resumeButton")->click();
            return d->result();
        };
        test::wait(f.window->snapshots()->_showSnapshots());
        return shown;
    };

    auto shown = resumeWith("重新解析");
    QVERIFY2(shown.first.startsWith("任务因文件无法解析而终止：broken.dxf；"), qPrintable(shown.first));
    QCOMPARE(shown.second, "跳过（记为失败）");
    QVERIFY(f.state()->activeTasks.contains(taskId));
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    const QList<SnapshotInfo> kept = test::wait(f.window->communicator()->getSnapshots());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().abortingFile, broken);

    shown = resumeWith("");
    QCOMPARE(shown.second, "跳过（记为失败）");
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty(), 60000);
    QStringList statuses;
    for (const ParsingRecord& r : f.state()->records) statuses << r.fileName + ':' + r.status;
    statuses.sort();
    QCOMPARE(statuses, (QStringList{"a.dxf:success", "broken.dxf:failed", "c.dxf:success"}));
    QVERIFY(std::any_of(f.state()->logs.begin(), f.state()->logs.end(), [](const LogItem& l) {
        return l.message.startsWith("已跳过上次导致任务终止的文件（记为失败）：broken.dxf");
    }));
    QVERIFY(test::wait(f.window->communicator()->getSnapshots()).isEmpty());
}

void TestAutomationFlows::ledgerFromSpreadsheetWriter() {
    Fixture f;
    const QString a = f.box.write("drawings/A-1.dxf", drawing("A-1", 0));
    f.box.write("drawings/sub/B-2.dxf", drawing("B-2", 0));
    f.box.write("drawings/C-3.dxf", drawing("C-3", 0));
    const QString ledger = f.box.path("drawings/台账.xlsx");
    // Absolute path, a path relative to the ledger's folder, and a bare drawing number.
    QProcess py;
    py.start("/usr/bin/python3", {"-c", QString("import openpyxl,sys\n"
                                                "wb=openpyxl.Workbook();ws=wb.active\n"
                                                "ws.append(['序号','文件路径','备注'])\n"
                                                "ws.append([1,sys.argv[1],'x'])\n"
                                                "ws.append([2,'sub/B-2.dxf',''])\n"
                                                "ws.append([3,'C-3.dxf',None])\n"
                                                "wb.save(sys.argv[2])\n"),
                                        a, ledger});
    QVERIFY(py.waitForFinished(60000));
    QCOMPARE(py.exitCode(), 0);
    f.prompter->filesAnswer = QStringList{ledger};
    test::wait(f.window->files()->_importLedger());
    QStringList names;
    for (const FileEntry& e : f.state()->files) names << e.name();
    QCOMPARE(names, (QStringList{"A-1.dxf", "B-2.dxf", "C-3.dxf"}));
    QCOMPARE(f.window->snackBar()->history().last(), "台账导入完成：3 个图纸文件已加入任务列表");
    QCOMPARE(f.state()->logs.last().message, "导入台账清单：3 个文件");
}

void TestAutomationFlows::hotFolderParsesAndMoves() {
    Fixture f;
    QDir().mkpath(f.box.path("in"));
    const QString outDir = f.box.path("results"), doneDir = f.box.path("done");
    bool watching = false, parsedAndMoved = false;
    QString error;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* dialog = static_cast<HotFolderDialog*>(d);
        d->findChild<QLineEdit*>("folder")->setText(f.box.path("in"));
        d->findChild<QLineEdit*>("outputDir")->setText(outDir);
        d->findChild<QLineEdit*>("successDir")->setText(doneDir);
        auto* format = d->findChild<QComboBox*>("exportFormat");
        format->setCurrentIndex(format->findText("CSV"));
        test::wait(dialog->start());
        watching = dialog->watching();
        error = dialog->errorText();
        if (!watching) return int(QDialog::Rejected);
        // A drawing arrives (written elsewhere, then moved in whole).
        const QString staged = f.box.write("staging/H-7.dxf", drawing("H-7", 0));
        QFile::rename(staged, f.box.path("in/H-7.dxf"));
        for (int waited = 0; waited < 30000 && !parsedAndMoved; waited += 200) {
            QTest::qWait(200);
            const QStringList results = QDir(outDir).entryList({"*.csv"}, QDir::Files);
            parsedAndMoved = !results.isEmpty() && QFile::exists(doneDir + "/H-7.dxf") && !QFile::exists(f.box.path("in/H-7.dxf"));
        }
        test::wait(dialog->stop());
        return int(QDialog::Rejected);
    };
    test::wait(f.window->settings()->_openHotfolder());
    QVERIFY2(watching, qPrintable(error));
    QVERIFY(parsedAndMoved);
    const QStringList results = QDir(outDir).entryList({"*.csv"}, QDir::Files);
    QFile csv(outDir + "/" + results.first());
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(csv.readAll()).contains("H-7"));
}

QTEST_MAIN(TestAutomationFlows)
#include "tst_automation_flows.moc"
