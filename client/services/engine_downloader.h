#pragma once
// Installing the recognition engine: whether one is present, the manifest the
// download server publishes, and the download, check and unpacking of its
// package into the application folder.
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/package_info.h"

namespace kovela {

// Every wait of the installer, in milliseconds. Tests shorten them.
struct InstallerTimings {
    int manifestTimeout = 30'000;       // the manifest request of an install
    int manifestCheckTimeout = 10'000;  // the manifest request of an update check
    int headTimeout = 60'000;           // until the package's response head
    int idleTimeout = 120'000;          // between two chunks of the package
    int progressInterval = 150;         // at least this long between two progress reports
    int retryPause = 2'000;             // after a failed first download attempt
    int extractTimeout = 30 * 60'000;   // an unpacking program; longer counts as failed
    int engineCheckTimeout = 30'000;    // the unpacked engine's answer to --version
};

// The outcome of an install: success, or the message the user sees.
struct InstallResult {
    bool success = false;
    QString error;
};

class EngineDownloader {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Phase = std::function<void(const QString& phase)>;  // "download", "extract"

    // True when no engine can be found: not in the application folder, not named
    // by KOVELA_ENGINE_EXE, no KOVELA_ENGINE_PY, and no kovela_engine/main.py in
    // the folder or its 7 ancestors.
    static bool isEngineMissing(const QString& clientDir);
    static bool isEngineMissing();
    // The trimmed content of the version marker; none when it cannot be read.
    static std::optional<QString> installedVersion();
    static QString engineExe();
    static QString versionMarker();

    // The manifest for the updater: none on any failure.
    static QCoro::Task<std::optional<EngineManifest>> fetchEngineManifest();

    // Downloads, checks and unpacks the published package into the application
    // folder and records its version. Never throws.
    static QCoro::Task<InstallResult> downloadAndInstall(Progress progress, Phase phase);

    // One download attempt into `target` (created anew). Throws on failure.
    static QCoro::Task<> _downloadTo(QNetworkAccessManager* client, QUrl url, QString target, qint64 expectedSize,
                                     Progress progress);
    // Unpacks the package into `destination`: the system's unpacker first, the
    // client's own when that is missing or fails. Throws KovelaError with the
    // user-facing "引擎解压失败：…" text.
    static QCoro::Task<> _extract(QString package, QString destination);
    // Unpacks into a staging folder inside the application folder, checks the
    // engine there, then moves everything into place, the engine last. Throws
    // with the user-facing text; on failure no new engine is left behind.
    static QCoro::Task<> _installFrom(QString package);
    // Whether an engine executable starts and answers --version in time.
    static QCoro::Task<bool> _engineAnswers(QString exe);
    // Removes this user's packages left in the temporary folder and staging
    // folders left in the application folder by an interrupted install.
    static void removeLeftovers();
    static QCoro::Task<QString> _sha256OfFile(QString path);

    // Archive members that would land outside the folder they are unpacked
    // into (absolute names, drive letters, ".." steps); empty when all stay inside.
    static QStringList unsafeMembers(const QStringList& members);

    // Seams: the application folder (empty: the running client's) and the timings.
    static void setAppDir(const QString& dir);
    static QString appDir();
    static InstallerTimings& timings();
};

}  // namespace kovela
