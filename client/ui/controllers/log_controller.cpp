#include "log_controller.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include "models/json_read.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/prompter.h"

namespace kovela {

LogController::LogController(MainWindow* window) : QObject(window), m_window(window) {}

void LogController::_appendLocal(const QString& level, const QString& message) {
    const LogItem item = LogItem::local(level, message);
    m_window->state()->appendLog(item);
    _writeLogToFile(item);
    MainState* state = m_window->state();
    if (level == QLatin1String("error") && ConfigManager::instance().config.autoExpandLogOnError && !state->logExpanded) {
        // The strip opens on this line: show it, not whatever the list held in view before.
        state->setLogExpanded(true);
        state->revealLog(int(state->logs.size()) - 1);
    }
}

void LogController::_writeLogToFile(const LogItem& item) {
    const QString dir = desktop::logDir();
    if (!QDir().mkpath(dir)) return;
    QFile file(QDir(dir).filePath(item.dailyFileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write((item.line() + '\n').toUtf8());
}

QString LogController::suggestedLogName(const QDateTime& now) {
    return QString::fromUtf8("kovela_log_") + now.toString(QString::fromUtf8("yyyyMMdd_HHmmss")) + QString::fromUtf8(".txt");
}

QCoro::Task<> LogController::_saveLogsAs() {
    QPointer<LogController> self(this);
    if (m_window->state()->logs.isEmpty()) co_return;
    QStringList extensions;
    extensions << QString::fromUtf8("txt") << QString::fromUtf8("log");
    const auto path = co_await m_window->prompter()->saveFile(QString::fromUtf8("日志另存为"),
                                                              suggestedLogName(QDateTime::currentDateTime()), extensions);
    if (!self || !path || path->isEmpty()) co_return;
    QByteArray text;
    for (const LogItem& item : m_window->state()->logs) text += (item.line() + '\n').toUtf8();
    QSaveFile file(*path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) error = file.errorString();
    else if (file.write(text) != text.size()) error = file.errorString();
    else if (!file.commit()) error = file.errorString();
    if (error.isEmpty()) m_window->_snack(QString::fromUtf8("日志已保存：") + *path);
    else m_window->_snack(QString::fromUtf8("保存失败：") + error);
}

QCoro::Task<> LogController::_exportDiagnostic() {
    QPointer<LogController> self(this);
    if (!co_await m_window->_ensureBackend() || !self) co_return;
    try {
        const QJsonObject reply = co_await m_window->communicator()->exportDiagnostic(desktop::logDir());
        if (!self) co_return;
        if (reply.value(QString::fromUtf8("success")) == QJsonValue(true)) {
            const QString path = json::text(reply, QString::fromUtf8("path"));
            m_window->_snack(QString::fromUtf8("诊断包已导出：") + path);
            _appendLocal(QString::fromUtf8("info"), QString::fromUtf8("导出诊断包: ") + path);
            desktop::revealFile(path);
        } else {
            m_window->_snack(QString::fromUtf8("导出诊断包失败：") + json::text(reply, QString::fromUtf8("error")));
        }
    } catch (const std::exception& e) {
        if (self) m_window->_snack(QString::fromUtf8("导出诊断包失败：") + errorText(e));
    }
}

}  // namespace kovela
