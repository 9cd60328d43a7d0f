#include "results_controller.h"

#include <QFileInfo>
#include <QPointer>

#include "models/file_entry.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"

namespace kovela {

ResultsController::ResultsController(const ControllerContext& context) : ControllerBase(context) {}

QCoro::Task<> ResultsController::_loadRecords() {
    const QString taskId = m_state->resultTaskId;
    if (taskId.isEmpty()) co_return;
    QPointer<ResultsController> self(this);
    QList<ParsingRecord> records;
    try {
        records = co_await m_link->getRecords(taskId);
    } catch (const std::exception& e) {
        if (!self) co_return;
        log(QString::fromUtf8("error"), QString::fromUtf8("结果获取失败：") + errorText(e));
        co_return;
    }
    if (!self) co_return;
    const QHash<QString, QString> statuses = finishedFileStatuses(records);
    const QHash<QString, QString> moves = movedFiles(records);
    MainState* state = m_state;
    state->setRecords(std::move(records));
    state->markFilesFinished(statuses);
    // Renamed or moved by the after-task actions: the list and its stored form follow.
    if (state->followMovedFiles(moves) && onFilesMoved) onFilesMoved();
}

void ResultsController::_openRecordFile(const QString& path) {
    if (path.isEmpty()) return;
    // A double click that opens nothing says why, in the log and the message bar.
    QString why;
    if (!QFileInfo::exists(path)) why = QStringLiteral("文件已不在原处（可能已被移动或删除）：") + path;
    else if (!desktop::openPath(path)) why = desktop::openFailureReason(path);
    if (why.isEmpty()) return;
    log(QStringLiteral("debug"), QStringLiteral("打开源文件失败：") + why);
    snack(QStringLiteral("打开源文件失败：") + why);
}

}  // namespace kovela
