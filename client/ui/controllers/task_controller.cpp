/*
 * Runs parsing tasks from the start button to the completion dialog. A start collects files,
 * passes the checks and the output path choice, submits the task and hands it to follow(), which
 * gives it a timer of its own. Each poll updates the task's entry in the shared activeTasks table,
 * and a final status leads on to fetching the result. When the engine process ends, all tasks are
 * dropped together and can be resumed from snapshots. Entries may vanish during any co_await, so
 * iterators are looked up again afterwards and a QPointer guards the controller itself.
 */
#include "task_controller.h"

#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "models/drawing_task.h"
#include "models/file_entry.h"
#include "services/config_manager.h"
#include "services/win_save_dialog.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/results_controller.h"
#include "ui/controllers/template_selection_controller.h"
#include "ui/dialogs/completion_dialog.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {

// The lower-cased text after the last dot, so "Plan.v2.PDF" gives "pdf"; a path without a dot
// gives an empty string.
QString ext(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}
}  // namespace

TaskController::TaskController(const ControllerContext& context, TemplateSelectionController* templates,
                               ResultsController* results, FilesController* files)
    : ControllerBase(context), m_templates(templates), m_results(results), m_files(files) {}

// An entry stays in the table until its result has been fetched and shown, so a task whose
// completion dialog is open still counts as running.
bool TaskController::running() const { return !m_state->activeTasks.isEmpty(); }

// One paused task is enough, which is why _togglePause then resumes all of them rather than
// pausing the rest.
bool TaskController::anyPaused() const {
    for (const ActiveTask& t : m_state->activeTasks)
        if (t.paused) return true;
    return false;
}

QString TaskController::suggestedOutputName(const QDateTime& now) {
    return QStringLiteral("解析结果_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx");
}

// Reports a failed start or resume; it does not stop any task. The message is taken by value
// because the coroutine waits on the dialog.
QCoro::Task<> TaskController::_abortTask(QString message) {
    log(QString::fromUtf8("error"), message);
    // A start that ended here leaves no "正在检查环境..." behind while nothing runs.
    if (!running()) m_state->setStatus(QString::fromUtf8("空闲"));
    co_await m_prompter->message(QString::fromUtf8("执行出错"), message, QString::fromUtf8("知道了"));
}

// A cancelled dialog becomes an empty string, which _startParsing treats as the end of the start.
QCoro::Task<QString> TaskController::_pickOutputPath() {
    QStringList extensions;
    extensions << QString::fromUtf8("xlsx");
    const auto path = co_await WinSaveDialog::instance().show(extensions, suggestedOutputName(QDateTime::currentDateTime()),
                                                              QString::fromUtf8("导出到 Excel"), m_prompter);
    co_return path.value_or(QString());
}

QCoro::Task<> TaskController::_startParsing() {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    // While any task is in the table, a new start is ignored without a message.
    if (running()) co_return;
    state->setStatus(QString::fromUtf8("正在检查环境..."));
    log(QString::fromUtf8("info"), QString::fromUtf8("准备开始解析..."));

    co_await shareTemplateFolder();
    if (!self) co_return;

    const QStringList files = filesToParse();
    if (files.isEmpty()) {
        co_await _abortTask(QString::fromUtf8("请先添加待解析的图纸文件"));
        co_return;
    }
    bool hasPdf = false;
    for (const QString& f : files) hasPdf = hasPdf || ext(f) == QLatin1String("pdf");

    // On false the user's refusal has already been reported, or the controller is gone, so there
    // is nothing left to do here. Without a PDF the memory check is left out altogether.
    if (hasPdf && !co_await passSwapCheck()) co_return;
    if (!self) co_return;

    // An empty PDF title-block selection means automatic recognition: the task
    // goes ahead and the log says so once.
    if (hasPdf && state->ocrTemplates.isEmpty())
        log(QString::fromUtf8("info"), QString::fromUtf8("未选择 PDF 标题栏模板：PDF 图纸将自动识别标题栏"));

    const QString output = co_await _pickOutputPath();
    if (!self) co_return;
    if (output.isEmpty()) {
        co_await _abortTask(QString::fromUtf8("未选择输出路径"));
        co_return;
    }
    co_await submitTask(taskFor(files, output));
}

