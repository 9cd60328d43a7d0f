#pragma once
// The state table of the main window: what it shows and works on during the
// program run. Values plus change signals; no behaviour, no timers, no widgets.
#include <QList>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

#include "models/file_entry.h"
#include "models/log_item.h"
#include "models/parsing_result.h"
#include "models/preview_data.h"

namespace kovela {

// One task being followed by polling (the task controller owns the poll timers).
struct ActiveTask {
    QString taskId;
    QString taskName;
    int logCount = 0;
    double percent = 0;
    bool paused = false;
    bool finishing = false;
    QString lastStatus;  // the engine's last reported status ("running", "paused", "stopped", ...)
};

// What the preview pane shows. Set whole, so a page size never outlives its page.
struct PreviewState {
    QString path;
    QString layout;  // paper layout shown; empty for model space
    std::shared_ptr<const PreviewLoad> load;
    std::optional<QList<double>> highlight;
    int page = 0;                              // PDF page shown
    double pageWidth = 0, pageHeight = 0;      // its size in PDF points; 0 when unknown

    // Something is drawn (not nothing, not only a failure text).
    bool showsSomething() const { return load && (load->data || load->png); }
};

class MainState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QList<FileEntry> files;
    bool recursive = true;
    // Where the menu's and the list pane's pickers open next; never saved.
    QString lastPickerFolder;
    bool enableBom = false;
    QStringList titleTemplates, dxfBomTemplates, pdfBomTemplates, ocrTemplates;
    bool regionPicking = false;
    QString regionPickMode = QStringLiteral("ocr");
    QList<ParsingRecord> records;
    QString resultFilter = QStringLiteral("all");
    bool validating = false;
    QList<LogItem> logs;
    bool logExpanded = false;
    QMap<QString, ActiveTask> activeTasks;
    bool swapWarned = false;
    double progress = 0.0;
    QString statusText = QStringLiteral("空闲");
    QString resultTaskId;
    double splitFraction = 0.6;  // share of the work column the preview takes

    // Replace the file list whole and tell the views.
    void setFiles(QList<FileEntry> next) { files = std::move(next); Q_EMIT filesChanged(); }
    // Ticks or clears one entry (not part of the stored list) and tells the views which row changed.
    void setFileSelected(int row, bool on) {
        if (row < 0 || row >= files.size() || files[row].selected == on) return;
        files[row].selected = on;
        Q_EMIT fileRowChanged(row);
    }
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
    const PreviewState& preview() const { return m_preview; }
    void setPreview(PreviewState next) { m_preview = std::move(next); Q_EMIT previewChanged(); }
    void setRegionPicking(bool on) { regionPicking = on; Q_EMIT previewChanged(); }
    // Preview loads under way (a first click's, a file's, a record's).
    void previewLoadStarted() { if (m_previewLoads++ == 0) Q_EMIT previewLoadingChanged(true); }
    void previewLoadEnded() { if (m_previewLoads > 0 && --m_previewLoads == 0) Q_EMIT previewLoadingChanged(false); }
    bool previewLoading() const { return m_previewLoads > 0; }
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
    // Entries follow their files to where after-task actions put them; an entry
    // whose new path is listed already is dropped. True when the list changed.
    bool followMovedFiles(const QHash<QString, QString>& moves) {
        if (moves.isEmpty()) return false;
        QSet<QString> listed;
        for (const FileEntry& e : files) listed.insert(e.path);
        QList<FileEntry> next;
        bool changed = false;
        for (FileEntry e : files) {
            const auto it = moves.constFind(e.path);
            if (it != moves.constEnd()) {
                changed = true;
                if (listed.contains(*it)) continue;
                listed.insert(*it);
                e.path = *it;
            }
            next.append(e);
        }
        if (changed) {
            files = std::move(next);
            Q_EMIT filesChanged();
        }
        return changed;
    }

Q_SIGNALS:
    void filesChanged();
    void fileRowChanged(int row);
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
    void previewLoadingChanged(bool loading);

private:
    PreviewState m_preview;
    int m_previewLoads = 0;
};

inline void MainState::appendLogs(const QList<LogItem>& items) {
    if (items.isEmpty()) return;
    const int first = int(logs.size());
    logs.append(items);
    Q_EMIT logsAppended(first, int(items.size()));
}

}  // namespace kovela
