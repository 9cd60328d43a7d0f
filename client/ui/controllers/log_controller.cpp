/*
 * Records local log lines in the run state and in a daily file, and exports them on request. A
 * line goes to the state first and then to disk, and an error line may also open the log strip.
 * Saving a copy uses the lines held in the state, while the diagnostic bundle is made by the
 * engine from the log directory.
 */
#include "log_controller.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

LogController::LogController(const ControllerContext& context) : ControllerBase(context) {}

void LogController::_appendLocal(const QString& level, const QString& message) {
    const LogItem item = LogItem::local(level, message);
    m_state->appendLog(item);
    _writeLogToFile(item);
    MainState* state = m_state;
    if (level == QLatin1String("error") && ConfigManager::instance().config.autoExpandLogOnError && !state->logExpanded) {
        // The strip opens on this line: show it, not whatever the list held in view before.
        state->setLogExpanded(true);
        // The index is taken after the append, so it points at the new line: with 5 lines held, it
        // is 4.
        state->revealLog(int(state->logs.size()) - 1);
    }
}

void LogController::_writeLogToFile(const LogItem& item) {
    const QString dir = desktop::logDir();
    // mkpath also succeeds when the directory already exists, so this stops only if it cannot be
    // created.
    if (!QDir().mkpath(dir)) return;
    QFile file(QDir(dir).filePath(item.dailyFileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write((item.line() + '\n').toUtf8());
}

// Takes the time as an argument, so the result depends on nothing else; 14:07:09 makes the name
// end in "_140709.txt".
QString LogController::suggestedLogName(const QDateTime& now) {
    return QString::fromUtf8("kovela_log_") + now.toString(QString::fromUtf8("yyyyMMdd_HHmmss")) + QString::fromUtf8(".txt");
}

QCoro::Task<> LogController::_saveLogsAs() {
    QPointer<LogController> self(this);
    if (m_state->logs.isEmpty()) co_return;
    QStringList extensions;
    extensions << QString::fromUtf8("txt") << QString::fromUtf8("log");
    const auto path = co_await m_prompter->saveFile(QString::fromUtf8("日志另存为"),
                                                              suggestedLogName(QDateTime::currentDateTime()), extensions);
    if (!self || !path || path->isEmpty()) co_return;
    QByteArray text;
    // Built after the dialog closes, so lines logged while it was open are included.
    for (const LogItem& item : m_state->logs) text += (item.line() + '\n').toUtf8();
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile file(*path);
    QString error;
    // Each step runs only if the one before it succeeded, and the first failure supplies the
    // message. A short write counts as a failure and skips the commit.
    if (!file.open(QIODevice::WriteOnly)) error = file.errorString();
    else if (file.write(text) != text.size()) error = file.errorString();
    else if (!file.commit()) error = file.errorString();
    if (error.isEmpty()) snack(QString::fromUtf8("日志已保存：") + *path);
    else snack(QString::fromUtf8("保存失败：") + error);
}

QCoro::Task<> LogController::_exportDiagnostic() {
    QPointer<LogController> self(this);
    if (!co_await ensureEngine() || !self) co_return;
    try {
        const OpResult reply = co_await m_link->exportDiagnostic(desktop::logDir());
        // Tested before the reply is used, because the success branch calls members that touch the
        // state.
        if (!self) co_return;
        if (reply.success) {
            const QString path = reply.path.value_or(QString());
            snack(QString::fromUtf8("诊断包已导出：") + path);
            _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("导出诊断包: ") + path);
            desktop::revealFile(path);
        } else {
            snack(QString::fromUtf8("导出诊断包失败：") + reply.error.value_or(QString()));
        }
    } catch (const std::exception& e) {
        if (self) snack(QString::fromUtf8("导出诊断包失败：") + errorText(e));
    }
}

}  // namespace kovela