// Points the engine at the shared template folder before the task is built. The engine has to be
// up for that, so it is started here already; submitTask starts it again on its own and reports a
// failure there, while one here is swallowed.
QCoro::Task<> TaskController::shareTemplateFolder() {
    QPointer<TaskController> self(this);
    const QString shareDir = ConfigManager::instance().config.shareDir;
    if (shareDir.isEmpty()) co_return;
    ProcessCommunicator* link = m_link;
    try {
        co_await link->startBackend();
        if (!self) co_return;
        co_await link->shareConfig(shareDir);
    } catch (const std::exception&) {
        // An unreachable shared folder does not hold the task up.
    }
}

// A selection narrows the run, and no selection means everything: with three files listed and one
// selected the result is that one, with none selected all three. It is empty only when the list
// itself is empty.
QStringList TaskController::filesToParse() const {
    QStringList files;
    for (const FileEntry& e : m_state->files)
        if (e.selected) files << e.path;
    if (files.isEmpty())
        for (const FileEntry& e : m_state->files) files << e.path;
    return files;
}

QCoro::Task<bool> TaskController::passSwapCheck() {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    if (state->swapWarned) co_return true;
    const auto health = co_await m_link->fetchHealth();
    if (!self) co_return false;
    // Only a reply that reports swap as switched off brings up the warning. If the engine gives no
    // health reply, the task goes ahead.
    if (!health || health->swapEnabled != false) co_return true;
    // Set before the answer is known, so the warning appears once for this state even if the user
    // cancels; the next start then passes without asking.
    state->swapWarned = true;
    const bool go = co_await m_prompter->confirm(QString::fromUtf8("系统内存预检提示"), desktop::swapWarningText(),
                                                 QString::fromUtf8("取消"), QString::fromUtf8("继续处理"));
    if (!self) co_return false;
    if (!go) co_await _abortTask(QString::fromUtf8("用户取消"));
    co_return go;
}

DrawingTask TaskController::taskFor(const QStringList& files, const QString& output) const {
    const MainState* state = m_state;
    const AppConfig& config = ConfigManager::instance().config;
    DrawingTask task;
    task.files = files;
    task.outputPath = output;
    // The number is only previewed here: with a counter at 4 the task is called 任务5. The counter
    // itself moves in submitTask once the engine has accepted the task, so a start that fails
    // earlier leaves the number free.
    task.taskName = QString::fromUtf8("任务") + QString::number(config.taskSeq + 1);
    task.enableBom = state->enableBom;
    task.titleBarTemplate = state->titleTemplates;
    task.dxfBomTemplate = state->dxfBomTemplates;
    task.pdfBomTemplate = state->pdfBomTemplates;
    task.ocrTemplate = state->ocrTemplates;
    task.extra = DrawingTask::extraFrom(config);
    return task;
}

