#pragma once
// Replies of the engine's task-history and ledger calls.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "ojson.h"

namespace kovela {

// One unfinished task the engine kept: GET /api/snapshots lists them.
struct SnapshotInfo {
    QString taskId;    // "task_id" in text form; empty when missing
    QString taskName;  // "task_name" in text form
    QStringList files;
    QList<QPair<QString, QString>> fileStatus;  // path -> state, in the engine's order
    double startTime = 0;                       // seconds since the epoch; below 1: unknown
    // What continuing will do, or why it cannot ("resume_note"); empty when there is nothing to tell.
    QString resumeNote;
    // The file whose failure ended the task ("aborting_file"); empty when none did.
    QString abortingFile;
    // What a resume may be told to do with that file ("skip", "retry"), and
    // what it does when told nothing; both empty when no file ended the task.
    QStringList failedFileChoices;
    QString failedFileDefault;

    // Files whose state is "done" or "cached".
    int finishedCount() const;
    // "name（id）", or the id alone when there is no name.
    QString title() const;
    // "已完成 6/10 个文件", then " · 开始于 2026-12-15 09:05" when the start time is known.
    QString subtitle() const;

    static SnapshotInfo fromJson(const OJson& o);
};

// GET /api/snapshots: "snapshots" must be a list of objects (missing or null: none).
QList<SnapshotInfo> snapshotListFromJson(const OJson& reply);

// POST /api/ledger/import.
struct LedgerImport {
    bool success = false;          // only the literal true counts
    std::optional<QString> error;  // "error" in text form; none when missing or null
    QStringList files;             // "files" (missing or null: none); every entry must be text

    // Throws JsonTypeError when "files" is not a list of texts.
    static LedgerImport fromJson(const OJson& reply);
};

}  // namespace kovela
