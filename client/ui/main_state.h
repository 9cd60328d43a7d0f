#pragma once
// The state table of the main window: what it shows and works on during the
// program run. Plain data plus change signals; no behaviour.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "models/file_entry.h"
#include "models/log_item.h"

namespace kovela {

class MainState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QList<FileEntry> files;
    bool recursive = true;
    bool enableBom = false;
    QStringList titleTemplates, dxfBomTemplates, pdfBomTemplates, ocrTemplates;
    QString previewPath;
    int previewPage = 0;
    double pdfPageWidth = 0, pdfPageHeight = 0;
    bool regionPicking = false;
    QString regionPickMode = QStringLiteral("ocr");
    QString resultFilter = QStringLiteral("all");
    bool validating = false;
    QList<LogItem> logs;
    bool logExpanded = false;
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
    void setStatus(const QString& text) { statusText = text; Q_EMIT statusChanged(); }

Q_SIGNALS:
    void filesChanged();
    void logsAppended(int first, int count);
    void logsReset();
    void logExpandedChanged(bool expanded);
    void statusChanged();
};

inline void MainState::appendLogs(const QList<LogItem>& items) {
    if (items.isEmpty()) return;
    const int first = int(logs.size());
    logs.append(items);
    Q_EMIT logsAppended(first, int(items.size()));
}

}  // namespace kovela
