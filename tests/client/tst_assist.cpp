// The AI menu, the file manager's folder entry, the desktop shortcut and its
// notice, and the help, about and guide dialogs, through the main window
// against a scripted engine.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QScrollBar>
#include <QtTest>

#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/shortcut_checker.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/assist_controller.h"
#include "ui/dialogs/ai_dialogs.h"
#include "ui/dialogs/ai_settings_dialog.h"
#include "ui/dialogs/dialog_await.h"
#include "ui/dialogs/help_dialogs.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/dialogs/wizard_dialog.h"
#include "ui/snack_bar.h"
#include "ui/widgets/settings_panel.h"

using namespace kovela;

// Lets a ScriptedReply be stored in a QVariant, which the QTest::addColumn and QFETCH calls below
// rely on. The macro has to stand outside every namespace and ahead of the first use.
Q_DECLARE_METATYPE(kovela::test::ScriptedReply)

namespace {

const QByteArray kJson = "application/json";

// A scripted window with AI settings already in memory. The base is constructed first and its
// Sandbox resets the configuration, so the values set here survive. They are not written to the
// settings file, which settingsCancelKeepsSaved relies on. Tests that need another key overwrite
// it after construction.
struct Fixture : test::ScriptedWindow {
    Fixture() {
        AppConfig& c = ConfigManager::instance().config;
        c.aiApiKey = "sk-saved";
        c.aiBaseUrl = "http://127.0.0.1:9/v1";
        c.aiModel = "m-saved";
    }
    QStringList snacks() const { return window->snackBar()->history(); }
    AssistController* assist() const { return window->assist(); }
    // Compares the whole target as sent, so a request carrying a query string would not match a
    // bare path.
    QList<test::RecordedRequest> requestsTo(const QByteArray& path) const {
        QList<test::RecordedRequest> out;
        for (const auto& r : server.requests)
            if (r.target == path) out << r;
        return out;
    }
    // Gives an empty object when nothing was sent, so a missing request shows up as empty values
    // in the comparisons that follow.
    QJsonObject lastBody(const QByteArray& path) const {
        const auto list = requestsTo(path);
        return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().body).object();
    }
    // Sets a task id together with one record. validateRefusedBeforeSending sets the id alone to
    // get the opposite case.
    void showResults() {
        state()->resultTaskId = "t1";
        ParsingRecord r;
        r.fileName = "a.dxf";
        state()->setRecords({r});
    }
    // Each entry reads "level:message", so one comparison covers both the severity and the text.
    QStringList logMessages() const {
        QStringList out;
        for (const LogItem& item : state()->logs) out << item.level + ':' + item.message;
        return out;
    }
};

// Separators become "-", so that the grouping of a menu is compared along with its order.
QStringList menuTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
}

// Searches the whole tree below `root` by object name. Several labels may share a name and come
// back one per line; no match gives an empty string, which cannot be told from a single empty
// label.
QString labelTextsOf(QWidget* root, const char* name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name)) out << l->text();
    return out.join('\n');
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills rows for its
// namesake, which then runs once per row and reads them with QFETCH. The checker's target, the
// browser launcher and the engine path variable are shared by the whole process, so the tests that
// set them also clear them.
class TestAssist : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameEntries();
    void settingsTestsFieldValues_data();
    void settingsTestsFieldValues();
    void settingsCancelKeepsSaved();
    void settingsSaveStoresTrimmed();
    void validateRefusedBeforeSending_data();
    void validateRefusedBeforeSending();
    void validateListsIssues();
    void validatePartialCheckSaysSo();
    void validateFailures_data();
    void validateFailures();
    void generateStopsEarly_data();
    void generateStopsEarly();
    void generateFailures_data();
    void generateFailures();
    void generateOpensManager();
    void folderEntry_data();
    void folderEntry();
    void folderEntryWithoutEngine();
    void usageGuideAndAbout();
    void wizardSteps();
    void wizardDemoAfterClosing();
    void openInBrowser();
    void shortcutTexts();
    void shortcutCreatedOnce();
    void shortcutBesideSystemLauncher();
    void noticeOpensWideEnoughForItsTitle();
    void shortcutWithoutDesktop();
    void shortcutNotice_data();
    void shortcutNotice();
};

void TestAssist::frameEntries() {
    Fixture f;
    QMenuBar* bar = f.window->menuBar();
    QStringList tops;
    for (QAction* a : bar->actions()) tops << a->text();
    // Starts at the template menu, so entries before it may change freely while the AI menu must
    // sit directly between templates and settings.
    QCOMPARE(tops.mid(tops.indexOf("模板"), 3), (QStringList{"模板", "AI", "设置"}));
    QCOMPARE(menuTexts(bar->findChild<QMenu*>("aiMenu")),
             (QStringList{"AI 设置...", "AI 校验当前结果", "AI 生成标题栏模板..."}));
    // Skips the first five entries and compares the rest up to the end, so an entry appended after
    // the guide also fails here.
    QCOMPARE(menuTexts(bar->findChild<QMenu*>("settingsMenu")).mid(5),
             (QStringList{"局域网共享模板库设置...", "注册资源管理器右键菜单", "移除资源管理器右键菜单", "-", "新手向导..."}));
    const QStringList help = menuTexts(bar->findChild<QMenu*>("helpMenu"));
    QCOMPARE(help.first(), QString("使用说明"));
    QCOMPARE(help.last(), QString("关于"));

    // The panel's button opens the guide.
    auto* button = f.window->settingsPanel()->findChild<QPushButton*>("wizardButton");
    QCOMPARE(button->text(), QString("新手向导"));
    button->click();
    // The click only starts the guide, so the test lets events run until the question is recorded.
    // With no onDialog set, the prompter rejects the dialog and the guide ends by itself.
    QTRY_COMPARE(f.prompter->asked.size(), 1);
    QVERIFY(f.prompter->asked.first().startsWith("新手向导|"));
}

