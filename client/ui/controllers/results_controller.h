#pragma once
#include <functional>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

// The records of the last finished task: fetching them into the state and
// opening a record's source drawing.
class ResultsController : public ControllerBase {
    Q_OBJECT
public:
    explicit ResultsController(const ControllerContext& context);

    // Replaces the record list with the records of the last finished task and
    // marks the file entries they came from as done, or as failed when every
    // record of the file failed. Failures become an error log line.
    QCoro::Task<> _loadRecords();
    // The file list changed because files were renamed or moved (the main window stores it).
    std::function<void()> onFilesMoved;
    // Opens the source drawing with its associated program; nothing when it is gone.
    void _openRecordFile(const QString& path);

private:
};

}  // namespace kovela
