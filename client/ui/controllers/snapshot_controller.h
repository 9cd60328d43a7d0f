#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

class TaskController;

// Unfinished tasks the engine kept: listing them, continuing one, discarding one.
class SnapshotController : public ControllerBase {
    Q_OBJECT
public:
    // `tasks` follows a resumed task like a new one and reports a failed resume.
    SnapshotController(const ControllerContext& context, TaskController* tasks);

    QCoro::Task<> _showSnapshots();
    // `failedFile`: "skip" or "retry" the file that ended the task; empty leaves it to the engine.
    QCoro::Task<> _resumeTask(QString taskId, QString failedFile = {});

private:
    TaskController* m_tasks;
};

}  // namespace kovela
