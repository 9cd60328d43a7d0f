#pragma once
#include <QString>

#include "models/engine_replies.h"

namespace kovela {

struct ExportOutcome {
    bool success = false;
    QString text;  // "导出成功：…" or "导出失败：…"
};

// The user-facing text of an export reply. Success needs "success" to be the
// literal true; the written files are "paths" joined with ", " (when `usePaths`),
// else "path", else the path the user chose.
ExportOutcome exportOutcome(const OpResult& reply, const QString& chosenPath, bool usePaths);

}  // namespace kovela
