#include "engine_downloader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <qcoro/qcorotimer.h>
#include <system_error>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "archive_extract.h"
#include "constants.h"
#include "desktop.h"
#include "errors.h"
#include "package_download.h"
#include "powershell_text.h"

namespace kovela {

namespace {

constexpr int kPresenceWalkFolders = 8;  // one further up than the engine start looks
constexpr int kAttempts = 2;

// A function-local static is created on first use, so setting the folder does not depend on the
// initialisation order of other globals.
QString& appDirOverride() {
    static QString s_dir;
    return s_dir;
}

const QString kNetworkMessage = QString::fromUtf8("网络连接异常，请检查网络后重试");
const QString kExtractPrefix = QString::fromUtf8("引擎解压失败：");

// The text of a failure with its first "Exception: " removed.
QString failureText(const std::exception& e) {
    // 11 is the length of "Exception: " with its blank. The prefix is removed wherever it first
    // occurs, and only once: "Exception: Exception: x" becomes "Exception: x".
    QString text = errorText(e);
    const qsizetype at = text.indexOf(QString::fromUtf8("Exception: "));
    if (at >= 0) text.remove(at, 11);
    return text;
}

// The message of a failed download attempt.
QString attemptMessage(const std::exception& e) {
    // Timeouts and transport failures share one message, since the user's remedy is the same. A
    // bad status names its number, and everything else keeps its own text.
    if (dynamic_cast<const TimeoutError*>(&e) || dynamic_cast<const TransportError*>(&e)) return kNetworkMessage;
    if (auto* status = dynamic_cast<const HttpStatusError*>(&e))
        return QString::fromUtf8("引擎下载失败（HTTP %1）").arg(status->status);
    return failureText(e);
}

const char* const kStagePrefix = ".kovela_engine_stage-";
const char* const kPackagePrefix = "kovela_engine_";

// The package file of one manifest version: the same name every time, so a
// cancelled download is found and replaced by the next one instead of piling up.
QString packageFileName(const QString& version) {
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z.+~-]{1,64}$"));
    QString tag = version;
    if (!plain.match(version).hasMatch())
        tag = QString::fromLatin1(QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return QString::fromLatin1(kPackagePrefix) + tag + QStringLiteral(".zip");
}

// Whether a file in the shared temporary folder is one this user left there.
bool ownLeftover(const QFileInfo& file) {
    if (file.isSymLink() || !file.isFile()) return false;
#ifdef Q_OS_WIN
    return true;
#else
    return file.ownerId() == ::getuid();
#endif
}

// The package being downloaded or checked, removed when the client quits mid-way.
QString& packageInFlight() {
    static QString s_path;
    return s_path;
}

void dropPackageInFlight() {
    if (!packageInFlight().isEmpty()) QFile::remove(packageInFlight());
    packageInFlight().clear();
}

void watchQuitOnce() {
    static bool s_connected = false;
    if (s_connected || !QCoreApplication::instance()) return;
    s_connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        dropPackageInFlight();
        EngineDownloader::removeLeftovers();
    });
}

// Puts one unpacked entry where it belongs: a file replaces its namesake in one
// rename; a folder is swapped with the old one, which goes afterwards.
bool moveIntoPlace(const QString& from, const QString& to, const QString& stage) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path src = QFile::encodeName(from).toStdString(), dst = QFile::encodeName(to).toStdString();
    if (fs::is_directory(fs::symlink_status(dst, ec)) && fs::is_directory(fs::symlink_status(src, ec))) {
        const fs::path old = fs::path(QFile::encodeName(stage).toStdString()) / (dst.filename().string() + ".old");
        fs::rename(dst, old, ec);
        if (ec) return false;
        fs::rename(src, dst, ec);
        if (ec) {
            fs::rename(old, dst, ec);
            return false;
        }
        fs::remove_all(old, ec);
        return true;
    }
    if (fs::is_directory(fs::symlink_status(dst, ec))) fs::remove_all(dst, ec);
    fs::rename(src, dst, ec);
    return !ec;
}

}  // namespace

void EngineDownloader::setAppDir(const QString& dir) { appDirOverride() = dir; }

