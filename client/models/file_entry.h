#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "models/parsing_result.h"

namespace kovela {

// One drawing in the task list.
struct FileEntry {
    QString path;               // as picked, dropped, scanned or restored; never normalised
    bool selected = false;
    QString status = QStringLiteral("pending");  // pending | processing | done | cached | error

    QString name() const;       // text after the last path separator
    QString ext() const;        // text after the last full stop of the whole path, lower-cased

    bool operator==(const FileEntry&) const = default;
};

// True when the path ends (case-insensitively) with .dxf, .dwg or .pdf.
bool isAcceptedDrawing(const QString& path);

// Scans files and folders for drawings that are not yet among `existing`
// (compared on the whole path without case). Returns only the new entries,
// in discovery order. Missing paths and unlistable folders contribute nothing.
QList<FileEntry> collectNewEntries(const QStringList& paths, const QList<FileEntry>& existing,
                                   bool recursive = true);

// The non-empty paths of a file-picker answer in the platform's own spelling
// (see desktop::nativePath; a null `separator` is the platform's). The folder
// of the first one goes to `nextStart`, where the next picker opens.
QStringList pickedPaths(const QStringList& picked, QString& nextStart, QChar separator = QChar());
// A folder-picker answer in the platform's spelling; it also goes to `nextStart`.
QString pickedFolder(const QString& folder, QString& nextStart, QChar separator = QChar());

// The status a finished task gives each drawing it produced records for, keyed by
// the records' `file` (matched against the list with the same case): "error" when
// every record of the file failed, "done" otherwise. A drawing that could not be
// read must not be shown as finished successfully.
QHash<QString, QString> finishedFileStatuses(const QList<ParsingRecord>& records);
// Where after-task actions put the files they renamed or moved: task path → path now.
QHash<QString, QString> movedFiles(const QList<ParsingRecord>& records);

}  // namespace kovela
