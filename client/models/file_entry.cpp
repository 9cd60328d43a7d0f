#include "file_entry.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <dirent.h>
#include <sys/stat.h>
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
        } else if (pa != pb) {  // equal runs (a shared prefix, the same extension) need no collator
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

// One folder's entries as the kernel lists them: the names of its files
// (regular files and the system's other non-folder entries, hidden ones too)
// and of its sub-folders. Symbolic links are neither followed nor listed.
// Read with readdir's entry types instead of a stat per entry: a scan of a
// large tree is mostly listing, and most file systems give the type for free.
struct FolderNames {
    QStringList files;
    QStringList folders;
};

FolderNames readFolderNames(const QString& folder) {
    FolderNames out;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (!dir) return out;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            const QByteArray full = encoded + '/' + name;
            if (::lstat(full.constData(), &st) != 0) continue;
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_LNK) continue;
        (type == DT_DIR ? out.folders : out.files).append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return out;
}

// A folder's files that `wanted` accepts, in name order, then, when `recursive`,
// each sub-folder the same way. The platform's own listing order is arbitrary
// on most Linux file systems.
void listFolder(const QString& folder, bool recursive, const QCollator& order,
                const std::function<bool(const QString&)>& wanted,
                const std::function<void(const QString&)>& onFile) {
    const QDir dir(folder);
    const auto byName = [&order](const QString& a, const QString& b) { return compareNames(a, b, order) < 0; };
    FolderNames names = readFolderNames(folder);
    QStringList files;
    files.reserve(names.files.size());
    for (QString& name : names.files)
        if (wanted(name)) files.append(std::move(name));
    std::sort(files.begin(), files.end(), byName);
    // Keep the caller's spelling of the folder; QDir joins with '/'. The joint is
    // taken once from QDir so that a root or a trailing separator joins as it does.
    const QString prefix = QDir::toNativeSeparators(dir.filePath(QStringLiteral("x"))).chopped(1);
    for (const QString& f : files) onFile(prefix + f);
    if (!recursive) return;
    std::sort(names.folders.begin(), names.folders.end(), byName);
    for (const QString& d : names.folders) listFolder(dir.filePath(d), true, order, wanted, onFile);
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
            listFolder(p, recursive, order, isAcceptedDrawing, addFile);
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
