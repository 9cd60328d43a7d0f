// Scans a folder tree for drawings the way adding a folder to the file list
// does, and prints how many entries were found and how long the scan took.
//   bench_file_scan make DIR [files]   writes a tree of empty files (default 100,000)
//   bench_file_scan scan DIR [again]   scans it; "again" scans a second time with
//                                      every entry already listed (nothing new)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "models/file_entry.h"

using namespace kovela;

namespace {

// 100 folders of 10 subfolders each; one file in four is not a drawing.
int makeTree(const QString& root, int files) {
    const char* exts[] = {"dxf", "DWG", "pdf", "txt"};
    for (int i = 0; i < files; ++i) {
        const QString dir = QStringLiteral("%1/line%2/batch%3").arg(root).arg(i % 100).arg((i / 100) % 10);
        if (i < 1000) QDir().mkpath(dir);
        QFile f(QStringLiteral("%1/part_%2.%3").arg(dir).arg(i).arg(QLatin1String(exts[i % 4])));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("make"))
        return makeTree(args[2], args.size() > 3 ? args[3].toInt() : 100000);
    if (args.size() < 3 || args[1] != QLatin1String("scan")) {
        std::fprintf(stderr, "usage: bench_file_scan make DIR [files] | scan DIR [again]\n");
        return 2;
    }
    QElapsedTimer t;
    t.start();
    const QList<FileEntry> found = collectNewEntries({args[2]}, {}, true);
    const double first = double(t.nsecsElapsed()) / 1e6;
    std::printf("scan: %lld entries in %.1f ms\n", static_cast<long long>(found.size()), first);
    if (args.size() > 3) {
        t.restart();
        const QList<FileEntry> again = collectNewEntries({args[2]}, found, true);
        std::printf("rescan with all listed: %lld new in %.1f ms\n", static_cast<long long>(again.size()),
                    double(t.nsecsElapsed()) / 1e6);
    }
    return 0;
}