// Starts the engine, sends the task and begins to follow it. Errors are collected in a string
// because co_await is not allowed in a catch block, and are reported through _abortTask
// afterwards.
QCoro::Task<> TaskController::submitTask(DrawingTask task) {
    QPointer<TaskController> self(this);
    ProcessCommunicator* link = m_link;
    // The id is made on this side, so the same value serves the request, the log line and the
    // polling.
    const QString taskId = randTaskId();
    // With other tasks under way the status line belongs to them and is left alone.
    if (!running()) {
        m_state->setStatus(QString::fromUtf8("正在启动计算引擎..."));
        log(QString::fromUtf8("info"), QString::fromUtf8("启动计算引擎..."));
    }
    QString failure;
    try {
        co_await link->startBackend();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8("计算引擎启动失败：") + errorText(e);
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        co_await _abortTask(failure);
        co_return;
    }
    try {
        co_await link->startDrawing(task.toRequest(taskId));
        if (!self) co_return;
        AppConfig& config = ConfigManager::instance().config;
        // Counted only after startDrawing has returned without an exception, then written out so
        // that numbering goes on after a restart.
        config.taskSeq += 1;
        co_await ConfigManager::instance().save();
        if (!self) co_return;
        log(QString::fromUtf8("info"), QString::fromUtf8("任务 ") + task.taskName
                                   + QString::fromUtf8(" 已提交（ID ") + taskId + QString::fromUtf8("），共 ")
                                   + QString::number(task.files.size()) + QString::fromUtf8(" 个文件"));
        follow(taskId, task.taskName);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8("任务提交失败：") + errorText(e);
    }
    if (self && !failure.isEmpty()) co_await _abortTask(failure);
}

// Puts a task under observation. It may be called for an id that is already in the table, as
// happens on resuming: an old timer is dropped and the entry starts afresh with default progress
// and log count.
void TaskController::follow(const QString& taskId, const QString& taskName) {
    MainState* state = m_state;
    if (QTimer* old = m_pollTimers.take(taskId)) old->deleteLater();
    ActiveTask task;
    task.taskId = taskId;
    task.taskName = taskName;
    state->activeTasks.insert(taskId, task);
    auto* timer = new QTimer(this);
    m_pollTimers.insert(taskId, timer);
    // The returned task object is not kept. A QCoro task starts running at once and carries on
    // without it, so the poll catches its own exceptions.
    connect(timer, &QTimer::timeout, this, [this, taskId] { _onPollTask(taskId); });
    timer->start(pollIntervalMs);
    state->tasksChanged();
    _refreshAggregate();
}

QCoro::Task<> TaskController::_onPollTask(QString taskId) {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    auto it = state->activeTasks.find(taskId);
    // The timer may have one last timeout queued after the task was removed, or while its result
    // is being fetched; both end here.
    if (it == state->activeTasks.end() || it->finishing) co_return;
    // One poll per task at a time. If the engine answers more slowly than the timer ticks, the
    // extra ticks are skipped, so requests do not pile up and no two polls ask for the same log
    // lines.
    if (m_pollsInFlight.contains(taskId)) co_return;
    m_pollsInFlight.insert(taskId);
    try {
        const TaskProgress progress = co_await m_link->getProgress(taskId);
        if (!self) co_return;
        const QString& message = progress.message;
        const QString& status = progress.status;
        auto task = state->activeTasks.find(taskId);
        // Thrown rather than returned, because the id must still be taken out of m_pollsInFlight
        // below. A plain return would leave it there and block later polls of the same id.
        if (task == state->activeTasks.end()) throw KovelaError(QString::fromUtf8("任务已结束"));
        if (progress.percent) task->percent = *progress.percent;
        // The number of lines already received goes along with the request. With 40 lines known
        // and 3 arriving, the count becomes 43 for the next poll.
        const QList<LogItem> lines = co_await m_link->getLogs(taskId, task->logCount);
        if (!self) co_return;
        task = state->activeTasks.find(taskId);
        if (task == state->activeTasks.end()) throw KovelaError(QString::fromUtf8("任务已结束"));
        task->logCount += int(lines.size());
        if (!lines.isEmpty()) state->appendLogs(lines);
        task->paused = status == QLatin1String("paused");
        task->lastStatus = status;
        _refreshAggregate(message);
        state->tasksChanged();
        // Every status other than these two counts as final, failures and stops included. The poll
        // stays marked as in flight until the task has been wound up.
        if (status != QLatin1String("running") && status != QLatin1String("paused")) co_await _finishTask(taskId);
    } catch (const std::exception& e) {
        // Polls of an engine that is gone can never answer again: the task ends here.
        if (self && !m_link->engineExited()) log(QString::fromUtf8("debug"), QString::fromUtf8("轮询异常：") + errorText(e));
    }
    if (!self) co_return;
    m_pollsInFlight.remove(taskId);
    // Polls of several tasks can notice the exit one after another. The first one empties the
    // table, so the others no longer find their task and the user is asked only once.
    if (m_link->engineExited() && state->activeTasks.contains(taskId)) co_await _endInterruptedTasks();
}

