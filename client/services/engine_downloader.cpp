/*
 * Finds out whether an engine is present next to the client and, if not, fetches, checks and
 * unpacks one. An install runs in a fixed order: manifest, download to a temporary file, size and
 * hash check, listing of the archive's members, unpacking, and last the version marker. Failures
 * along the way are thrown as exceptions and turned into an InstallResult at the outer end, where
 * the temporary package is also removed. The folder override and the timings are process-wide
 * state that later calls pick up.
 */
#include "engine_downloader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <chrono>
#include <qcoro/qcorotimer.h>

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

// Names of the members of an archive, one a line; none when no lister can read it.
QCoro::Task<std::optional<QStringList>> listMembers(QString package, QString* why) {
#ifdef Q_OS_WIN
    const QString tar = QString::fromUtf8("tar");
#else
    // GNU tar reads no zip files; bsdtar does.
    const QString tar = QString::fromUtf8("bsdtar");
#endif
    const QStringList tarArgs{QString::fromUtf8("-tf"), package};
    ProcessOutcome listed = co_await runProgram(tar, tarArgs);
#ifndef Q_OS_WIN
    const QStringList unzipArgs{QString::fromUtf8("-Z1"), package};
    // The fallback overwrites `listed`, so when both programs fail the reason reported through
    // `why` is the one from unzip.
    if (listed.exitCode != 0) listed = co_await runProgram(QString::fromUtf8("unzip"), unzipArgs);
#endif
    if (listed.exitCode != 0) {
        *why = QString::fromLocal8Bit(listed.err).trimmed();
        co_return std::nullopt;
    }
    QStringList names;
    // Output ends in a newline, so "a\nb\n" splits into "a", "b" and an empty piece, which is
    // dropped. A carriage return left by Windows line ends is removed so that it does not become
    // part of the name.
    for (const QByteArray& line : listed.out.split('\n')) {
        const QString name = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (!name.isEmpty()) names << name;
    }
    co_return names;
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
    // Nothing is unpacked from a package that names places outside the folder.
    QString why;
    const std::optional<QStringList> members = co_await listMembers(package, &why);
#ifdef Q_OS_WIN
    // Without tar, Expand-Archive unpacks alone; it refuses such names itself.
    const QStringList unsafe = members ? unsafeMembers(*members) : QStringList();
#else
    if (!members) throw KovelaError(kExtractPrefix + why);
    const QStringList unsafe = unsafeMembers(*members);
#endif
    if (!unsafe.isEmpty()) throw KovelaError(kExtractPrefix + QString::fromUtf8("安装包含有程序目录以外的路径：") + unsafe.first());

#ifdef Q_OS_WIN
    const QStringList tarArgs{QString::fromUtf8("-xf"), package, QString::fromUtf8("-C"), destination};
    const ProcessOutcome tar = co_await runProgram(QString::fromUtf8("tar"), tarArgs);
    if (tar.exitCode == 0) co_return;
    // The command is a single string that PowerShell parses, hence the quoting of both paths.
    // -LiteralPath keeps brackets in a path from being read as wildcards, and -Force overwrites
    // files of an earlier install.
    const QString command = QString::fromUtf8("Expand-Archive -Force -LiteralPath ") + psQuoted(package) +
                            QString::fromUtf8(" -DestinationPath ") + psQuoted(destination);
    const QStringList psArgs{QString::fromUtf8("-NoProfile"), QString::fromUtf8("-ExecutionPolicy"),
                             QString::fromUtf8("Bypass"), QString::fromUtf8("-Command"), command};
    const ProcessOutcome second = co_await runProgram(QString::fromUtf8("powershell"), psArgs);
#else
    // bsdtar's defaults refuse ".." and strip a leading "/" and do not write through links.
    const QStringList tarArgs{QString::fromUtf8("-xf"), package, QString::fromUtf8("-C"), destination};
    const ProcessOutcome tar = co_await runProgram(QString::fromUtf8("bsdtar"), tarArgs);
    if (tar.exitCode == 0) co_return;
    // -o overwrites without asking; otherwise unzip would prompt when files of an earlier install
    // exist.
    const QStringList unzipArgs{QString::fromUtf8("-o"), QString::fromUtf8("-q"), package, QString::fromUtf8("-d"), destination};
    const ProcessOutcome second = co_await runProgram(QString::fromUtf8("unzip"), unzipArgs);
#endif
    if (second.exitCode != 0) {
        QString err = QString::fromLocal8Bit(second.err).trimmed();
        // The second program's error text is preferred, with the first one's used when the second
        // said nothing.
        if (err.isEmpty()) err = QString::fromLocal8Bit(tar.err).trimmed();
        throw KovelaError(kExtractPrefix + err);
    }
}

