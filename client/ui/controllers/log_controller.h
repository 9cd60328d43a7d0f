#pragma once
#include <QObject>
#include <qcoro/qcorotask.h>

#include "models/log_item.h"
#include "controller_base.h"

namespace kovela {

// The log of the program run: local lines, the daily log file, saving the log
// and the diagnostic bundle.
class LogController : public ControllerBase {
    Q_OBJECT
public:
    explicit LogController(const ControllerContext& context);

    void _appendLocal(const QString& level, const QString& message);
    // Appends one line to the daily file; failures are silent.
    static void _writeLogToFile(const LogItem& item);
    QCoro::Task<> _saveLogsAs();
    QCoro::Task<> _exportDiagnostic();

    // "kovela_log_YYYYMMDD_HHMMSS.txt" for the given time.
    static QString suggestedLogName(const QDateTime& now);

private:
};

}  // namespace kovela