void TestAssist::settingsTestsFieldValues_data() {
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<QString>("status");
    QTest::newRow("reached") << test::ScriptedReply{200, kJson, R"({"success":true,"reply":"pong"})"} << "连接成功：pong";
    // A success without a reply text falls back to "OK", just as a refusal without an error falls
    // back to the unknown-error text two rows down.
    QTest::newRow("reached, no reply") << test::ScriptedReply{200, kJson, R"({"success":true})"} << "连接成功：OK";
    QTest::newRow("refused") << test::ScriptedReply{200, kJson, R"({"success":false,"error":"401 密钥无效"})"}
                             << "连接失败：401 密钥无效";
    QTest::newRow("refused, no error") << test::ScriptedReply{200, kJson, R"({"success":false})"} << "连接失败：未知错误";
    // Here the HTTP status itself reports failure, so the text comes from `detail` instead of
    // `error`.
    QTest::newRow("engine error") << test::ScriptedReply{404, kJson, R"({"detail":"未找到"})"} << "连接失败：未找到";
}

// The connection test has to use what the fields hold at that moment, not the saved settings. The
// checks on the dialog run inside onDialog and leave their findings in locals, because the
// prompter deletes the dialog as soon as the callback returns.
void TestAssist::settingsTestsFieldValues() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(QString, status);
    Fixture f;
    f.server.route("/api/ai/test", reply);
    QString shown, colour;
    bool buttonBack = false, wraps = false;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<AiSettingsDialog*>(d);
        // The blanks around the key and the address are deliberate: the request body compared at
        // the end must hold them trimmed.
        d->findChild<QLineEdit*>("apiKey")->setText("  sk-new ");
        d->findChild<QLineEdit*>("baseUrl")->setText(" http://127.0.0.1:1/v1 ");
        d->findChild<QLineEdit*>("model")->setText("m-new");
        // Waits on a nested event loop, so the request finishes while the dialog still exists.
        test::wait(dialog->testConnection());
        shown = dialog->statusText();
        auto* statusBox = d->findChild<QPlainTextEdit*>("testStatus");
        // Read now, because the long message below sets a status of its own and may change the
        // colour.
        colour = statusBox->styleSheet();
        // A long answer without blanks wraps inside the dialog instead of widening or clipping it.
        d->show();
        // 400 characters without a break can fit only by wrapping inside a word.
        dialog->showStatus("连接失败：" + QString(400, 'x'));
        // Gives the layout a moment to settle before it is measured.
        QTest::qWait(20);
        // A plain-text document reports its height in lines, not pixels, so a height above 1 means
        // the text has wrapped. A horizontal scroll range of 0 means that nothing sticks out at
        // the side.
        wraps = statusBox->isVisible() && statusBox->document()->size().height() > 1
                && statusBox->horizontalScrollBar()->maximum() == 0 && d->width() < 700;
        // Puts the real answer back so that the screenshot does not show the long filler.
        dialog->showStatus(shown);
        // Limited to one row, since each row would write the same picture file.
        if (QByteArray(QTest::currentDataTag()) == "reached") test::screenshotIfAsked(d, "ai-settings");
        // The button must be usable again once the test has ended, after a failure as well as
        // after a success.
        buttonBack = dialog->testButton()->isEnabled() && !dialog->testButton()->isHidden();
        return int(QDialog::Rejected);
    };
    test::wait(f.assist()->_openAiSettings());
    QCOMPARE(shown, status);
    QVERIFY(buttonBack);
    // The two success rows expect the green; a refusal and an engine error share the red.
    QVERIFY(colour.contains(status.startsWith("连接成功") ? "#2E7D32" : "#D32F2F"));
    QVERIFY(wraps);
    const QJsonObject body = f.lastBody("/api/ai/test");
    QCOMPARE(body.value("api_key").toString(), QString("sk-new"));
    QCOMPARE(body.value("base_url").toString(), QString("http://127.0.0.1:1/v1"));
    QCOMPARE(body.value("model").toString(), QString("m-new"));
}

// Testing a connection sends the new key but must not store it: cancelling afterwards leaves both
// the configuration in memory and the settings file as they were.
void TestAssist::settingsCancelKeepsSaved() {
    Fixture f;
    f.server.route("/api/ai/test", {200, kJson, R"({"success":true})"});
    f.prompter->onDialog = [&](QDialog* d) {
        d->findChild<QLineEdit*>("apiKey")->setText("sk-new");
        test::wait(qobject_cast<AiSettingsDialog*>(d)->testConnection());
        d->findChild<QPushButton*>("cancelButton")->click();
        return d->result();
    };
    test::wait(f.assist()->_openAiSettings());
    QCOMPARE(f.requestsTo("/api/ai/test").size(), 1);
    const AppConfig& c = ConfigManager::instance().config;
    QCOMPARE(c.aiApiKey, QString("sk-saved"));
    QCOMPARE(c.aiModel, QString("m-saved"));
    // The fixture put "m-saved" in memory only, so finding it in the stored text would mean that a
    // save had taken place.
    QVERIFY(!ConfigManager::instance().storedText().contains("m-saved"));  // nothing written
    QVERIFY(f.snacks().isEmpty());
}

