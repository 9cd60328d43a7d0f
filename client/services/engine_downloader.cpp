#include "engine_downloader.h"

#include <QDir>
#include <QFileInfo>

#include "desktop.h"

namespace kovela {

namespace {
constexpr int kPresenceWalkFolders = 8;  // one further up than the engine start looks
}

bool EngineDownloader::isEngineMissing(const QString& clientDir) {
    if (QFileInfo(QDir(clientDir).filePath(desktop::engineExecutableName())).isFile()) return false;
    const QString exe = qEnvironmentVariable("KOVELA_ENGINE_EXE");
    if (!exe.isEmpty() && QFileInfo(exe).isFile()) return false;
    if (!qEnvironmentVariableIsEmpty("KOVELA_ENGINE_PY")) return false;
    QDir dir(clientDir);
    for (int i = 0; i < kPresenceWalkFolders; ++i) {
        if (QFileInfo(dir.filePath(QStringLiteral("kovela_engine/main.py"))).isFile()) return false;
        if (dir.isRoot() || !dir.cdUp()) break;
    }
    return true;
}

bool EngineDownloader::isEngineMissing() { return isEngineMissing(desktop::clientDir()); }

}  // namespace kovela
