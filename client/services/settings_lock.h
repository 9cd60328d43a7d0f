#pragma once
// The preference store is written under a lock file beside it. A client
// killed in the instant between creating that file and writing its owner
// into it leaves an empty lock behind, and the next save would wait for it to
// go stale (half a minute, with the window frozen). Such a lock is removed.
#include <QString>

namespace kovela {

// Removes `<settingsFile>.lock` when it is empty and stays empty for a moment
// (a live writer fills it at once). Answers whether one was removed.
bool removeBrokenSettingsLock(const QString& settingsFile);

}  // namespace kovela
