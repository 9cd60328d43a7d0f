#pragma once
// The configuration a saving child writes as its generation `g`: the
// generation in taskSeq, and the rest derived from it, so that a reader can
// tell whether what it found is exactly one whole save. Generations differ in
// length, so a half-written record cannot pass for a whole one.
#include <QString>
#include <QStringList>

#include "services/app_config.h"

namespace kovela::test {

enum class SavedPart { Config, FileList };

inline AppConfig configGeneration(SavedPart part, qint64 g) {
    AppConfig c;
    c.taskSeq = g;
    if (part == SavedPart::FileList) {
        // The task file list, as the main window keeps it after every change.
        for (qint64 i = 0; i < 40 + g % 160; ++i)
            c.taskFiles << QStringLiteral("/drawings/批次%1/零件_%2.dxf").arg(g).arg(i);
    } else {
        c.themeMode = g % 2 ? QStringLiteral("dark") : QStringLiteral("light");
        c.defaultSavePath = QStringLiteral("/exports/第%1次").arg(g) + QString(int(g % 300), QLatin1Char('x'));
        c.recursiveScan = g % 3 != 0;
        c.ocrLang = g % 2 ? QStringLiteral("eng") : QStringLiteral("chi_sim+eng");
        c.shareDir = QStringLiteral("/share/%1").arg(g);
        c.lastExportPath = QStringLiteral("/exports/%1.xlsx").arg(g);
    }
    return c;
}

}  // namespace kovela::test
