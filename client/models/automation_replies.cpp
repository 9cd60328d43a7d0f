#include "automation_replies.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "date_time_text.h"
#include "engine_replies.h"
#include "json_read.h"

namespace kovela {

using json::member;

// Counts from the status list, whereas subtitle() takes its total from files; a file without a
// status entry counts as unfinished.
int SnapshotInfo::finishedCount() const {
    int n = 0;
    for (const auto& [path, state] : fileStatus)
        if (state == QLatin1String("done") || state == QLatin1String("cached")) ++n;
    return n;
}

QString SnapshotInfo::title() const {
    if (taskName.isEmpty()) return taskId;
    return taskName + QString::fromUtf8("（") + taskId + QString::fromUtf8("）");
}

QString SnapshotInfo::subtitle() const {
    QString text = QString::fromUtf8("已完成 ") + QString::number(finishedCount()) + QLatin1Char('/')
                   + QString::number(files.size()) + QString::fromUtf8(" 个文件");
    if (startTime >= 1) {
        // Seconds become milliseconds before the cast, which keeps fractions: 1.5 s gives 1500 ms.
        // The result is shown in local time.
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(qint64(startTime * 1000.0));
        const QDate d = t.date();
        const QTime h = t.time();
        text += QString::fromUtf8(" · 开始于 ") + QString::number(d.year()) + QLatin1Char('-') + twoDigits(d.month())
                + QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char(' ') + twoDigits(h.hour()) + QLatin1Char(':') + twoDigits(h.minute());
    }
    return text;
}

SnapshotInfo SnapshotInfo::fromJson(const OJson& o) {
    SnapshotInfo s;
    s.taskId = jsonValueText(member(o, "task_id"));
    s.taskName = jsonValueText(member(o, "task_name"));
    if (const OJson& files = member(o, "files"); files.is_array())
        for (const OJson& f : files) s.files << jsonValueText(f);
    if (const OJson& status = member(o, "file_status"); status.is_object())
        for (auto it = status.begin(); it != status.end(); ++it)
            s.fileStatus.append({QString::fromStdString(it.key()), jsonValueText(*it)});
    if (const OJson& start = member(o, "start_time"); start.is_number()) s.startTime = start.get<double>();
    s.resumeNote = jsonValueText(member(o, "resume_note"));
    s.abortingFile = jsonValueText(member(o, "aborting_file"));
    if (s.abortingFile.isEmpty()) return s;
    // Only the two answers the engine understands; skipping is always possible.
    const QStringList known{QStringLiteral("skip"), QStringLiteral("retry")};
    if (const OJson& choices = member(o, "failed_file_choices"); choices.is_array()) {
        for (const OJson& c : choices) {
            const QString choice = jsonValueText(c);
            if (known.contains(choice) && !s.failedFileChoices.contains(choice)) s.failedFileChoices << choice;
        }
    }
    if (s.failedFileChoices.isEmpty()) s.failedFileChoices = known;
    const QString preferred = jsonValueText(member(o, "failed_file_default"));
    s.failedFileDefault = s.failedFileChoices.contains(preferred) ? preferred : s.failedFileChoices.constFirst();
    return s;
}

QList<SnapshotInfo> snapshotListFromJson(const OJson& reply) {
    QList<SnapshotInfo> out;
    const OJson& list = member(reply, "snapshots");
    if (list.is_null()) return out;
    if (!list.is_array()) throw JsonTypeError(QStringLiteral("snapshots"));
    for (const OJson& o : list) {
        // One bad entry rejects the whole list, so callers never get a partly read history.
        if (!o.is_object()) throw JsonTypeError(QStringLiteral("snapshots"));
        out.append(SnapshotInfo::fromJson(o));
    }
    return out;
}

LedgerImport LedgerImport::fromJson(const OJson& reply) {
    LedgerImport r;
    // The kind is checked first, as get<bool>() would throw on anything but a boolean.
    r.success = member(reply, "success").is_boolean() && member(reply, "success").get<bool>();
    if (const OJson& error = member(reply, "error"); !error.is_null()) r.error = jsonValueText(error);
    const OJson& files = member(reply, "files");
    if (files.is_null()) return r;
    if (!files.is_array()) throw JsonTypeError(QStringLiteral("files"));
    for (const OJson& f : files) {
        // Unlike the snapshot's files, these entries are not converted: a number here throws.
        if (!f.is_string()) throw JsonTypeError(QStringLiteral("files"));
        r.files << QString::fromStdString(f.get<std::string>());
    }
    return r;
}

}  // namespace kovela
