// The AI features, the file manager's folder entry and the desktop launcher with
// the real engine: the engine calls a scripted chat-completion service on the
// loopback address, writes and removes the folder-entry files, and the real
// client writes its launcher on first start.
#include <QDir>
#include <algorithm>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include "services/config_manager.h"
#include "services/desktop.h"
#include "support/dxf_builder.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/assist_controller.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/task_controller.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/main_state.h"
#include "ui/snack_bar.h"

using namespace kovela;

namespace {

// The path the tests expect everywhere: the folder entry must name it, and the launcher must
// resolve to the same file. The parts join at compile time, so KOVELA_BIN_DIR has to be a string
// literal.
const QString kClient = QStringLiteral(KOVELA_BIN_DIR "/cadkovela");

// A window on the real engine, with the AI settings pointed at a chat service inside the test
// process. The base class builds the window first and `ai` follows, so the service's port can be
// read in the constructor body. The settings live in the ConfigManager singleton, shared by the
// whole process, and each new Fixture writes them again with its own port.
struct Fixture : test::EngineWindow {
    test::ScriptedServer ai;

    Fixture() : test::EngineWindow(QStringLiteral(KOVELA_BIN_DIR), 1200, 780) {
        window->tasks()->pollIntervalMs = 100;
        AppConfig& c = ConfigManager::instance().config;
        c.aiApiKey = QStringLiteral("sk-e2e");
        // The base address stops at /v1. The request is expected at /v1/chat/completions, the path
        // modelAnswers() scripts, so a change here must keep the two in step.
        c.aiBaseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(ai.serverPort());
        c.aiModel = QStringLiteral("scripted");
    }
    // The chat service's next answer, wrapped as a completion.
    void modelAnswers(const QString& content) {
        // `content` is a plain string at choices[0].message.content. The JSON the tests pass in is
        // therefore escaped as text inside the outer JSON and has to be parsed a second time by
        // whoever reads the reply. Call this before the action that asks the service.
        QJsonObject message{{"role", "assistant"}, {"content", content}};
        QJsonObject reply{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
        ai.route("/v1/chat/completions", {200, "application/json", QJsonDocument(reply).toJson(QJsonDocument::Compact)});
    }
    QStringList snacks() const { return window->snackBar()->history(); }
    // Every file under the engine's data folder.
    QStringList dataFiles() const {
        QStringList out;
        // Hidden files are listed too, so a leftover dot file also shows up. The iterator promises
        // no order, hence the sort before two listings are compared.
        QDirIterator it(box.path("engine-data"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        out.sort();
        return out;
    }
};

// Two rows of a title block, each with its label at x = 10 and its value at x = 40. The quantity
// is a word instead of a digit, which fits the complaint scripted for the check.
QByteArray titleBlockDrawing() {
    testsupport::DxfBuilder b;
    b.text(10, 20, 3.5, QStringLiteral("图号").toStdString());
    b.text(40, 20, 3.5, "KV-100");
    b.text(10, 10, 3.5, QStringLiteral("数量").toStdString());
    b.text(40, 10, 3.5, QStringLiteral("两").toStdString());
    return QByteArray::fromStdString(b.str());
}

// The one argument of an Exec value written by the launcher (quoted, string-escaped).
QString execProgram(const QString& entry) {
    // Undoes the layers of escaping from the outside in; another order would give a different
    // path. For a folder a$b the file holds "/a\\$b": the string escape leaves "/a\$b", the quotes
    // come off, and the loop drops the backslash to give /a$b. Only the first Exec line counts. A
    // value that is not quoted from end to end, such as one with an argument after the closing
    // quote, gives an empty result.
    for (const QString& line : entry.split('\n')) {
        if (!line.startsWith("Exec=")) continue;
        QString value = line.mid(5);
        value.replace("\\\\", "\\");  // the string escape
        if (!value.startsWith('"') || !value.endsWith('"')) return {};
        QString arg;
        const QString inner = value.mid(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            // A backslash gives way to the character after it; one at the very end has nothing to
            // escape and is kept.
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            arg += inner[i];
        }
        return arg.replace("%%", "%");
    }
    return {};
}

}  // namespace

// Each test builds its own window or sandbox, so none depends on the files or tasks of another.
// The launcher hook set in initTestCase is the one thing they share: it does nothing, which keeps
// the windows from opening other programs during the run.
class TestAssistFlows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void aiCheckAndTemplate();
    void folderEntryLeavesNothingBehind();
    void launcherWrittenAtFirstStart();
};

// Parses one drawing first, since the check needs records to send. Each stage then sets the
// service's answer and the dialog handler before it starts the action that uses them.
void TestAssistFlows::aiCheckAndTemplate() {
    Fixture f;
    f.box.write("d/part.dxf", titleBlockDrawing());
    f.window->files()->_addFromPaths({f.box.path("d")});
    f.prompter->saveAnswer = f.box.path("out.xlsx");
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    test::wait(f.window->tasks()->_startParsing());
    // Both halves are needed: an empty task list alone would also hold if no task had started, and
    // records alone could be there while the task still runs.
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->activeTasks.isEmpty() && !f.state()->records.isEmpty(), 60000);

