#pragma once
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "services/desktop.h"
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

    // Shared by the menu pickers and the list pane's pickers; never saved.
    static QString& lastPickerFolder();
    // The non-empty paths of a file-picker answer; the folder of the first one
    // becomes the picker's next start folder.
    // Paths come back in the platform's own spelling (see desktop::nativePath).
    static QStringList pickedPaths(const QStringList& picked, QChar separator = desktop::separator());
    // A folder-picker answer in the platform's spelling; it becomes the next start folder.
    static QString pickedFolder(const QString& folder, QChar separator = desktop::separator());

private:
};

}  // namespace kovela
