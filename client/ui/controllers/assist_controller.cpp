/*
 * Runs the AI, folder-entry, shortcut-notice and help actions as coroutines that suspend while a
 * dialog is open or the engine is working. Validation and template generation wait for the saved
 * settings, stop if there is no API key, start the engine, and then pass its reply to a dialog or
 * to the template manager. Where members are needed after a suspension, a QPointer taken
 * beforehand is tested first, since the controller is destroyed together with its parent widget.
 * Exceptions from engine calls are turned into message-bar text.
 */
#include "assist_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include "ui/dialogs/ai_dialogs.h"
#include "ui/dialogs/ai_settings_dialog.h"
#include "ui/dialogs/help_dialogs.h"
#include "ui/dialogs/wizard_dialog.h"
#include "services/config_manager.h"
#include "services/errors.h"
#include "services/process_communicator.h"
#include "services/shortcut_checker.h"
#include "template_controller.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {

const QString kIdle = QStringLiteral("空闲");
const QString kNoKey = QStringLiteral("请先在 AI 设置中配置 API Key");

// The saved settings, once the credential store has answered for the key.
QCoro::Task<AiSettings> savedAiSettings() {
    ConfigManager& manager = ConfigManager::instance();
    co_await manager.apiKeyReady();
    // Read only after the wait, because the key may not be in the config before it. The caller
    // gets its own AiSettings value and keeps using it across later awaits.
    const AppConfig& c = manager.config;
    co_return AiSettings{c.aiApiKey, c.aiBaseUrl, c.aiModel};
}

}  // namespace

AssistController::AssistController(const ControllerContext& context, TemplateController* templates,
                                   std::function<QCoro::Task<>()> runSampleDemo)
    : ControllerBase(context), m_templates(templates), m_runSampleDemo(std::move(runSampleDemo)) {}

// ---- AI

QCoro::Task<> AssistController::_openAiSettings() {
    QPointer<AssistController> self(this);
    // The test callback captures this pointer rather than the controller, so a test started in the
    // dialog does not depend on the controller's lifetime.
    ProcessCommunicator* link = m_link;
    AiSettingsOps ops;
    // The engine makes the call; it is started first when it is not running.
    ops.test = [link](AiSettings settings) -> QCoro::Task<AiTestReply> {
        co_await link->startBackend();
        co_return co_await link->aiTest(std::move(settings));
    };
    try {
        const bool saved = co_await showAiSettingsDialog(m_prompter, std::move(ops));
        // The order of the tests matters: m_messages is a member, so it may be read only once self
        // is known to be alive. The callback is optional and may be empty.
        if (saved && self && m_messages.confirmSaved) m_messages.confirmSaved();
    } catch (const std::exception& e) {
        if (!self) co_return;
        const QString text = QStringLiteral("设置保存失败：") + errorText(e);
        log(QStringLiteral("error"), text);
        snack(text);
    }
}

// Checks the records of the last result with the AI. Failures are collected in `problem` instead
// of returning from the try block, so success and failure share the code that resets the
// validating flag and the status.
QCoro::Task<> AssistController::_aiValidate() {
    QPointer<AssistController> self(this);
    MainState* state = m_state;
    if (state->resultTaskId.isEmpty() || state->records.isEmpty()) {
        snack(QStringLiteral("暂无解析结果可校验"));
        co_return;
    }
    const AiSettings settings = co_await savedAiSettings();
    if (!self) co_return;
    if (settings.apiKey.isEmpty()) {
        snack(kNoKey);
        co_return;
    }
    state->setValidating(true);
    state->setStatus(QStringLiteral("AI 校验中..."));
    // Copied before the engine is awaited, so the request names the task that was current when the
    // check began.
    const QString taskId = state->resultTaskId;
    QString problem;
    // Stays unset on failure. A check that finds nothing leaves an empty but present list, so it
    // is still logged with a count of 0 and gets its dialog.
    std::optional<QList<AiIssue>> issues;
    QString partial;  // records the check did not reach
    try {
        co_await m_link->startBackend();
        const AiValidateReply reply = co_await m_link->aiValidate(taskId, settings);
        if (reply.success) {
            issues = reply.issues;
            partial = reply.warning;
        }
        else problem = QStringLiteral("AI 校验失败：") + reply.error.value_or(QStringLiteral("未知错误"));
    } catch (const std::exception& e) {
        problem = QStringLiteral("AI 校验失败：") + errorText(e);
    }
    if (!self) co_return;
    state->setValidating(false);
    state->setStatus(kIdle);
    if (!issues) {
        snack(problem);
        co_return;
    }
    log(QStringLiteral("info"),
        QStringLiteral("AI 校验完成，发现 ") + QString::number(issues->size()) + QStringLiteral(" 处疑似问题"));
    // The engine's own words, at its level: the count above covers only what was checked.
    if (!partial.isEmpty()) log(QStringLiteral("warning"), partial);
    co_await m_prompter->run(buildAiIssuesDialog(*issues, partial, m_parent));
}

