#pragma once
// Whether a newer client or engine is published, and the client package's
// download and hand-over to the apply script. The questions and progress
// dialogs around it live with the main window (UpdateController).
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/package_info.h"

namespace kovela {

// Every wait of the updater, in milliseconds. Tests shorten them.
struct UpdaterTimings {
    int checkTimeout = 10'000;   // the update information, whole request
    int headTimeout = 30'000;    // until the package's response head
    int idleTimeout = 120'000;   // between two chunks of the package
};

// The process-wide slot through which the updater stops the engine before it
// replaces files; the main window fills it with its engine link's stop.
std::function<QCoro::Task<>()>& engineStopHook();

class Updater {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    static Updater& instance();

    // Reads the update information and the engine manifest. Skipped when a check
    // was made already in this process and `recheck` is false. Never throws.
    QCoro::Task<> check(bool recheck);
    bool hasUpdate() const;
    // Dotted versions compared by their first three parts: negative, 0, positive.
    static qint64 _compare(const QString& a, const QString& b);

    // Downloads and verifies the client package; its path, or none.
    QCoro::Task<std::optional<QString>> downloadUpdate(Progress progress);
    static QCoro::Task<QString> _sha256OfFile(QString path);
    // Where downloadUpdate saves the client package.
    static QString packagePath();
    // Writes the apply script and starts it detached; false when it could not be started.
    bool _applyClientUpdate(const QString& package);

    // The state of the last check.
    UpdateInfo info;
    bool checked = false;
    std::optional<QString> latestEngineVersion;
    qint64 engineSize = 0;
    bool engineUpdateAvailable = false;

    UpdaterTimings timings;
};

}  // namespace kovela
