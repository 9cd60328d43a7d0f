/*
 * Chooses each download address at run time: an environment variable if set, otherwise the
 * built-in base plus a path.
 */
#include "constants.h"

#include <QtGlobal>

namespace kovela {

namespace {
// A variable set to empty text still wins and gives an empty address.
QString fromEnvironmentOr(const char* variable, const char* path) {
    if (qEnvironmentVariableIsSet(variable)) return qEnvironmentVariable(variable);
    return QStringLiteral(KOVELA_DOWNLOAD_BASE) + QString::fromLatin1(path);
}
}  // namespace

QString engineManifestUrl() {
    return fromEnvironmentOr("KOVELA_ENGINE_MANIFEST", "/downloads/kvl/kovela_engine_manifest.json");
}

QString updateInfoUrl() { return fromEnvironmentOr("KOVELA_UPDATE_URL", "/downloads/kvl/kovela_update.json"); }

}  // namespace kovela