// Ends all followed tasks after the engine process has gone and offers to resume them. Timers,
// poll marks and table entries are cleared before the question appears, so nothing polls behind
// the open dialog.
QCoro::Task<> TaskController::_endInterruptedTasks() {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    if (state->activeTasks.isEmpty()) co_return;
    // Every followed task ran in the engine that ended; the engine kept a
    // snapshot of each, from which it can go on.
    QStringList names, ids;
    for (const ActiveTask& t : std::as_const(state->activeTasks)) {
        ids << t.taskId;
        names << t.taskName;
    }
    // keys() returns a separate list, so stopPolling can remove entries from the map during the
    // loop.
    for (const QString& id : m_pollTimers.keys()) stopPolling(id);
    m_pollsInFlight.clear();
    state->activeTasks.clear();
    showRemainingTasks();
    log(QString::fromUtf8("error"), QString::fromUtf8("计算引擎进程已退出，任务 ") + names.join(QString::fromUtf8("、"))
                                        + QString::fromUtf8(" 已中断；可通过「断点续跑...」从中断处继续"));
    const bool resume = co_await m_prompter->confirm(
        QString::fromUtf8("任务已中断"),
        QString::fromUtf8("计算引擎进程意外退出，任务 ") + names.join(QString::fromUtf8("、"))
            + QString::fromUtf8(" 未完成。已完成部分已保存，可从中断处继续。"),
        QString::fromUtf8("稍后"), QString::fromUtf8("断点续跑"));
    if (!self || !resume) co_return;
    if (!co_await ensureEngine() || !self) co_return;  // a new engine process for the snapshots
    if (onResumeInterrupted)
        for (const QString& id : ids) {
            co_await onResumeInterrupted(id);
            if (!self) co_return;
        }
}

// Condenses all tasks into one progress value and one status line. The empty table is left to
// showRemainingTasks, and returning early for it also avoids a division by zero.
void TaskController::_refreshAggregate(const QString& singleMsg) {
    MainState* state = m_state;
    const auto& tasks = state->activeTasks;
    if (tasks.isEmpty()) return;
    const int n = int(tasks.size());
    double sum = 0;
    int paused = 0;
    for (const ActiveTask& t : tasks) {
        sum += t.percent;
        paused += t.paused ? 1 : 0;
    }
    // The plain average of the percentages, scaled to 0 to 1: tasks at 50 and 100 give 0.75. The
    // clamp keeps an out-of-range percentage from leaving that interval.
    const double progress = std::clamp(sum / n / 100.0, 0.0, 1.0);
    QString status = state->statusText;
    // For a single task the pause text wins over the engine's message, and without a message the
    // previous status stays. With several tasks, a pause is shown only when all are paused: of
    // three with one paused, the line still speaks of three in parallel.
    if (n == 1) {
        if (paused == 1) status = QStringLiteral("已暂停");
        else if (!singleMsg.isEmpty()) status = singleMsg;
    } else if (paused == n) {
        status = QStringLiteral("已暂停（%1 个任务）").arg(n);
    } else {
        status = QStringLiteral("解析中（%1 个任务并行）...").arg(n);
    }
    state->progress = progress;
    state->setStatus(status);
}

