#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

class QMenu;
class QWidget;

namespace kovela {

// Export of the last finished task's results: the engine writes the file, the
// client picks the format, the output path and the options.
class ExportController : public ControllerBase {
    Q_OBJECT
public:
    explicit ExportController(const ControllerContext& context);

    // A task has finished and none is running.
    bool _canExport() const;
    // "excel", "csv", "json", "sqlite" or "split_excel".
    QCoro::Task<> _exportAs(QString format);
    QCoro::Task<> _exportByTemplate();

    // The six export entries; `statusBarLabels` picks the texts of the status-bar
    // download button instead of those of the "导出" menu.
    QMenu* buildExportMenu(bool statusBarLabels, QWidget* parent = nullptr);

    // The save-dialog extension of a format ("xlsx" for anything unknown).
    static QString extensionOf(const QString& format);

private:
    QCoro::Task<std::optional<QString>> askSplitField();

};

}  // namespace kovela
