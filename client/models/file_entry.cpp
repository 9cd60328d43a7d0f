#include "file_entry.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <functional>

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

namespace {

// Name order as a file manager shows it: runs of digits compare by value
// ("sheet2" before "sheet10"), the rest by the collator with case ignored.
// Written out because the collator's numeric mode is missing where Qt is built
// without ICU.
int compareNames(const QString& a, const QString& b, const QCollator& order) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == da) ++ei;
        while (ej < b.size() && b[ej].isDigit() == db) ++ej;
        const QStringView pa = QStringView(a).mid(i, ei - i), pb = QStringView(b).mid(j, ej - j);
        int c = 0;
        if (da && db) {
            // By value: fewer significant digits is smaller; leading zeros break ties last.
            qsizetype za = 0, zb = 0;
            while (za < pa.size() - 1 && pa[za] == u'0') ++za;
            while (zb < pb.size() - 1 && pb[zb] == u'0') ++zb;
            const QStringView va = pa.mid(za), vb = pb.mid(zb);
            c = va.size() != vb.size() ? (va.size() < vb.size() ? -1 : 1) : va.compare(vb);
        } else {
            c = order.compare(pa, pb);
        }
        if (c != 0) return c;
        i = ei;
        j = ej;
    }
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    const int byCollator = order.compare(a, b);
    return byCollator != 0 ? byCollator : a.compare(b);
}

// A folder's regular files in name order, then, when `recursive`, each
// sub-folder the same way. Symbolic links are neither followed nor listed.
// The platform's own listing order is arbitrary on most Linux file systems.
void listFolder(const QString& folder, bool recursive, const QCollator& order, const std::function<void(const QString&)>& onFile) {
    const QDir dir(folder);
    const auto byName = [&order](const QFileInfo& a, const QFileInfo& b) {
        return compareNames(a.fileName(), b.fileName(), order) < 0;
    };
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(files.begin(), files.end(), byName);
    // Keep the caller's spelling of the folder; QDir joins with '/'.
    for (const QFileInfo& f : files) onFile(QDir::toNativeSeparators(dir.filePath(f.fileName())));
    if (!recursive) return;
    QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDir::Unsorted);
    std::sort(folders.begin(), folders.end(), byName);
    for (const QFileInfo& d : folders) listFolder(dir.filePath(d.fileName()), true, order, onFile);
}

}  // namespace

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

    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    QList<FileEntry> added;
    std::function<void(const QString&)> addFile = [&](const QString& path) {
        const QString lower = path.toLower();
        if (!isAcceptedDrawing(lower) || known.contains(lower)) return;
        known.insert(lower);
        added.append(FileEntry{path});
    };

    for (const QString& p : paths) {
        if (p.isEmpty()) continue;
        const QFileInfo info(p);
        if (info.isDir()) {
            listFolder(p, recursive, order, addFile);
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
        auto it = out.find(r.taskPath());
        // One record that is not a failure makes the file done.
        if (it == out.end()) out.insert(r.taskPath(), failed ? QStringLiteral("error") : QStringLiteral("done"));
        else if (!failed) *it = QStringLiteral("done");
    }
    return out;
}

}  // namespace kovela

namespace kovela {

QHash<QString, QString> movedFiles(const QList<ParsingRecord>& records) {
    QHash<QString, QString> out;
    for (const ParsingRecord& r : records)
        if (!r.originalFile.isEmpty() && r.originalFile != r.file) out.insert(r.originalFile, r.file);
    return out;
}

QStringList pickedPaths(const QStringList& picked, QString& nextStart, QChar separator) {
    if (separator.isNull()) separator = desktop::separator();
    QStringList paths;
    for (const QString& p : picked)
        if (!p.isEmpty()) paths << desktop::nativePath(p, separator);
    if (!paths.isEmpty()) {
        const QString first = paths.constFirst();
        const int cut = first.lastIndexOf(separator);
        nextStart = cut < 0 ? first : first.left(cut);
    }
    return paths;
}

QString pickedFolder(const QString& folder, QString& nextStart, QChar separator) {
    if (separator.isNull()) separator = desktop::separator();
    nextStart = desktop::nativePath(folder, separator);
    return nextStart;
}

}  // namespace kovela