// Follows the three values from the fields into memory and into the settings file, and checks that
// the key field starts with the saved key but shows it masked.
void TestAssist::settingsSaveStoresTrimmed() {
    Fixture f;
    QString shownKey, echo;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* key = d->findChild<QLineEdit*>("apiKey");
        shownKey = key->text();
        echo = QString::number(int(key->echoMode()));
        key->setText(" sk-new ");
        d->findChild<QLineEdit*>("baseUrl")->setText(" https://llm.example/v1 ");
        d->findChild<QLineEdit*>("model")->setText(" m-new ");
        d->findChild<QPushButton*>("saveButton")->click();
        return d->result();
    };
    test::wait(f.assist()->_openAiSettings());
    QCOMPARE(shownKey, QString("sk-saved"));
    QCOMPARE(echo, QString::number(int(QLineEdit::Password)));
    const AppConfig& c = ConfigManager::instance().config;
    QCOMPARE(c.aiApiKey, QString("sk-new"));
    QCOMPARE(c.aiBaseUrl, QString("https://llm.example/v1"));
    QCOMPARE(c.aiModel, QString("m-new"));
    const QString stored = ConfigManager::instance().storedText();
    QVERIFY(stored.contains("m-new"));
    // Looks for the trimmed key, which would also be found inside an untrimmed one.
    QVERIFY(!stored.contains("sk-new"));  // kept obfuscated, never in clear text
    QCOMPARE(f.snacks(), QStringList{"设置已保存"});
    // Saving is the client's own business: no request may reach the engine.
    QVERIFY(f.server.requests.isEmpty());
}

void TestAssist::validateRefusedBeforeSending_data() {
    QTest::addColumn<bool>("records");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("snack");
    // Each row lacks just one thing. This one has a key, so only the missing records can stop the
    // check; the next has records but no key.
    QTest::newRow("no records") << false << "sk" << "暂无解析结果可校验";
    QTest::newRow("no key") << true << "" << "请先在 AI 设置中配置 API Key";
}

void TestAssist::validateRefusedBeforeSending() {
    QFETCH(bool, records);
    QFETCH(QString, key);
    QFETCH(QString, snack);
    Fixture f;
    ConfigManager::instance().config.aiApiKey = key;
    if (records) f.showResults();
    else f.state()->resultTaskId = "t1";
    test::wait(f.assist()->_aiValidate());
    QCOMPARE(f.snacks(), QStringList{snack});
    QVERIFY(f.server.requests.isEmpty());
    // An early return must not leave the busy flag set.
    QVERIFY(!f.state()->validating);
}

void TestAssist::validateListsIssues() {
    Fixture f;
    f.showResults();
    // The reply is held back for 150 ms, so that the busy state lasts while the request is under
    // way.
    f.server.route("/api/ai/validate",
                   {200, kJson,
                    R"({"success":true,"issues":[{"field":"数量","value":"两","reason":"数量不是数字"},)"
                    R"({"field":"材料","value":"支架","reason":"像是零件名称"}]})",
                    150});
    bool busySeen = false;
    QString status;
    // Text and flag are read in the same signal, so this proves that they hold together. Looking
    // after the call would be too late, as both are reset by then.
    QObject::connect(f.state(), &MainState::statusChanged, f.state(), [&] {
        if (f.state()->statusText == "AI 校验中..." && f.state()->validating) busySeen = true;
    });
    QString titles, reasons, dialogTitle;
    f.prompter->onDialog = [&](QDialog* d) {
        dialogTitle = d->windowTitle();
        titles = labelTextsOf(d, "issueTitle");
        reasons = labelTextsOf(d, "issueReason");
        // Taken while the result dialog is open. The expected value is idle, so the busy phase
        // covers the request and not the time spent reading the result; generateOpensManager
        // expects the opposite.
        status = f.state()->statusText;
        test::screenshotIfAsked(d, "ai-issues");
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_aiValidate());
    QVERIFY(busySeen);
    QCOMPARE(dialogTitle, QString("AI 校验结果"));
    // Each issue gives one title made of field and value, and the reasons form a second list in
    // the same order.
    QCOMPARE(titles, QString("数量：两\n材料：支架"));
    QCOMPARE(reasons, QString("数量不是数字\n像是零件名称"));
    QCOMPARE(status, QString("空闲"));
    QVERIFY(!f.state()->validating);
    QVERIFY(f.logMessages().contains("info:AI 校验完成，发现 2 处疑似问题"));
    // The request names the task by its id, and the key and model come from the saved settings.
    const QJsonObject body = f.lastBody("/api/ai/validate");
    QCOMPARE(body.value("task_id").toString(), QString("t1"));
    QCOMPARE(body.value("api_key").toString(), QString("sk-saved"));
    QCOMPARE(body.value("model").toString(), QString("m-saved"));

    // No issues: the centred line instead of the list.
    f.server.route("/api/ai/validate", {200, kJson, R"({"success":true,"issues":[]})"});
    QString none;
    f.prompter->onDialog = [&](QDialog* d) {
        none = d->findChild<QLabel*>("noIssues")->text();
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_aiValidate());
    QCOMPARE(none, QString("未发现疑似错误"));
}

// A check cut short names the records it left out, above the issues and in
// the log, and the count covers only what the service found.
void TestAssist::validatePartialCheckSaysSo() {
    Fixture f;
    f.showResults();
    const QString warning = "AI 校验未全部完成：还有 80 条记录未校验（已到 120 秒时限）";
    // The warning is spliced into the reply from the same string that is compared below, so the
    // dialog and the log must repeat the engine's wording unchanged.
    f.server.route("/api/ai/validate",
                   {200, kJson,
                    R"({"success":true,"issues":[{"field":"材料","value":"X","reason":"可疑"}],"checked":20,"unchecked":80,"warning":")"
                        + warning.toUtf8() + R"("})"});
    QString shownWarning, titles;
    f.prompter->onDialog = [&](QDialog* d) {
        shownWarning = labelTextsOf(d, "checkWarning");
        titles = labelTextsOf(d, "issueTitle");
        test::screenshotIfAsked(d, "ai-issues-partial");
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_aiValidate());
    QCOMPARE(shownWarning, warning);
    QCOMPARE(titles, QString("材料：X"));
    const QStringList logs = f.logMessages();
    // The order matters: first the count, then the warning as the last entry. The count is 1, the
    // single issue returned, although 80 records were left out.
    QCOMPARE(logs.mid(logs.size() - 2), (QStringList{"info:AI 校验完成，发现 1 处疑似问题", "warning:" + warning}));

    // A complete check shows no such line, also when it found nothing.
    f.server.route("/api/ai/validate", {200, kJson, R"({"success":true,"issues":[],"checked":100,"unchecked":0})"});
    // Starts as true, so the test also fails if the dialog never opens.
    bool warned = true;
    QString none;
    f.prompter->onDialog = [&](QDialog* d) {
        warned = d->findChild<QLabel*>("checkWarning") != nullptr;
        none = labelTextsOf(d, "noIssues");
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_aiValidate());
    QVERIFY(!warned);
    QCOMPARE(none, QString("未发现疑似错误"));
    // The completion message being the last entry shows that no warning was logged after it.
    QCOMPARE(f.logMessages().last(), QString("info:AI 校验完成，发现 0 处疑似问题"));
}

