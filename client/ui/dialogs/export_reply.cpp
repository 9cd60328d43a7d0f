/*
 * Turns an engine reply into a success flag and message, with fallbacks for missing details.
 */
#include "export_reply.h"

namespace kovela {

ExportOutcome exportOutcome(const OpResult& reply, const QString& chosenPath, bool usePaths) {
    if (!reply.success) return {false, QStringLiteral("导出失败：") + reply.error.value_or(QStringLiteral("未知错误"))};
    // Without any path in the reply, the chosen one is shown.
    QString written = chosenPath;
    if (usePaths && reply.paths) written = reply.paths->join(QStringLiteral(", "));
    else if (reply.path) written = *reply.path;
    return {true, QStringLiteral("导出成功：") + written};
}

}  // namespace kovela