QCoro::Task<> TaskController::_finishTask(QString taskId) {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    auto it = state->activeTasks.find(taskId);
    if (it == state->activeTasks.end() || it->finishing) co_return;
    // Set before the first wait, so neither a further poll nor a second call can fetch the result
    // twice. The entry itself remains until the end of this method.
    it->finishing = true;
    stopPolling(taskId);
    // Name and stop flag are read now because the iterator must not be used after a co_await, when
    // the table may have changed.
    const QString name = it->taskName;
    const bool stopped = it->lastStatus == QLatin1String("stopped");
    try {
        const DrawingResultData result = co_await m_link->getResult(taskId);
        if (!self) co_return;
        // Has to be set before _loadRecords, which takes the task id from here; _onValidate uses
        // it later as well.
        state->resultTaskId = taskId;
        if (result.success) {
            log(QString::fromUtf8("info"),
                                   QString::fromUtf8("[") + name
                                       + (stopped ? QString::fromUtf8("] 任务已停止：共 ") : QString::fromUtf8("] 解析完成：共 "))
                                       + QString::number(result.fileCount) + QString::fromUtf8(" 个文件，成功 ")
                                       + QString::number(result.successCount) + QString::fromUtf8(" 个，失败 ")
                                       + QString::number(result.failCount) + QString::fromUtf8(" 个"));
            log(QString::fromUtf8("info"), QString::fromUtf8("输出文件：") + result.outputPath);
            // A workbook that cannot be opened is only reported. The records are still loaded and
            // the completion dialog still appears.
            if (!result.outputPath.isEmpty() && QFileInfo::exists(result.outputPath)
                && !desktop::openPath(result.outputPath)) {
                const QString why = QString::fromUtf8("自动打开结果文件失败：") + desktop::openFailureReason(result.outputPath);
                log(QString::fromUtf8("debug"), why);
                snack(why);
            }
            co_await m_results->_loadRecords();
            if (!self) co_return;
            co_await showCompletion(result, int(state->records.size()), stopped);
        } else {
            log(QString::fromUtf8("error"),
                                   QString::fromUtf8("[") + name + QString::fromUtf8("] 任务失败：") + result.error);
            co_await m_prompter->message(QString::fromUtf8("执行出错"), result.error, QString::fromUtf8("知道了"));
        }
    } catch (const std::exception& e) {
        if (self)
            log(QString::fromUtf8("error"),
                                   QString::fromUtf8("[") + name + QString::fromUtf8("] 获取任务结果失败：") + errorText(e));
    }
    if (!self) co_return;
    // Reached after success, a failed task and a failed fetch alike, so no finished task is left
    // in the table.
    state->activeTasks.remove(taskId);
    showRemainingTasks();
}

// Taking the timer out of the map makes a second call for the same id do nothing. stop() is needed
// as well, since deleteLater() takes effect only once control is back in the event loop.
void TaskController::stopPolling(const QString& taskId) {
    if (QTimer* timer = m_pollTimers.take(taskId)) {
        timer->stop();
        timer->deleteLater();
    }
}

// To be called after entries were removed: an empty table resets progress and status, otherwise
// both are worked out anew from the tasks left.
void TaskController::showRemainingTasks() {
    MainState* state = m_state;
    if (state->activeTasks.isEmpty()) {
        state->progress = 0;
        state->setStatus(QString::fromUtf8("空闲"));
    } else {
        _refreshAggregate();
    }
    state->tasksChanged();
}

QCoro::Task<> TaskController::showCompletion(DrawingResultData result, int recordCount, bool stopped) {
    co_await m_prompter->run(makeCompletionDialog(result, recordCount, stopped, m_parent));
}

QCoro::Task<> TaskController::_togglePause() {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    if (!running()) {
        snack(QString::fromUtf8("当前没有正在运行的任务"));
        co_return;
    }
    // The direction is fixed once for the whole round. With one of three tasks paused, all three
    // are told to continue.
    const bool resume = anyPaused();
    // A copy of the ids, because the table can change while each request is waited for; for the
    // same reason the entry is looked up again below.
    const QStringList ids = state->activeTasks.keys();
    for (const QString& id : ids) {
        try {
            if (resume) co_await m_link->continueTask(id);
            else co_await m_link->pauseTask(id);
            if (!self) co_return;
            auto it = state->activeTasks.find(id);
            // Gives the display the new state at once. The next poll overwrites the flag with what
            // the engine reports.
            if (it != state->activeTasks.end()) it->paused = !resume;
        } catch (const std::exception&) {
            // One task that does not answer keeps its flag.
        }
        if (!self) co_return;
    }
    log(QString::fromUtf8("info"), resume ? QString::fromUtf8("全部任务已继续") : QString::fromUtf8("全部任务已暂停"));
    _refreshAggregate();
    state->tasksChanged();
}

