#pragma once
#include <QObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/parsing_result.h"
#include "controller_base.h"

class QTimer;

namespace kovela {

struct DrawingTask;
class FilesController;
class ResultsController;
class TemplateSelectionController;

// Submitting parsing tasks and following them to their end: progress, logs,
// pause/continue/stop, the completion dialog and the data check.
class TaskController : public ControllerBase {
    Q_OBJECT
public:
    // `templates` asks for the PDF template a PDF task needs, `results` loads a
    // finished task's records, `files` takes the sample drawings.
    TaskController(const ControllerContext& context, TemplateSelectionController* templates, ResultsController* results,
                   FilesController* files);

    // ---- submission
    QCoro::Task<> _startParsing();
    QCoro::Task<QString> _pickOutputPath();
    QCoro::Task<> _abortTask(QString message);
    QCoro::Task<> _runSampleDemo();
    static QString suggestedOutputName(const QDateTime& now);

    // ---- monitoring
    // Starts following a task the engine has accepted (new or resumed).
    void follow(const QString& taskId, const QString& taskName);
    QCoro::Task<> _onPollTask(QString taskId);
    void _refreshAggregate(const QString& singleMsg = {});
    QCoro::Task<> _finishTask(QString taskId);
    // The engine process ended under running tasks: they end in the client, with
    // one error line, and are offered for resuming from their snapshots.
    QCoro::Task<> _endInterruptedTasks();
    // Resumes one interrupted task (wired to the snapshot resume).
    std::function<QCoro::Task<>(QString)> onResumeInterrupted;
    QCoro::Task<> _togglePause();
    QCoro::Task<> _stopTask();
    QCoro::Task<> _onValidate();
    // Cancels every poll timer (window closing).
    void cancelTimers();

    bool running() const;
    bool anyPaused() const;

    // Poll period; tests shorten it.
    int pollIntervalMs = 500;

private:
    // The steps of _startParsing, in order.
    // Hands the shared template folder to the engine; a failure does not stop the task.
    QCoro::Task<> shareTemplateFolder();
    // The selected drawings, or all of them when none is selected.
    QStringList filesToParse() const;
    // Asks once per run whether to go on without swap; false when the task is called off.
    QCoro::Task<bool> passSwapCheck();
    DrawingTask taskFor(const QStringList& files, const QString& output) const;
    // Starts the engine, submits the task and follows it.
    QCoro::Task<> submitTask(DrawingTask task);

    // A followed task's poll timer goes (the task may still be finishing).
    void stopPolling(const QString& taskId);
    // After tasks left the list: the status line shows those still running, or idle.
    void showRemainingTasks();

    // The completion dialog; a task the user stopped says so and counts what is left.
    QCoro::Task<> showCompletion(DrawingResultData result, int recordCount, bool stopped);

    TemplateSelectionController* m_templates;
    ResultsController* m_results;
    FilesController* m_files;
    QHash<QString, QTimer*> m_pollTimers;  // one poll timer per followed task
    QSet<QString> m_pollsInFlight;         // tasks whose poll has not answered yet

};

}  // namespace kovela