QCoro::Task<InstallResult> EngineDownloader::downloadAndInstall(Progress progress, Phase phase) {
    QNetworkAccessManager client;
    QString package;
    // `package` is empty until the temporary name is chosen, so a failure while handling the
    // manifest removes nothing.
    auto dropPackage = [&package] {
        if (!package.isEmpty()) QFile::remove(package);
    };
    try {
        const QUrl manifestUrl(engineManifestUrl());
        const WholeReply reply = co_await fetchWhole(&client, manifestUrl, timings().manifestTimeout);
        if (reply.status != 200) throw KovelaError(QString::fromUtf8("获取引擎信息失败（HTTP %1）").arg(reply.status));
        const std::optional<EngineManifest> manifest = EngineManifest::parse(reply.body);
        if (!manifest) throw KovelaError(QString::fromUtf8("引擎信息格式错误，请联系开发者"));
        if (manifest->url.isEmpty()) throw KovelaError(QString::fromUtf8("引擎信息缺少下载地址"));
        // A relative address in the manifest is resolved against the manifest's own address; an
        // absolute one is used as it is.
        const QUrl packageUrl = manifestUrl.resolved(QUrl(manifest->url));

        package = desktop::join(QDir::toNativeSeparators(QDir::tempPath()),
                                QString::fromUtf8("kovela_engine_%1.zip").arg(QDateTime::currentMSecsSinceEpoch()));
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            if (phase) phase(QString::fromUtf8("download"));
            QString message;
            try {
                co_await _downloadTo(&client, packageUrl, package, manifest->size, progress);
                break;
            } catch (const std::exception& e) {
                // Only the message is kept here because C++ does not allow co_await inside a catch
                // block; the clean-up and the pause follow after it.
                message = attemptMessage(e);
            }
            // Must come before the next attempt: _downloadTo creates the file with NewOnly and
            // would fail on a partial one left behind.
            QFile::remove(package);
            if (attempt == kAttempts) throw KovelaError(message);
            co_await QCoro::sleepFor(std::chrono::milliseconds(timings().retryPause));
        }

        // A manifest size of 0 or less means the size is not checked. A mismatch ends the install
        // without another download, since the retry loop is already over.
        if (manifest->size >= 1 && QFileInfo(package).size() != manifest->size)
            throw KovelaError(QString::fromUtf8("引擎包大小校验失败，请检查网络后重试"));
        const QString expected = manifest->sha256.toLower();
        QString actual;
        if (!expected.isEmpty()) actual = co_await _sha256OfFile(package);
        // The hash is mandatory: a manifest without one fails here. Only the manifest's side is
        // lower-cased, so the comparison relies on lower-case digits from _sha256OfFile.
        if (expected.isEmpty() || actual != expected)
            throw KovelaError(QString::fromUtf8("引擎包完整性校验失败，请检查网络后重试"));

        if (phase) phase(QString::fromUtf8("extract"));
        co_await _extract(package, appDir());
        // The archive has to place the executable directly in the application folder; one nested
        // in a subfolder counts as incomplete.
        if (!QFileInfo(engineExe()).isFile()) throw KovelaError(QString::fromUtf8("引擎安装不完整，请重试"));

        // The marker says what is installed only once everything is in place.
        QSaveFile marker(versionMarker());
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write(manifest->version.toUtf8());
            // QSaveFile writes to a temporary file and replaces the marker only on commit; without
            // this call the new version text would be discarded.
            marker.commit();
        }
        dropPackage();
        co_return InstallResult{true, {}};
    } catch (const std::exception& e) {
        dropPackage();
        co_return InstallResult{false, failureText(e)};
    }
}

}  // namespace kovela