    // The check lists what the service answered.
    f.modelAnswers(R"([{"field":"数量","value":"两","reason":"数量应为数字"},{"field":"图号","value":"KV-100","reason":"缺少版本"}])");
    // Filled while the dialog is alive and compared afterwards, because QCOMPARE returns without a
    // value and cannot be used in a handler that returns int.
    QString titles, reasons;
    f.prompter->onDialog = [&](QDialog* d) {
        QStringList t, r;
        for (QLabel* l : d->findChildren<QLabel*>("issueTitle")) t << l->text();
        for (QLabel* l : d->findChildren<QLabel*>("issueReason")) r << l->text();
        titles = t.join('\n');
        reasons = r.join('\n');
        return int(QDialog::Accepted);
    };
    test::wait(f.window->assist()->_aiValidate());
    QCOMPARE(titles, QString("数量：两\n图号：KV-100"));
    QCOMPARE(reasons, QString("数量应为数字\n缺少版本"));
    // Guards the last() calls below against an empty list, and prints the window's messages to
    // show why no request was made.
    QVERIFY2(!f.ai.requests.isEmpty(), qPrintable(f.snacks().join('\n')));
    QCOMPARE(f.ai.requests.last().target, QByteArray("/v1/chat/completions"));
    // The records went to the service, the key not in the message body.
    QVERIFY(f.ai.requests.last().body.contains("KV-100"));
    QVERIFY(!f.ai.requests.last().body.contains("sk-e2e"));

    // A generated template opens in the manager and is stored when saved.
    f.modelAnswers(R"({"field_map":{"图号":["图号","图样代号"],"材料":["材料"]}})");
    // Returns the result the click left on the dialog, not a fixed Accepted, so a refused input is
    // not passed off as a success.
    f.prompter->onDialog = [](QDialog* d) {
        d->findChild<QPlainTextEdit*>("titleTexts")->setPlainText("图样代号：KV-100；材料：Q235");
        d->findChild<QPushButton*>("generateButton")->click();
        return d->result();
    };
    // Not awaited yet: the manager it opens has to be used and closed first, and only then is
    // `running` waited for.
    auto running = f.window->assist()->_aiGenerateTemplate();
    TemplateManagerDialog* manager = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((manager = f.window->findChild<TemplateManagerDialog*>()) != nullptr, 30000);
    // Copied while the manager is open, to find the stored template by name after it has closed.
    const QString name = manager->nameEdit()->text();
    QVERIFY(name.startsWith("ai_"));
    QVERIFY(f.ai.requests.last().body.contains("图样代号：KV-100"));
    test::wait(manager->saveTemplate());
    QCOMPARE(manager->errorText(), QString());
    manager->reject();
    test::wait(std::move(running));