void TestAssist::validateFailures_data() {
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<QString>("snack");
    // The first two rows are refusals inside a 200 reply and the third is an HTTP error. Both
    // kinds must end in the same wording, with the engine's own reason after the colon.
    QTest::newRow("refused") << test::ScriptedReply{200, kJson, R"({"success":false,"error":"AI 服务返回 401"})"}
                             << "AI 校验失败：AI 服务返回 401";
    QTest::newRow("refused, no error") << test::ScriptedReply{200, kJson, R"({"success":false})"} << "AI 校验失败：未知错误";
    QTest::newRow("unknown task") << test::ScriptedReply{404, kJson, R"({"detail":"任务不存在"})"} << "AI 校验失败：任务不存在";
}

void TestAssist::validateFailures() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(QString, snack);
    Fixture f;
    f.showResults();
    f.server.route("/api/ai/validate", reply);
    test::wait(f.assist()->_aiValidate());
    QCOMPARE(f.snacks(), QStringList{snack});
    // A failed check is told in the snack bar alone, without opening an empty result dialog.
    QVERIFY(f.prompter->asked.isEmpty());
    // The error path has to clear the busy flag and the status text just as a successful check
    // does.
    QVERIFY(!f.state()->validating);
    QCOMPARE(f.state()->statusText, QString("空闲"));
}

void TestAssist::generateStopsEarly_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("snacks");
    // The answer -1 means that the dialog must not open at all, so the callback is never asked for
    // a button.
    QTest::newRow("no key") << "" << -1 << "" << QStringList{"请先在 AI 设置中配置 API Key"};
    // The pasted text would be valid here, so only the cancel button can be the reason that
    // nothing is sent.
    QTest::newRow("cancelled") << "sk" << int(QDialog::Rejected) << "图号：A" << QStringList{};
    // A blank, both kinds of semicolon and line breaks: splitting leaves no text at all, so
    // accepting the dialog leads to a message instead of a request.
    QTest::newRow("nothing but separators") << "sk" << int(QDialog::Accepted) << " ；;\n\n" << QStringList{"请输入标题栏文字"};
}

void TestAssist::generateStopsEarly() {
    QFETCH(QString, key);
    QFETCH(int, answer);
    QFETCH(QString, pasted);
    QFETCH(QStringList, snacks);
    Fixture f;
    ConfigManager::instance().config.aiApiKey = key;
    f.prompter->onDialog = [&](QDialog* d) {
        d->findChild<QPlainTextEdit*>("titleTexts")->setPlainText(pasted);
        d->findChild<QPushButton*>(answer == QDialog::Accepted ? "generateButton" : "cancelButton")->click();
        return d->result();
    };
    test::wait(f.assist()->_aiGenerateTemplate());
    // Without a key the question count is 0. The other two rows open the dialog once and stop
    // after it.
    QCOMPARE(f.prompter->asked.size(), answer < 0 ? 0 : 1);
    QCOMPARE(f.snacks(), snacks);
    QVERIFY(f.server.requests.isEmpty());
    QCOMPARE(f.state()->statusText, QString("空闲"));
}

void TestAssist::generateFailures_data() {
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<QString>("snack");
    // A reply that claims success still fails when it brings no template object. The next row
    // sends a list in its place, and both end in the unknown-error text.
    QTest::newRow("success without template") << test::ScriptedReply{200, kJson, R"({"success":true})"} << "生成失败：未知错误";
    QTest::newRow("template not an object")
        << test::ScriptedReply{200, kJson, R"({"success":true,"template":[1]})"} << "生成失败：未知错误";
    QTest::newRow("refused") << test::ScriptedReply{200, kJson, R"({"success":false,"error":"AI 回复不是有效的 JSON"})"}
                             << "生成失败：AI 回复不是有效的 JSON";
    QTest::newRow("bad request") << test::ScriptedReply{400, kJson, R"({"detail":"lines 应为文本列表"})"}
                                 << "生成失败：lines 应为文本列表";
}

void TestAssist::generateFailures() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(QString, snack);
    Fixture f;
    f.server.route("/api/ai/generate-template", reply);
    f.prompter->onDialog = [&](QDialog* d) {
        d->findChild<QPlainTextEdit*>("titleTexts")->setPlainText("图号：A");
        d->findChild<QPushButton*>("generateButton")->click();
        return d->result();
    };
    test::wait(f.assist()->_aiGenerateTemplate());
    QCOMPARE(f.snacks(), QStringList{snack});
    // The manager would be a child of the main window, as generateOpensManager finds it, so its
    // absence here shows that a failed reply opens nothing.
    QVERIFY(!f.window->findChild<TemplateManagerDialog*>());
    QCOMPARE(f.state()->statusText, QString("空闲"));
}