// Turns pasted title-block text into a template that the user can edit in the template manager.
// The key is checked before the paste dialog opens, so nobody types text that could not be sent.
QCoro::Task<> AssistController::_aiGenerateTemplate() {
    QPointer<AssistController> self(this);
    MainState* state = m_state;
    const AiSettings settings = co_await savedAiSettings();
    if (!self) co_return;
    if (settings.apiKey.isEmpty()) {
        snack(kNoKey);
        co_return;
    }
    auto* dialog = new AiTemplatePasteDialog(m_parent);
    QString pasted;
    // The text has to be fetched on acceptance, because the dialog no longer exists when run()
    // returns. Capturing `pasted` by reference works because it lives in the coroutine frame,
    // which outlasts the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &pasted] { pasted = dialog->text(); });
    const int answer = co_await m_prompter->run(dialog);  // deletes the dialog
    if (!self || answer != QDialog::Accepted) co_return;
    const QStringList lines = titleBlockLines(pasted);
    if (lines.isEmpty()) {
        snack(QStringLiteral("请输入标题栏文字"));
        co_return;
    }
    state->setStatus(QStringLiteral("AI 生成模板中..."));
    QString problem;
    std::optional<TemplateConfig> generated;
    try {
        co_await m_link->startBackend();
        const AiTemplateReply reply = co_await m_link->aiGenerateTemplate(lines, settings);
        // Success without a template counts as a failure; if the reply has no error text either,
        // the user sees "未知错误".
        if (reply.success && reply.templateConfig) generated = reply.templateConfig;
        else problem = QStringLiteral("生成失败：") + reply.error.value_or(QStringLiteral("未知错误"));
    } catch (const std::exception& e) {
        problem = QStringLiteral("生成失败：") + errorText(e);
    }
    if (!self) co_return;
    if (generated) {
        // Keeps the last five digits of the millisecond clock as a short suggested name:
        // 1700000012345 gives "ai_12345". Leading zeros are dropped, so a remainder of 42 gives
        // "ai_42".
        const QString name = QStringLiteral("ai_") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
        co_await m_templates->openManager(QStringLiteral("AI 生成的标题栏模板（可修改后保存）"), QStringLiteral("title_bar"),
                                          generated, name);
        if (!self) co_return;
    } else {
        snack(problem);
    }
    // Reached after both outcomes; on success the status returns to idle only when the wait for
    // the template manager is over.
    state->setStatus(kIdle);
}

// ---- the file manager's folder entry and the desktop shortcut

QCoro::Task<> AssistController::_ctxMenuInstall() { return folderEntry(true); }

QCoro::Task<> AssistController::_ctxMenuUninstall() { return folderEntry(false); }

// Shared body of install and uninstall. Each path through the try block leaves one message in
// `text`, shown at the end if the controller still exists. An engine that does not start is
// reported by ensureEngine, so nothing is added here.
QCoro::Task<> AssistController::folderEntry(bool install) {
    QPointer<AssistController> self(this);
    if (!co_await ensureEngine() || !self) co_return;
    const QString failed = install ? QStringLiteral("注册失败：") : QStringLiteral("移除失败：");
    QString text;
    try {
        // The running program is the default, written with the platform's own separators
        // (backslashes on Windows). A path set through the testing seam is passed on unchanged.
        const QString exe = m_clientExe.isEmpty() ? QDir::toNativeSeparators(QCoreApplication::applicationFilePath())
                                                  : m_clientExe;
        // Two statements: GCC 12 miscompiles co_await inside a conditional expression.
        OpResult reply;
        if (install) reply = co_await m_link->contextMenuInstall(exe);
        else reply = co_await m_link->contextMenuUninstall();
        if (reply.success)
            text = install ? QStringLiteral("右键菜单已注册（资源管理器文件夹右键可见）") : QStringLiteral("右键菜单已移除");
        else
            text = failed + reply.error.value_or(QString());
    } catch (const std::exception& e) {
        text = failed + errorText(e);
    }
    if (self) snack(text);
}

QCoro::Task<> AssistController::_notifyShortcutCreated() {
    QPointer<AssistController> self(this);
    const std::shared_ptr<PendingShortcut> pending = shortcut_slot::take();
    if (!pending) co_return;
    const bool created = co_await pending->result();
    // self comes first because m_parent is a member. The notice is also dropped when the window is
    // gone or hidden, so it never appears without a visible window behind it.
    if (!created || !self || !m_parent || !m_parent->isVisible()) co_return;
    co_await m_prompter->run(buildNoticeDialog(QStringLiteral("桌面快捷方式已创建"),
                                               QStringLiteral("已在桌面创建「CADKovela」快捷方式，下次运行该快捷方式即可启动程序。"),
                                               m_parent));
}

// ---- help

QCoro::Task<> AssistController::_showHelp() { co_await m_prompter->run(buildUsageGuide(m_parent)); }

QCoro::Task<> AssistController::_showAbout() { co_await m_prompter->run(buildAboutBox(m_parent)); }

QCoro::Task<> AssistController::_showWizard() { co_await showWizardDialog(m_prompter, m_runSampleDemo); }

}  // namespace kovela
