#pragma once
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace kovela {

class MainWindow;

// The records of the last finished task: fetching them into the state and
// opening a record's source drawing.
class ResultsController : public QObject {
    Q_OBJECT
public:
    explicit ResultsController(MainWindow* window);

    // Replaces the record list with the records of the last finished task and
    // marks the file entries they came from as done, or as failed when every
    // record of the file failed. Failures become an error log line.
    QCoro::Task<> _loadRecords();
    // Opens the source drawing with its associated program; nothing when it is gone.
    void _openRecordFile(const QString& path);

private:
    MainWindow* m_window;
};

}  // namespace kovela