// Follows a generated template from the pasted text to the manager that opens with it. The task is
// kept in `running` while the test looks at the manager, since it ends only once that is closed.
void TestAssist::generateOpensManager() {
    Fixture f;
    // The 100 ms delay keeps the busy text on display long enough for the polling check below to
    // see it.
    f.server.route("/api/ai/generate-template",
                   {200, kJson, R"({"success":true,"template":{"field_map":{"图号":["图号","图样代号"]}}})", 100});
    f.server.route("/api/templates/list", {200, kJson, R"({"templates":[]})"});
    QString placeholder;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* edit = d->findChild<QPlainTextEdit*>("titleTexts");
        placeholder = edit->placeholderText();
        // Mixes a full-width semicolon, a doubled plain one and a line break. The request must
        // carry three lines: the empty piece between the doubled semicolons and the one after the
        // last break are dropped.
        edit->setPlainText("图号：ABC-001；名称：支架;;材料：Q235\n");
        test::screenshotIfAsked(d, "ai-generate");
        d->findChild<QPushButton*>("generateButton")->click();
        return d->result();
    };
    // Not waited for here: that would block until the manager closes, and it is this test that
    // closes it.
    auto running = f.assist()->_aiGenerateTemplate();
    QTRY_COMPARE(f.state()->statusText, QString("AI 生成模板中..."));
    TemplateManagerDialog* manager = nullptr;
    // The manager does not pass through the prompter, so it has to be looked up among the window's
    // children once the delayed reply is in.
    QTRY_VERIFY((manager = f.window->findChild<TemplateManagerDialog*>()) != nullptr);
    QCOMPARE(placeholder, QString("图号：ABC-001\n名称：支架\n材料：Q235\n数量：2"));
    QCOMPARE(manager->windowTitle(), QString("AI 生成的标题栏模板（可修改后保存）"));
    QCOMPARE(manager->kind(), QString("title_bar"));
    // The proposed name ends in one to five digits that vary, so the pattern is checked rather
    // than a fixed name.
    QVERIFY(QRegularExpression("^ai_\\d{1,5}$").match(manager->nameEdit()->text()).hasMatch());
    QVERIFY(manager->editor()->toPlainText().contains("\"图样代号\""));
    QCOMPARE(f.state()->statusText, QString("AI 生成模板中..."));  // until the manager closes
    const QJsonObject body = f.lastBody("/api/ai/generate-template");
    QCOMPARE(body.value("lines").toArray().toVariantList(),
             (QVariantList{"图号：ABC-001", "名称：支架", "材料：Q235"}));
    QCOMPARE(body.value("api_key").toString(), QString("sk-saved"));
    // Closing the manager is what lets the task run to its end, so this has to come before the
    // wait.
    manager->reject();
    test::wait(std::move(running));
    QCOMPARE(f.state()->statusText, QString("空闲"));
    // Leaving the manager without saving is no error and shows no message.
    QVERIFY(f.snacks().isEmpty());
}

void TestAssist::folderEntry_data() {
    QTest::addColumn<bool>("install");
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<QString>("snack");
    QTest::newRow("registered") << true << test::ScriptedReply{200, kJson, R"({"success":true})"}
                                << "右键菜单已注册（资源管理器文件夹右键可见）";
    // Without an error text the part after the colon stays empty, unlike the AI functions, which
    // put an unknown-error text there.
    QTest::newRow("register refused, no error") << true << test::ScriptedReply{200, kJson, R"({"success":false})"}
                                                << "注册失败：";
    QTest::newRow("register refused") << true << test::ScriptedReply{200, kJson, R"({"success":false,"error":"无写入权限"})"}
                                      << "注册失败：无写入权限";
    QTest::newRow("register request failed") << true << test::ScriptedReply{400, kJson, R"({"detail":"缺少 exe"})"}
                                             << "注册失败：缺少 exe";
    QTest::newRow("removed") << false << test::ScriptedReply{200, kJson, R"({"success":true})"} << "右键菜单已移除";
    // `success` must be the JSON value true. The string "yes" counts as a refusal, so the error
    // "x" is shown.
    QTest::newRow("remove refused") << false << test::ScriptedReply{200, kJson, R"({"success":"yes","error":"x"})"}
                                    << "移除失败：x";
    QTest::newRow("remove request failed") << false << test::ScriptedReply{404, kJson, R"({"detail":"未找到"})"}
                                           << "移除失败：未找到";
}

void TestAssist::folderEntry() {
    QFETCH(bool, install);
    QFETCH(test::ScriptedReply, reply);
    QFETCH(QString, snack);
    Fixture f;
    const QByteArray path = install ? "/api/contextmenu/install" : "/api/contextmenu/uninstall";
    f.server.route(path, reply);
    // Sets a fixed client path, so the expected request does not depend on where the test program
    // was built.
    f.assist()->setClientExecutableForTesting("/opt/kovela/cadkovela");
    test::wait(install ? f.assist()->_ctxMenuInstall() : f.assist()->_ctxMenuUninstall());
    QCOMPARE(f.snacks(), QStringList{snack});
    const auto sent = f.requestsTo(path);
    QCOMPARE(sent.size(), 1);
    // Registering names the program to start, while removing sends no details. A body that is
    // missing or is not an object would read as the empty object too.
    const QJsonObject expected = install ? QJsonObject{{"exe", "/opt/kovela/cadkovela"}} : QJsonObject();
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), expected);
}

// Uses a bare MainWindow instead of the fixture, because the fixture attaches the scripted server
// as a running engine. The engine variable names a missing file and the client folder does not
// exist, so starting the engine has to fail.
void TestAssist::folderEntryWithoutEngine() {
    test::Sandbox box;
    qputenv("KOVELA_ENGINE_EXE", box.path("missing/kovela_core").toUtf8());
    MainWindow window;
    window.communicator()->setClientDir(box.path("empty"));
    test::wait(window.assist()->_ctxMenuInstall());
    // Cleared before the comparison, because a failing QCOMPARE leaves the function at once and
    // the variable would reach later tests.
    qunsetenv("KOVELA_ENGINE_EXE");
    QCOMPARE(window.snackBar()->history(), QStringList{"计算引擎启动失败"});
}