// An empty override means none, so setAppDir with an empty string brings back the client's own
// folder.
QString EngineDownloader::appDir() { return appDirOverride().isEmpty() ? desktop::clientDir() : appDirOverride(); }

// Returns a reference to the one shared instance: a change made through it applies to operations
// that read the timings afterwards.
InstallerTimings& EngineDownloader::timings() {
    static InstallerTimings s_timings;
    return s_timings;
}

// Looks for the packaged executable first, then the environment, then a source checkout above the
// folder. KOVELA_ENGINE_EXE counts only if it names an existing file, while any non-empty
// KOVELA_ENGINE_PY is accepted without looking at the disk.
bool EngineDownloader::isEngineMissing(const QString& clientDir) {
    if (QFileInfo(QDir(clientDir).filePath(desktop::engineExecutableName())).isFile()) return false;
    const QString exe = qEnvironmentVariable("KOVELA_ENGINE_EXE");
    if (!exe.isEmpty() && QFileInfo(exe).isFile()) return false;
    if (!qEnvironmentVariableIsEmpty("KOVELA_ENGINE_PY")) return false;
    QDir dir(clientDir);
    // Tests the folder itself and then up to seven parents, stopping early at the root or when a
    // parent cannot be entered.
    for (int i = 0; i < kPresenceWalkFolders; ++i) {
        if (QFileInfo(dir.filePath(QString::fromUtf8("kovela_engine/main.py"))).isFile()) return false;
        if (dir.isRoot() || !dir.cdUp()) break;
    }
    return true;
}

bool EngineDownloader::isEngineMissing() { return isEngineMissing(appDir()); }

QString EngineDownloader::engineExe() { return desktop::join(appDir(), desktop::engineExecutableName()); }

QString EngineDownloader::versionMarker() { return desktop::join(appDir(), QString::fromUtf8("engine_version.txt")); }