    const QList<TemplateInfo> stored = test::wait(f.window->communicator()->getTemplates("title_bar"));
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const TemplateInfo& t) { return t.name == name; });
    QVERIFY(it != stored.end());
    // This alias comes from the scripted field_map and not from the drawing, so finding it shows
    // that the generated content was stored.
    QVERIFY(QString::fromUtf8(it->config.compactText()).contains("图样代号"));
}

void TestAssistFlows::folderEntryLeavesNothingBehind() {
    Fixture f;
    f.window->assist()->setClientExecutableForTesting(kClient);
    QVERIFY(test::wait(f.window->communicator()->startBackend()));
    // Listed after the engine is up, so files written by its start count as already there and not
    // as part of the entry.
    const QStringList before = f.dataFiles();
    test::wait(f.window->assist()->_ctxMenuInstall());
    QCOMPARE(f.snacks(), QStringList{"右键菜单已注册（资源管理器文件夹右键可见）"});
    const QStringList installed = f.dataFiles();
    QVERIFY(installed.size() > before.size());
    bool namesClient = false;
    for (const QString& file : installed) {
        // Only files added by the install are searched; one of them naming the client is enough.
        if (before.contains(file)) continue;
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        namesClient = namesClient || in.readAll().contains(kClient.toUtf8());
    }
    QVERIFY(namesClient);
    QFile entry(f.box.path("engine-data/applications/kovela-open-folder.desktop"));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("\nIcon=cadkovela\n"));  // the client's icon
    test::wait(f.window->assist()->_ctxMenuUninstall());
    QCOMPARE(f.snacks().last(), QString("右键菜单已移除"));
    // Compares file names, not contents, and does not see empty folders left behind.
    QCOMPARE(f.dataFiles(), before);
}

void TestAssistFlows::launcherWrittenAtFirstStart() {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty()) QSKIP("desktop-file-validate is not installed (scripts/install-deps installs it)");
    test::Sandbox box;
    const QString home = box.path("home");
    QDir().mkpath(home + "/Desktop");
    const QProcessEnvironment env = test::clientProcessEnvironment(home);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(kClient);
    QVERIFY(first.waitForStarted());
    const QString launcher = home + "/Desktop/CADKovela.desktop";
    const QString appEntry = home + "/.local/share/applications/cadkovela.desktop";
    // The two entries may appear in either order, so both are awaited before the kill. The icons
    // are checked below without a wait, so the client must have written them by then.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(launcher) && QFileInfo::exists(appEntry), 20000);
    first.kill();
    first.waitForFinished();
    QVERIFY(QFileInfo::exists(home + "/.local/share/icons/hicolor/48x48/apps/cadkovela.png"));
    QVERIFY(QFileInfo::exists(home + "/.local/share/icons/hicolor/scalable/apps/cadkovela.svg"));

    for (const QString& file : {launcher, appEntry}) {
        QProcess validate;
        validate.start(validator, {file});
        QVERIFY(validate.waitForFinished());
        const QString out = QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
        // Any output fails the test, even with exit code 0, so warnings and hints count as well as
        // errors.
        QVERIFY2(validate.exitCode() == 0 && out.trimmed().isEmpty(), qPrintable(file + ": " + out));
    }

    // The launcher starts the client.
    QFile entry(launcher);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString program = execProgram(QString::fromUtf8(entry.readAll()));
    // Canonical paths resolve links, so two spellings of the same file compare equal.
    QCOMPARE(QFileInfo(program).canonicalFilePath(), QFileInfo(kClient).canonicalFilePath());
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    QVERIFY(second.waitForStarted());
    // A program that starts and soon ends would pass waitForStarted(); still running after three
    // seconds is the real check. The first client was killed before this, so there is no window to
    // hand over to.
    QTest::qWait(3000);
    QCOMPARE(second.state(), QProcess::Running);
    second.kill();
    second.waitForFinished();
}

QTEST_MAIN(TestAssistFlows)
#include "tst_assist_flows.moc"