void TestAssist::usageGuideAndAbout() {
    Fixture f;
    QDialog* guide = nullptr;
    QStringList titles;
    QString lastLine, button;
    f.prompter->onDialog = [&](QDialog* d) {
        // Kept only to show that a dialog was opened. The prompter has deleted it by the time it
        // is checked, so it must not be dereferenced there.
        guide = d;
        // labelTextsOf joins the titles with line breaks and this takes them apart again, which
        // works as long as no title contains a break.
        titles = labelTextsOf(d, "sectionTitle").split('\n');
        lastLine = labelTextsOf(d, "sectionLine").split('\n').last();
        button = d->findChild<QPushButton*>("closeButton")->text();
        test::screenshotIfAsked(d, "usage-guide");
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_showHelp());
    QVERIFY(guide);
    QCOMPARE(titles, (QStringList{"快速上手", "支持的图纸格式", "模板系统（可选，版式固定时更准更快）", "解析与任务管理",
                                  "BOM 明细提取", "结果导出", "更多能力", "数据安全", "常见问题"}));
    QCOMPARE(lastLine, QString("· 遇到异常 → 「帮助 → 导出诊断包」把生成的 zip 发给技术支持"));
    QCOMPARE(button, QString("知道了"));

    QString name, description, site;
    f.prompter->onDialog = [&](QDialog* d) {
        name = d->findChild<QLabel*>("aboutName")->text();
        description = d->findChild<QLabel*>("aboutDescription")->text();
        site = d->findChild<QLabel*>("aboutWebsite")->text();
        button = d->findChild<QPushButton*>("closeButton")->text();
        test::screenshotIfAsked(d, "about");
        return int(QDialog::Accepted);
    };
    test::wait(f.assist()->_showAbout());
    // A recorded question reads "title|labels", so the first section is the window title.
    QCOMPARE(f.prompter->asked.last().section('|', 0, 0), QString("关于"));
    QCOMPARE(name, QString("CADKovela V1.2.0"));
    QVERIFY(description.startsWith("图纸数据提取软件："));
    QVERIFY(site.startsWith("官网："));
    QCOMPARE(button, QString("关 闭"));
}

// Walks the guide forwards to its end, one step back, and out through the finish button, then
// checks that reopening does not resume where it was left.
void TestAssist::wizardSteps() {
    Fixture f;
    QStringList seen;
    bool prevOnFirst = true;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* w = qobject_cast<WizardDialog*>(d);
        test::screenshotIfAsked(d, "wizard");
        prevOnFirst = w->prevButton()->isEnabled();
        // Six clicks lead from step 1 to step 7 and note the six titles passed. The seventh is
        // noted after the loop together with its button, which now reads "finish" instead of
        // "next".
        for (int i = 0; i < 6; ++i) {
            seen << w->shownTitle();
            w->nextButton()->click();
        }
        seen << w->shownTitle() + "|" + w->nextButton()->text();
        w->prevButton()->click();
        seen << w->shownTitle();
        // After the step back the guide stands on step 6, so this click returns to step 7 and the
        // next one finishes.
        w->nextButton()->click();
        w->nextButton()->click();  // "完 成"
        return d->result();
    };
    test::wait(f.assist()->_showWizard());
    QVERIFY(!prevOnFirst);
    QCOMPARE(seen, (QStringList{"① 添加图纸", "② 认识模板（可选）", "③ 解析设置", "④ 开始解析", "⑤ 查看结果", "⑥ 导出结果",
                                "⑦ 更多能力与数据安全|完 成", "⑥ 导出结果"}));
    // The whole walk happened in a single dialog, not in one per step.
    QCOMPARE(f.prompter->asked.size(), 1);

    // Left on step 4, the next opening starts again at step 1.
    int leftAt = -1, reopenedAt = -1;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* w = qobject_cast<WizardDialog*>(d);
        // step() counts from 0, so three clicks end at 3, which the guide shows as step 4.
        for (int i = 0; i < 3; ++i) w->nextButton()->click();
        leftAt = w->step();
        return int(QDialog::Rejected);
    };
    test::wait(f.assist()->_showWizard());
    f.prompter->onDialog = [&](QDialog* d) {
        reopenedAt = qobject_cast<WizardDialog*>(d)->step();
        return int(QDialog::Rejected);
    };
    test::wait(f.assist()->_showWizard());
    QCOMPARE(leftAt, 3);
    QCOMPARE(reopenedAt, 0);
    QVERIFY(f.server.requests.isEmpty());  // leaving the guide runs nothing
}

// The demo may start only when the guide is gone. It calls showWizardDialog directly with a
// prompter and its own callback, so no main window is needed.
void TestAssist::wizardDemoAfterClosing() {
    test::Sandbox box;
    test::ScriptedPrompter prompter;
    bool guideOpenAtDemo = true;
    int demos = 0;
    prompter.onDialog = [&](QDialog* d) {
        auto* w = qobject_cast<WizardDialog*>(d);
        // Two clicks lead to the third step, where the demo button is pressed.
        w->nextButton()->click();
        w->nextButton()->click();
        w->demoButton()->click();
        return d->result();
    };
    test::wait(showWizardDialog(&prompter, [&]() -> QCoro::Task<> {
        // The flag starts as true and is cleared only here, so a demo that never ran fails as
        // well. The prompter deletes the dialog before its task returns, so a guide still among
        // the top-level widgets would mean that the demo ran too early.
        guideOpenAtDemo = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<WizardDialog*>(top)) guideOpenAtDemo = true;
        ++demos;
        co_return;
    }));
    QCOMPARE(demos, 1);
    QVERIFY(!guideOpenAtDemo);
}