// Tells two cases apart: nullopt when the marker cannot be opened, and an empty string when it
// exists but is blank.
std::optional<QString> EngineDownloader::installedVersion() {
    QFile marker(versionMarker());
    if (!marker.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(marker.readAll()).trimmed();
}

QCoro::Task<QString> EngineDownloader::_sha256OfFile(QString path) { co_return co_await sha256OfFile(path); }

// A quiet check: a failed request, a status other than 200 and an unreadable manifest all end as
// nullopt. Callers who need the reason get it from downloadAndInstall, which fetches the manifest
// itself.
QCoro::Task<std::optional<EngineManifest>> EngineDownloader::fetchEngineManifest() {
    QNetworkAccessManager client;
    try {
        const QUrl url(engineManifestUrl());
        const WholeReply reply = co_await fetchWhole(&client, url, timings().manifestCheckTimeout);
        if (reply.status != 200) co_return std::nullopt;
        co_return EngineManifest::parse(reply.body);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> EngineDownloader::_downloadTo(QNetworkAccessManager* client, QUrl url, QString target,
                                            qint64 expectedSize, Progress progress) {
    QFile file(target);
    // A fresh file: an existing one of this name (or a link planted there) is never written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw KovelaError(QString::fromUtf8("无法创建文件: ") + target);
    qint64 total = expectedSize;
    qint64 lastReport = 0;  // the epoch: the first chunk always reports
    const int interval = timings().progressInterval;
    // Named, not built inside the awaited call: this compiler mishandles such temporaries.
    const std::function<void(qint64)> onHead = [&total, expectedSize](qint64 length) {
        total = length >= 0 ? length : expectedSize;
    };
    const std::function<void(qint64)> onChunk = [&](qint64 received) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - lastReport < interval) return;
        lastReport = now;
        if (progress) progress(received, total);
    };
    const qint64 received =
        co_await streamToDevice(client, url, &file, timings().headTimeout, timings().idleTimeout, onHead, onChunk);
    file.flush();
    // Reported outside the interval check, so the last chunk's progress is shown even if it came
    // too soon after the previous report.
    if (progress) progress(received, total);
    file.close();
}

QStringList EngineDownloader::unsafeMembers(const QStringList& members) {
    QStringList unsafe;
    for (const QString& name : members) {
        // Covers "/x", "\x" and anything with a colon in second place, so both "C:\x" and the
        // drive-relative "C:x" are caught on every platform.
        const bool absolute = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
                              (name.size() >= 2 && name[1] == QLatin1Char(':'));
        bool climbs = false;
        // Compares whole path pieces after unifying the separators: "a\..\b" is flagged, while
        // "a..b" is an ordinary name. The replacement works on a copy, so the name is returned as
        // the archive spells it.
        for (const QString& part : QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
            if (part == QLatin1String("..")) climbs = true;
        if (absolute || climbs) unsafe << name;
    }
    return unsafe;
}

QCoro::Task<> EngineDownloader::_extract(QString package, QString destination) {
    // Nothing is unpacked from a package that cannot be read or names places outside the folder.
    QString why;
    const std::optional<QStringList> members = archiveMembers(package, &why);
    if (!members) throw KovelaError(kExtractPrefix + why);
    const QStringList unsafe = unsafeMembers(*members);
    if (!unsafe.isEmpty()) throw KovelaError(kExtractPrefix + QString::fromUtf8("安装包含有程序目录以外的路径：") + unsafe.first());

    const int limit = timings().extractTimeout;
    const QStringList tarArgs{QString::fromUtf8("-xf"), package, QString::fromUtf8("-C"), destination};
#ifdef Q_OS_WIN
    const ProcessOutcome tar = co_await runProgram(QString::fromUtf8("tar"), tarArgs, limit);
    if (tar.exitCode == 0) co_return;
    const QString command = QString::fromUtf8("Expand-Archive -Force -LiteralPath ") + psQuoted(package) +
                            QString::fromUtf8(" -DestinationPath ") + psQuoted(destination);
    const QStringList psArgs{QString::fromUtf8("-NoProfile"), QString::fromUtf8("-ExecutionPolicy"),
                             QString::fromUtf8("Bypass"), QString::fromUtf8("-Command"), command};
    const ProcessOutcome second = co_await runProgram(QString::fromUtf8("powershell"), psArgs, limit);
    if (second.exitCode != 0) {
        QString err = QString::fromLocal8Bit(second.err).trimmed();
        if (err.isEmpty()) err = QString::fromLocal8Bit(tar.err).trimmed();
        throw KovelaError(kExtractPrefix + err);
    }
#else
    // bsdtar (GNU tar reads no zip files) where the machine has it; its defaults
    // refuse ".." and do not write through links. Without it, or when it fails,
    // the client unpacks the package itself.
    const ProcessOutcome tar = co_await runProgram(QString::fromUtf8("bsdtar"), tarArgs, limit);
    if (tar.exitCode == 0) co_return;
    const QString failed = co_await unpackArchive(package, destination);
    if (!failed.isEmpty()) throw KovelaError(kExtractPrefix + failed);
#endif
}

QCoro::Task<bool> EngineDownloader::_engineAnswers(QString exe) {
    if (!QFileInfo(exe).isFile() || !QFileInfo(exe).isExecutable()) co_return false;
    const QStringList args{QString::fromUtf8("--version")};
    const ProcessOutcome answer = co_await runProgram(exe, args, timings().engineCheckTimeout);
    co_return answer.exitCode == 0 && !answer.out.trimmed().isEmpty();
}

void EngineDownloader::removeLeftovers() {
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& file : temp.entryInfoList({QString::fromLatin1(kPackagePrefix) + QStringLiteral("*.zip")},
                                                    QDir::Files | QDir::System | QDir::Hidden))
        if (ownLeftover(file) && file.absoluteFilePath() != packageInFlight()) QFile::remove(file.absoluteFilePath());
    const QDir app(appDir());
    for (const QFileInfo& stage : app.entryInfoList({QString::fromLatin1(kStagePrefix) + QStringLiteral("*")},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!stage.isSymLink()) QDir(stage.absoluteFilePath()).removeRecursively();
}

QCoro::Task<InstallResult> EngineDownloader::downloadAndInstall(Progress progress, Phase phase) {
    QNetworkAccessManager client;
    watchQuitOnce();
    // What an earlier run left (a cancelled download, an interrupted unpacking) goes first.
    removeLeftovers();
    try {
        const QUrl manifestUrl(engineManifestUrl());
        const WholeReply reply = co_await fetchWhole(&client, manifestUrl, timings().manifestTimeout);
        if (reply.status != 200) throw KovelaError(QString::fromUtf8("获取引擎信息失败（HTTP %1）").arg(reply.status));
        const std::optional<EngineManifest> manifest = EngineManifest::parse(reply.body);
        if (!manifest) throw KovelaError(QString::fromUtf8("引擎信息格式错误，请联系开发者"));
        if (manifest->url.isEmpty()) throw KovelaError(QString::fromUtf8("引擎信息缺少下载地址"));
        const QUrl packageUrl = manifestUrl.resolved(QUrl(manifest->url));

        QString package = desktop::join(QDir::toNativeSeparators(QDir::tempPath()), packageFileName(manifest->version));
        // A file of that name this user cannot remove (another user's) is left alone.
        if (QFileInfo(package).exists() || QFileInfo(package).isSymLink()) {
            QFile::remove(package);
            if (QFileInfo(package).exists() || QFileInfo(package).isSymLink())
                package = desktop::join(QDir::toNativeSeparators(QDir::tempPath()),
                                        QString::fromLatin1(kPackagePrefix) +
                                            QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".zip"));
        }
        packageInFlight() = package;
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            if (phase) phase(QString::fromUtf8("download"));
            QString message;
            try {
                co_await _downloadTo(&client, packageUrl, package, manifest->size, progress);
                break;
            } catch (const std::exception& e) {
                message = attemptMessage(e);
            }
            QFile::remove(package);
            if (attempt == kAttempts) throw KovelaError(message);
            co_await QCoro::sleepFor(std::chrono::milliseconds(timings().retryPause));
        }

        if (manifest->size >= 1 && QFileInfo(package).size() != manifest->size)
            throw KovelaError(QString::fromUtf8("引擎包大小校验失败，请检查网络后重试"));
        const QString expected = manifest->sha256.toLower();
        QString actual;
        if (!expected.isEmpty()) actual = co_await _sha256OfFile(package);
        if (expected.isEmpty() || actual != expected)
            throw KovelaError(QString::fromUtf8("引擎包完整性校验失败，请检查网络后重试"));

        if (phase) phase(QString::fromUtf8("extract"));
        co_await _installFrom(package);

        // The marker says what is installed only once everything is in place.
        QSaveFile marker(versionMarker());
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write(manifest->version.toUtf8());
            marker.commit();
        }
        dropPackageInFlight();
        co_return InstallResult{true, {}};
    } catch (const std::exception& e) {
        dropPackageInFlight();
        co_return InstallResult{false, failureText(e)};
    }
}