// Only sends the stop requests. The tasks stay in the table until a poll sees their final status
// and _finishTask collects the result. A request that fails is passed over, so the remaining tasks
// are still asked to stop.
QCoro::Task<> TaskController::_stopTask() {
    QPointer<TaskController> self(this);
    if (!running()) co_return;
    const QStringList ids = m_state->activeTasks.keys();
    for (const QString& id : ids) {
        try {
            co_await m_link->stopTask(id);
        } catch (const std::exception&) {
        }
        if (!self) co_return;
    }
    log(QString::fromUtf8("info"), QString::fromUtf8("已发送停止指令，等待任务终止..."));
}

// Has the engine check the records of the last finished task and replaces the shown ones with
// those in its reply. An error of either sort, reported or thrown, ends up in one string.
QCoro::Task<> TaskController::_onValidate() {
    QPointer<TaskController> self(this);
    MainState* state = m_state;
    if (state->resultTaskId.isEmpty() || state->records.isEmpty()) {
        snack(QString::fromUtf8("暂无解析结果可校验"));
        co_return;
    }
    state->setValidating(true);
    QString problem;
    try {
        ValidationResult reply = co_await m_link->validateTask(state->resultTaskId);
        if (!self) co_return;
        if (reply.success) {
            state->setRecords(std::move(reply.records));
            log(QString::fromUtf8("info"), QString::fromUtf8("校验完成，告警 ") + reply.warnings + QString::fromUtf8(" 处"));
        } else {
            problem = QString::fromUtf8("校验失败：") + reply.error.value_or(QString::fromUtf8("未知错误"));
        }
    } catch (const std::exception& e) {
        problem = QString::fromUtf8("校验失败：") + errorText(e);
    }
    if (!self) co_return;
    // Reached after success and failure alike, so the busy flag does not stay on after an error.
    state->setValidating(false);
    if (!problem.isEmpty()) snack(problem);
}

QCoro::Task<> TaskController::_runSampleDemo() {
    QPointer<TaskController> self(this);
    if (!co_await ensureEngine() || !self) co_return;
    QString problem;
    try {
        const SampleFiles reply = co_await m_link->sampleFiles();
        if (!self) co_return;
        if (!reply.success) {
            problem = QString::fromUtf8("样例生成失败：") + reply.error;
        } else {
            QStringList dxf;
            // Only the DXF samples go into the file list; the log line tells the user how to try
            // the PDF one.
            for (const QString& file : reply.files)
                if (file.toLower().endsWith(QLatin1String(".dxf"))) dxf << file;
            m_files->addNew(dxf);
            log(
                QString::fromUtf8("info"),
                QString::fromUtf8("样例图纸已生成到临时目录（DXF 零件图/PDF 端盖图/样例OCR模板已入模板库），正在演示解析 DXF 样例；PDF 样例请添加 PDF 文件并在「模板→选择任务模板」勾选「样例OCR模板」后解析"));
            // The normal start follows, with its file choice, checks and output dialog, so the
            // demo also does nothing more while another task is running.
            co_await _startParsing();
        }
    } catch (const std::exception& e) {
        problem = QString::fromUtf8("样例演示失败：") + errorText(e);
    }
    if (self && !problem.isEmpty()) snack(problem);
}

// Only halts the polling. The timers stay in the map, and as children of this controller they are
// deleted with it.
void TaskController::cancelTimers() {
    for (QTimer* timer : std::as_const(m_pollTimers)) timer->stop();
}

}  // namespace kovela