void TestAssist::openInBrowser() {
    QStringList opened;
    // Records the launch instead of performing it, so that the test opens no browser.
    desktop::setLauncherForTesting([&](const QString& how, const QString& what) { opened << how + ' ' + what; });
    // The space must arrive as %20 and the quotes as %22, while & stays, since it separates the
    // query's parts.
    desktop::openInBrowser("https://cadkovela.example.com/a b?q=\"x\"&y=1");
    // A file address, a script address and plain text must each be dropped without a launch, which
    // is why the list compared below has a single entry.
    desktop::openInBrowser("file:///etc/passwd");
    desktop::openInBrowser("javascript:alert(1)");
    desktop::openInBrowser("not a url at all");
    // Removed before the comparisons, because a failing one returns at once and would leave a
    // launcher that refers to the dead local list.
    desktop::setLauncherForTesting({});
    QCOMPARE(opened, QStringList{"browser https://cadkovela.example.com/a%20b?q=%22x%22&y=1"});
    // The Windows command line is fixed text: the address reaches cmd only through
    // delayed expansion of a variable, after cmd has parsed the line.
    QCOMPARE(desktop::windowsBrowserArguments(), QString("/d /v:on /c start \"\" \"!KOVELA_BROWSER_URL!\""));
}

void TestAssist::shortcutTexts() {
    // Two rounds of escaping meet here. Quoting for Exec puts a backslash before a quote, dollar
    // sign, backtick or backslash; the desktop entry's string rules then double each backslash. So
    // a dollar sign ends up behind two backslashes, a single backslash becomes four, and a percent
    // sign is doubled because it would otherwise start a field code.
    QCOMPARE(desktopExecArgument("/opt/my apps/cad\"kov$el`a\\%x"),
             QString("\"/opt/my apps/cad\\\\\"kov\\\\$el\\\\`a\\\\\\\\%%x\""));
    const QString entry = *desktopEntryText("/opt/kovela/cadkovela", "/opt/kovela");
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    for (const char* line : {"Type=Application", "Name=CADKovela", "Comment=CADKovela V1.2.0",
                             "Exec=\"/opt/kovela/cadkovela\"", "Path=/opt/kovela", "Icon=cadkovela"})
        QVERIFY2(entry.split('\n').contains(line), line);
    // A line break in the path would end the Exec line and start another entry, so no text is
    // produced at all.
    QVERIFY(!desktopEntryText("/opt/a\nb/cadkovela", "/opt"));
    // The system package's client is started through its command, which outlives
    // updates and names nothing once the package is gone; a user's copy by its own path.
    test::Sandbox box;
    const QString command = box.path("usr-bin-cadkovela");
    // An empty file is enough, since the rule depends on the command being there and not on its
    // content.
    QFile(command).open(QIODevice::WriteOnly);
    // The three cases in turn: a client in the system folder with its command present uses the
    // command; with the command missing it falls back to its own path; a client elsewhere keeps
    // its own path even though the command exists.
    QCOMPARE(launcherTarget("/usr/lib/cadkovela/cadkovela", command), command);
    QCOMPARE(launcherTarget("/usr/lib/cadkovela/cadkovela", box.path("missing")), QString("/usr/lib/cadkovela/cadkovela"));
    QCOMPARE(launcherTarget(box.path("app/cadkovela"), command), box.path("app/cadkovela"));
    // The script uses single-quoted PowerShell strings, in which backslashes are plain characters
    // and a quote is written twice, so O'Neil becomes O''Neil.
    QCOMPARE(windowsShortcutScript("C:\\Users\\O'Neil\\Desktop\\CADKovela.lnk", "C:\\K\\cadkovela.exe", "C:\\K",
                                   "CADKovela V1.2.0"),
             QString("$WshShell = New-Object -ComObject WScript.Shell\n"
                     "$Shortcut = $WshShell.CreateShortcut('C:\\Users\\O''Neil\\Desktop\\CADKovela.lnk')\n"
                     "$Shortcut.TargetPath = 'C:\\K\\cadkovela.exe'\n"
                     "$Shortcut.WorkingDirectory = 'C:\\K'\n"
                     "$Shortcut.Description = 'CADKovela V1.2.0'\n"
                     "$Shortcut.Save()\n"));
}

// Points XDG_DATA_DIRS at a folder of the test for as long as it lives, so a
// launcher the machine has installed system-wide stays out of the test.
struct SystemShareFolder {
    explicit SystemShareFolder(const QString& path) : old(qgetenv("XDG_DATA_DIRS")) {
        qputenv("XDG_DATA_DIRS", path.toUtf8());
    }
    ~SystemShareFolder() {
        // qgetenv gives a null array for a variable that was not set, so "unset" is restored as
        // unset rather than as an empty value.
        if (old.isNull()) qunsetenv("XDG_DATA_DIRS");
        else qputenv("XDG_DATA_DIRS", old);
    }
    QByteArray old;
};