QCoro::Task<> EngineDownloader::_installFrom(QString package) {
    const QString incomplete = QString::fromUtf8("引擎安装不完整，请重试");
    // Unpacked beside the installed files, on the same file system, so that
    // each piece goes into place with one rename; a failure anywhere before the
    // last rename leaves the application folder as it was.
    QTemporaryDir stage(desktop::join(appDir(), QString::fromLatin1(kStagePrefix) + QStringLiteral("XXXXXX")));
    if (!stage.isValid())
        throw KovelaError(kExtractPrefix + QString::fromUtf8("无法在程序目录中创建文件：") + appDir() +
                          QString::fromUtf8("（") + stage.errorString() + QString::fromUtf8("）"));
    const QString unpacked = desktop::join(stage.path(), QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    co_await _extract(package, unpacked);
    const QString stagedEngine = desktop::join(unpacked, desktop::engineExecutableName());
    if (!co_await _engineAnswers(stagedEngine)) throw KovelaError(incomplete);

    // The engine goes last: until it is in place the install has not happened.
    QStringList entries = QDir(unpacked).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(desktop::engineExecutableName());
    entries << desktop::engineExecutableName();
    for (const QString& name : entries)
        if (!moveIntoPlace(desktop::join(unpacked, name), desktop::join(appDir(), name), stage.path()))
            throw KovelaError(incomplete);
    if (!QFileInfo(engineExe()).isFile()) throw KovelaError(incomplete);
}

}  // namespace kovela
