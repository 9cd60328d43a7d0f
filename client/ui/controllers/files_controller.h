#pragma once
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace kovela {

class MainWindow;

// The task file list outside its pane: adding, clearing, saving, restoring.
class FilesController : public QObject {
    Q_OBJECT
public:
    explicit FilesController(MainWindow* window);

    // Appends the new drawings found in `paths`; false when none was found
    // (then the caller decides what to say).
    bool addNew(const QStringList& paths);
    void _addFromPaths(const QStringList& paths);
    QCoro::Task<> _persistFiles();
    void _restoreTaskFiles();
    QCoro::Task<> _menuAddFiles();
    QCoro::Task<> _menuAddFolder();
    void _menuClearFiles();

    // Shared by the menu pickers and the list pane's pickers; never saved.
    static QString& lastPickerFolder();
    // The non-empty paths of a file-picker answer; the folder of the first one
    // becomes the picker's next start folder.
    static QStringList pickedPaths(const QStringList& picked);

private:
    MainWindow* m_window;
};

}  // namespace kovela
