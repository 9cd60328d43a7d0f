#include "file_entry.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include "services/desktop.h"

namespace kovela {

QString FileEntry::name() const {
    const int i = path.lastIndexOf(desktop::separator());
    return i < 0 ? path : path.mid(i + 1);
}

QString FileEntry::ext() const {
    const int i = path.lastIndexOf(QLatin1Char('.'));
    return i < 0 ? QString() : path.mid(i + 1).toLower();
}

bool isAcceptedDrawing(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".dxf")) || lower.endsWith(QLatin1String(".dwg"))
        || lower.endsWith(QLatin1String(".pdf"));
}

QList<FileEntry> collectNewEntries(const QStringList& paths, const QList<FileEntry>& existing,
                                   bool recursive) {
    QSet<QString> known;
    known.reserve(existing.size());
    for (const FileEntry& e : existing) known.insert(e.path.toLower());

    QList<FileEntry> added;
    auto addFile = [&](const QString& path) {
        const QString lower = path.toLower();
        if (!isAcceptedDrawing(lower) || known.contains(lower)) return;
        known.insert(lower);
        added.append(FileEntry{path});
    };

    for (const QString& p : paths) {
        if (p.isEmpty()) continue;
        const QFileInfo info(p);
        if (info.isDir()) {
            // Symbolic links are neither followed nor listed.
            QDirIterator it(p, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System,
                            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                const QString item = it.next();
                // Keep the caller's spelling of the folder; QDirIterator joins with '/'.
                addFile(QDir::toNativeSeparators(item));
            }
        } else if (info.isFile()) {
            addFile(p);
        }
    }
    return added;
}

QHash<QString, QString> finishedFileStatuses(const QList<ParsingRecord>& records) {
    QHash<QString, QString> out;
    for (const ParsingRecord& r : records) {
        const bool failed = r.status == QLatin1String("failed");
        auto it = out.find(r.file);
        // One record that is not a failure makes the file done.
        if (it == out.end()) out.insert(r.file, failed ? QStringLiteral("error") : QStringLiteral("done"));
        else if (!failed) *it = QStringLiteral("done");
    }
    return out;
}

}  // namespace kovela
