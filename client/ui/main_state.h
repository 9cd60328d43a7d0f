#pragma once
// The state table of the main window: what it shows and works on during the
// program run. Plain data plus change signals; no behaviour.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

#include "models/file_entry.h"
#include "models/log_item.h"
#include "models/parsing_result.h"
#include "preview/preview_data.h"

class QTimer;

namespace kovela {

// One task being followed by polling.
struct ActiveTask {
    QString taskId;
    QString taskName;
    QTimer* timer = nullptr;  // the 500 ms poll timer, owned by the task controller
    int logCount = 0;
    double percent = 0;
    bool paused = false;
    bool finishing = false;
    QString lastStatus;  // the engine's last reported status ("running", "paused", "stopped", ...)
};

class MainState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QList<FileEntry> files;
    bool recursive = true;
    bool enableBom = false;
    QStringList titleTemplates, dxfBomTemplates, pdfBomTemplates, ocrTemplates;
    QString previewPath;
    QString previewLayout;  // paper layout shown; empty for model space
    std::shared_ptr<const PreviewLoad> previewLoad;
    std::optional<QList<double>> previewHighlight;
    int previewPage = 0;
    double pdfPageWidth = 0, pdfPageHeight = 0;
    bool regionPicking = false;
    QString regionPickMode = QStringLiteral("ocr");
    QList<ParsingRecord> records;
    QString resultFilter = QStringLiteral("all");
    bool validating = false;
    QList<LogItem> logs;
    bool logExpanded = false;
    QMap<QString, ActiveTask> activeTasks;
    QSet<QString> pollsInFlight;
    bool swapWarned = false;
    double progress = 0.0;
    QString statusText = QStringLiteral("空闲");
    QString resultTaskId;
    double splitFraction = 0.6, dragStartY = 0, dragStartFraction = 0.6, splitAreaHeight = 600;

    // Replace the file list whole and tell the views.
    void setFiles(QList<FileEntry> next) { files = std::move(next); Q_EMIT filesChanged(); }
    void appendLog(const LogItem& item) { logs.append(item); Q_EMIT logsAppended(int(logs.size()) - 1, 1); }
    void appendLogs(const QList<LogItem>& items);
    void clearLogs() { logs.clear(); Q_EMIT logsReset(); }
    void setLogExpanded(bool on) { if (logExpanded != on) { logExpanded = on; Q_EMIT logExpandedChanged(on); } }
    // Asks the log strip to bring one line into view (an error that opened it).
    void revealLog(int row) { Q_EMIT logRevealRequested(row); }
    void setStatus(const QString& text) { statusText = text; Q_EMIT statusChanged(); }
    void setProgress(double p) { progress = p; Q_EMIT statusChanged(); }
    void setRecords(QList<ParsingRecord> next) { records = std::move(next); Q_EMIT recordsChanged(); }
    void setValidating(bool on) { validating = on; Q_EMIT validatingChanged(); }
    void setResultFilter(const QString& f) { resultFilter = f; Q_EMIT resultFilterChanged(); }
    void setEnableBom(bool on) { enableBom = on; Q_EMIT enableBomChanged(); }
    void setRecursive(bool on) { recursive = on; Q_EMIT recursiveChanged(); }
    // One change of the preview state; the fields are set by the caller first.
    void previewUpdated() { Q_EMIT previewChanged(); }
    void setRegionPicking(bool on) { regionPicking = on; Q_EMIT previewChanged(); }
    // Tasks were added, removed, paused or continued.
    void tasksChanged() { Q_EMIT activeTasksChanged(); }
    void setTemplateSelections(QStringList title, QStringList dxfBom, QStringList pdfBom, QStringList ocr) {
        titleTemplates = std::move(title);
        dxfBomTemplates = std::move(dxfBom);
        pdfBomTemplates = std::move(pdfBom);
        ocrTemplates = std::move(ocr);
        Q_EMIT templateSelectionChanged();
    }
    // Sets the status of every entry whose path (same case) is a key of `statusByPath`.
    void markFilesFinished(const QHash<QString, QString>& statusByPath) {
        bool changed = false;
        for (FileEntry& e : files) {
            const auto it = statusByPath.constFind(e.path);
            if (it != statusByPath.constEnd() && e.status != *it) { e.status = *it; changed = true; }
        }
        if (changed) Q_EMIT filesChanged();
    }

Q_SIGNALS:
    void filesChanged();
    void logsAppended(int first, int count);
    void logsReset();
    void logExpandedChanged(bool expanded);
    void logRevealRequested(int row);
    void statusChanged();
    void recordsChanged();
    void validatingChanged();
    void resultFilterChanged();
    void enableBomChanged();
    void recursiveChanged();
    void activeTasksChanged();
    void templateSelectionChanged();
    // The preview state changed (path, load, highlight, page, region pick).
    void previewChanged();
};

inline void MainState::appendLogs(const QList<LogItem>& items) {
    if (items.isEmpty()) return;
    const int first = int(logs.size());
    logs.append(items);
    Q_EMIT logsAppended(first, int(items.size()));
}

}  // namespace kovela
