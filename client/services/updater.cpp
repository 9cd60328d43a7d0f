/*
 * Finds out whether a newer client or engine is published, and fetches and hands over the client
 * package. check() fills info and the engine fields of the one shared Updater; hasUpdate() and
 * downloadUpdate() only read info, so a check has to come first. The path downloadUpdate() returns
 * is what _applyClientUpdate() expects.
 */
#include "updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "constants.h"
#include "desktop.h"
#include "engine_downloader.h"
#include "package_download.h"
#include "process_communicator.h"
#include "update_apply.h"

namespace kovela {

namespace {

// Where the client package is saved: the Downloads folder, else the temporary folder.
QString packageTarget() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The reported location may not exist as a folder, so it is tested before use.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
    return desktop::join(QDir::toNativeSeparators(dir), QString::fromUtf8("Kovela_在线安装版.zip"));
}

// A missing or non-numeric part counts as 0: "1.2" equals "1.2.0", and in "1.2.3-beta" the part
// "3-beta" becomes 0, which ranks it below "1.2.3".
qint64 versionPart(const QStringList& parts, int i) {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const qint64 v = parts[i].toLongLong(&ok, 10);
    return ok ? v : 0;
}

}  // namespace

// Returned by reference so that it can be assigned. It is empty until then, and calling an empty
// std::function throws, so test it first.
std::function<QCoro::Task<>()>& engineStopHook() {
    static std::function<QCoro::Task<>()> s_hook;
    return s_hook;
}

Updater& Updater::instance() {
    static Updater s_instance;
    return s_instance;
}

// Parts are compared as numbers: "1.10.0" against "1.9.0" gives 10 - 9 = 1, where a text
// comparison would rank them the other way round.
qint64 Updater::_compare(const QString& a, const QString& b) {
    const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const qint64 x = versionPart(pa, i), y = versionPart(pb, i);
        if (x != y) return x - y;
    }
    return 0;
}

bool Updater::hasUpdate() const { return info.version && _compare(*info.version, QString::fromLatin1(kVersion)) > 0; }

QCoro::Task<> Updater::check(bool recheck) {
    if (checked && !recheck) co_return;
    // Set before the first suspension, so a check(false) made while this one is waiting returns at
    // once, without results yet. A failed check counts as made too; only recheck repeats it.
    checked = true;
    {
        QNetworkAccessManager network;
        try {
            const QUrl url(updateInfoUrl());
            const WholeReply reply = co_await fetchWhole(&network, url, timings.checkTimeout);
            if (reply.status == 200) UpdateInfo::readInto(decodeReplyBody(reply.body, reply.contentType), info);
        } catch (const std::exception&) {
            // A failed check leaves what an earlier one found.
        }
    }
    const std::optional<EngineManifest> manifest = co_await EngineDownloader::fetchEngineManifest();
    // Unlike info, the engine fields do not outlast a failure: without a manifest the version
    // becomes none and the size 0.
    latestEngineVersion = manifest ? std::optional<QString>(manifest->version) : std::nullopt;
    engineSize = manifest ? manifest->size : 0;
    const std::optional<QString> installed = EngineDownloader::installedVersion();
    // An engine without a version marker is never offered an update.
    engineUpdateAvailable = latestEngineVersion && !latestEngineVersion->isEmpty() && installed &&
                            _compare(*latestEngineVersion, *installed) > 0;
}

QCoro::Task<QString> Updater::_sha256OfFile(QString path) { co_return co_await sha256OfFile(path); }

QString Updater::packagePath() { return packageTarget(); }

QCoro::Task<std::optional<QString>> Updater::downloadUpdate(Progress progress) {
    if (!info.url) co_return std::nullopt;
    // A relative address in the update information is resolved against the address it was read
    // from; an absolute one is taken as it is.
    const QUrl url = QUrl(updateInfoUrl()).resolved(QUrl(*info.url));
    const QString target = packageTarget();
    const qint64 size = info.size;
    // Lowered because the comparison with the computed hash is case-sensitive.
    const QString expected = info.sha256.value_or(QString()).toLower();
    try {
        QNetworkAccessManager network;
        // Written beside the target and renamed over it when complete, so an
        // existing file or link of that name is replaced, never written through.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly)) co_return std::nullopt;
        // Shared by both callbacks: onHead replaces it with the response's length, or keeps the
        // published size if that length is below 1, and onChunk reports it.
        qint64 total = size;
        // Named, not built inside the awaited call: this compiler mishandles such temporaries.
        const std::function<void(qint64)> onHead = [&total, size](qint64 length) { total = length >= 1 ? length : size; };
        const std::function<void(qint64)> onChunk = [&total, &progress](qint64 received) {
            if (progress) progress(received, total);
        };
        // If this throws, the file is destroyed without commit() and an earlier package stays as
        // it was.
        co_await streamToDevice(&network, url, &file, timings.headTimeout, timings.idleTimeout, onHead, onChunk);
        if (!file.commit()) co_return std::nullopt;
        // The checks read the file on disk after the rename, so only a returned path stands for a
        // package that matched; a file at packagePath() alone does not.
        if (size >= 1 && QFileInfo(target).size() != size) co_return std::nullopt;
        // Without a published hash there is nothing to compare with, and the package is refused.
        if (expected.isEmpty()) co_return std::nullopt;
        const QString actual = co_await _sha256OfFile(target);
        if (actual != expected) co_return std::nullopt;
        co_return target;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Does not end the client. The caller must do that soon after a true result, as the script waits
// about 30 seconds for this process id.
bool Updater::_applyClientUpdate(const QString& package) {
    ApplyRequest request;
    request.package = package;
    request.appDir = EngineDownloader::appDir();
    request.appExe = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    request.pid = QCoreApplication::applicationPid();
    return startApplyScript(request);
}

}  // namespace kovela
