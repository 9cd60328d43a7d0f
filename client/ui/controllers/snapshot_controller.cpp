/*
 * Lists the unfinished tasks the engine can continue and resumes or discards the one the user
 * picks. The engine is started first, since the list comes from it. A resumed task gets a
 * provisional entry in the shared task table and is then handed to the task controller, which
 * polls it like a new one.
 */
#include "snapshot_controller.h"

#include <QPair>
#include <QPointer>
#include <memory>

#include "ui/dialogs/snapshot_dialog.h"
#include "ui/main_state.h"
#include "services/prompter.h"
#include "services/errors.h"
#include "services/process_communicator.h"
#include "ui/controllers/task_controller.h"

namespace kovela {

SnapshotController::SnapshotController(const ControllerContext& context, TaskController* tasks)
    : ControllerBase(context), m_tasks(tasks) {}

QCoro::Task<> SnapshotController::_showSnapshots() {
    QPointer<SnapshotController> self(this);
    ProcessCommunicator* link = m_link;
    QString startFailure;
    try {
        co_await link->startBackend();
    } catch (const std::exception& e) {
        // co_await is not allowed inside a catch block, so the text is carried out and reported
        // below.
        startFailure = errorText(e);
    }
    if (!self) co_return;
    if (!startFailure.isEmpty()) {
        log(QStringLiteral("error"), QStringLiteral("计算引擎启动失败：") + startFailure);
        co_await m_prompter->message(QStringLiteral("计算引擎启动失败"), startFailure, QStringLiteral("知道了"));
        co_return;
    }

    QList<SnapshotInfo> snapshots;
    QString listFailure;
    try {
        snapshots = co_await link->getSnapshots();
    } catch (const std::exception& e) {
        listFailure = errorText(e);
    }
    if (!self) co_return;
    if (!listFailure.isEmpty()) {
        snack(QStringLiteral("快照获取失败：") + listFailure);
        co_return;
    }
    if (snapshots.isEmpty()) {
        co_await m_prompter->message(QStringLiteral("断点续跑"), QStringLiteral("没有可恢复的未完成任务。"),
                                     QStringLiteral("知道了"));
        co_return;
    }

    // The discard callback captures the communicator instead of this, so it does not need the
    // controller to be alive.
    auto* dialog = new SnapshotDialog(
        snapshots, [link](QString taskId) -> QCoro::Task<> { co_await link->discardSnapshot(std::move(taskId)); },
        m_parent);
    // Shared with the signal handler, which fills it before the dialog's result is examined. It is
    // read only for the Resume outcome.
    auto chosen = std::make_shared<QPair<QString, QString>>();
    connect(dialog, &SnapshotDialog::resumeChosen, this,
            [chosen](const QString& id, const QString& failedFile) { *chosen = {id, failedFile}; });
    const int outcome = co_await m_prompter->run(dialog);
    if (!self) co_return;
    if (outcome == SnapshotDialog::Discarded) {
        snack(QStringLiteral("快照已丢弃"));
    } else if (outcome == SnapshotDialog::Resume) {
        co_await _resumeTask(chosen->first, chosen->second);
    }
}

QCoro::Task<> SnapshotController::_resumeTask(QString taskId, QString failedFile) {
    QPointer<SnapshotController> self(this);
    MainState* state = m_state;
    ActiveTask task;
    task.taskId = taskId;
    task.taskName = taskId;
    // Entered before the request, so running() is already true while the engine prepares the task.
    // On success follow() replaces this entry; on failure it is removed.
    state->activeTasks.insert(taskId, task);
    state->tasksChanged();
    state->setStatus(QStringLiteral("断点续跑中..."));

    QString failure;
    try {
        co_await m_link->resumeSnapshot(taskId, failedFile);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (failure.isEmpty()) {
        log(QStringLiteral("info"), QStringLiteral("任务 ") + taskId + QStringLiteral(" 已从断点恢复"));
        m_tasks->follow(taskId, taskId);
        co_return;
    }
    // The entry has to go before _abortTask, which sets the status back to idle only when no task
    // is left.
    state->activeTasks.remove(taskId);
    state->tasksChanged();
    co_await m_tasks->_abortTask(QStringLiteral("断点续跑失败：") + failure);
}

}  // namespace kovela
