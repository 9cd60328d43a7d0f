#include "settings_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace kovela {

namespace {
// A process holding the lock writes its owner right after creating the file;
// one still empty after this long was left by a process that died.
constexpr unsigned long kSettleMs = 50;
}  // namespace

bool removeBrokenSettingsLock(const QString& settingsFile) {
    const QString lock = settingsFile + QLatin1String(".lock");
    const QFileInfo before(lock);
    if (!before.exists() || before.size() != 0) return false;
    QThread::msleep(kSettleMs);
    const QFileInfo after(lock);
    if (!after.exists() || after.size() != 0 || after.lastModified() != before.lastModified()) return false;
    return QFile::remove(lock);
}

}  // namespace kovela