// The first run creates the desktop launcher, the applications entry and the icons; the second
// must leave an existing launcher alone, whatever it contains.
void TestAssist::shortcutCreatedOnce() {
    test::Sandbox box;
    // Declared after the box because it uses a path inside it. The folder is never created, so no
    // system-wide launcher is found there.
    const SystemShareFolder system(box.path("system-share"));
    // The desktop folder has to exist beforehand; shortcutWithoutDesktop covers the case where it
    // does not.
    QDir().mkpath(box.path("Desktop"));
    ShortcutChecker& checker = ShortcutChecker::instance();
    checker.setTargetForTesting(box.write("bin/cadkovela", "#!/bin/sh\n"));
    QVERIFY(test::wait(checker.ensureDesktopShortcut()));
    const QString launcher = box.path("Desktop/CADKovela.desktop");
    QFile file(launcher);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains("Exec=\"" + box.path("bin/cadkovela") + "\"\n"));
    QVERIFY(QFileInfo(launcher).isExecutable());
    QVERIFY(QFileInfo::exists(applicationsEntryPath()));
    // In Qt's test mode, which Sandbox turns on, this folder lies under HOME and so inside the
    // sandbox.
    const QString icons = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/icons/hicolor/";
    QVERIFY(QFileInfo::exists(icons + "scalable/apps/cadkovela.svg"));
    // An image that is missing or cannot be read has size 0 by 0, so comparing the size also
    // proves that the file is there and valid.
    QCOMPARE(QImage(icons + "48x48/apps/cadkovela.png").size(), QSize(48, 48));
    QCOMPARE(QImage(icons + "256x256/apps/cadkovela.png").size(), QSize(256, 256));

    // A second start, and a shortcut the user changed, are left alone.
    box.write("Desktop/CADKovela.desktop", "[Desktop Entry]\nName=mine\n");
    // The answer is true only when a shortcut was created just now, which is what the notice after
    // start depends on.
    QVERIFY(!test::wait(checker.ensureDesktopShortcut()));
    QFile again(launcher);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("[Desktop Entry]\nName=mine\n"));
    checker.setTargetForTesting({});
}

void TestAssist::shortcutBesideSystemLauncher() {
    // Installed from the system package: the desktop gets its launcher, but no user copy of the
    // applications entry hides the package's own (and its file associations).
    test::Sandbox box;
    // Two folders joined by a colon, with the launcher in the second, so the search has to go
    // through the whole list and not stop at the first.
    const SystemShareFolder system(box.path("usr-local-share") + ":" + box.path("usr-share"));
    box.write("usr-share/applications/cadkovela.desktop", "[Desktop Entry]\nName=CADKovela\n");
    QDir().mkpath(box.path("Desktop"));
    ShortcutChecker& checker = ShortcutChecker::instance();
    checker.setTargetForTesting(box.write("lib/cadkovela/cadkovela", "#!/bin/sh\n"));
    // Confirms the starting point. Without it, a launcher that was not recognised would show up
    // only later as an unexpected user entry.
    QVERIFY(systemLauncherInstalled());
    // The answer is still true: the desktop launcher counts, although the applications entry is
    // skipped.
    QVERIFY(test::wait(checker.ensureDesktopShortcut()));
    QVERIFY(QFileInfo::exists(box.path("Desktop/CADKovela.desktop")));
    QVERIFY(!QFileInfo::exists(applicationsEntryPath()));
    checker.setTargetForTesting({});
}

void TestAssist::shortcutWithoutDesktop() {
    test::Sandbox box;  // no Desktop folder
    ShortcutChecker::instance().setTargetForTesting(box.write("bin/cadkovela"));
    // With no desktop folder the answer is false, so no notice would follow.
    QVERIFY(!test::wait(ShortcutChecker::instance().ensureDesktopShortcut()));
    QVERIFY(!QFileInfo::exists(box.path("Desktop/CADKovela.desktop")));
    ShortcutChecker::instance().setTargetForTesting({});
}

void TestAssist::shortcutNotice_data() {
    QTest::addColumn<int>("pending");  // -1: empty slot, else the check's answer
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("noticed");
    // Of the four rows only this one may show the notice: the shortcut was created, the slot was
    // filled and the window is visible. Each of the others takes away one of these conditions.
    QTest::newRow("created") << 1 << true << true;
    QTest::newRow("not created") << 0 << true << false;
    QTest::newRow("empty slot") << -1 << true << false;
    QTest::newRow("window hidden") << 1 << false << false;
}

void TestAssist::shortcutNotice() {
    QFETCH(int, pending);
    QFETCH(bool, shown);
    QFETCH(bool, noticed);
    Fixture f;
    std::shared_ptr<PendingShortcut> slot;
    if (pending >= 0) {
        slot = std::make_shared<PendingShortcut>();
        // Has to be in the slot before the window asks, because the notice takes its pending check
        // from there.
        shortcut_slot::put(slot);
    }
    if (shown) f.window->show();
    auto running = f.assist()->_notifyShortcutCreated();
    // Finishing after the call has started shows that the notice waits for the check's answer
    // instead of reading it too early.
    if (slot) slot->finish(pending == 1);  // the check ends after the window asked
    test::wait(std::move(running));
    const QStringList expected = noticed ? QStringList{"桌面快捷方式已创建|已在桌面创建「CADKovela」快捷方式，下次运行该快捷方式即可启动程序。"}
                                         : QStringList{};
    // The prompter records a notice as "title|text", so one comparison covers both the wording and
    // the cases in which nothing may be shown.
    QCOMPARE(f.prompter->asked, expected);
    // Read once: the slot is empty now.
    QVERIFY(!shortcut_slot::take());
}

void TestAssist::noticeOpensWideEnoughForItsTitle() {
    // Seen on the desktop: the short notice opened about 200 px wide and its title was cut.
    QWidget parent;
    parent.show();
    QDialog* notice = buildNoticeDialog(QStringLiteral("桌面快捷方式已创建"), QStringLiteral("已创建。"), &parent);
    // Opens the notice and returns a task that is still running, so the dialog can be measured
    // while it is on screen.
    auto waiting = openAndWait(notice);
    // The width counts only once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    // Measures with the font for sub-window title bars, since the title is not drawn in the
    // dialog's own font. The notice must leave 150 pixels beyond the text.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    QVERIFY(notice->width() >= metrics.horizontalAdvance(notice->windowTitle()) + 150);
    notice->accept();
    test::wait(std::move(waiting));
    // The dialog is deleted only after the waiting task has ended, as that task works with it
    // until then, and before `parent` leaves scope and would delete its child itself.
    delete notice;
}

// Creates the QApplication that the widgets need and runs the slots. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestAssist)
#include "tst_assist.moc"
