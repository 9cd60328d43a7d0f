#pragma once
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "controller_base.h"

namespace kovela {

// The task file list outside its pane: adding, clearing, saving, restoring.
class FilesController : public ControllerBase {
    Q_OBJECT
public:
    explicit FilesController(const ControllerContext& context);

    // Appends the new drawings found in `paths`; false when none was found
    // (then the caller decides what to say).
    bool addNew(const QStringList& paths);
    void _addFromPaths(const QStringList& paths);
    QCoro::Task<> _persistFiles();
    void _restoreTaskFiles();
    QCoro::Task<> _menuAddFiles();
    QCoro::Task<> _menuAddFolder();
    void _menuClearFiles();
    // Drawings named by a ledger workbook or CSV the user picks, read by the engine.
    QCoro::Task<> _importLedger();

};

}  // namespace kovela
