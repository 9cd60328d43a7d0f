/*
 * Leads the user from an update check to an installed client or engine. A check is followed by one
 * prompt, whose answer picks the client flow or the engine flow, and both download behind a shared
 * progress dialog. The client flow ends by handing the package over and exiting the application,
 * while the engine flow stays in the running program and reports the outcome. Since each wait can
 * outlast the controller or its parent window, the flows test both before going on.
 */
#include "update_controller.h"

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <qcoro/qcorotimer.h>

#include "constants.h"
#include "services/engine_downloader.h"
#include "services/update_apply.h"
#include "ui/dialogs/update_dialogs.h"
#include "ui/app_exit.h"
#include "services/prompter.h"

namespace kovela {

UpdateController::UpdateController(const ControllerContext& context, Updater* updater)
    : ControllerBase(context), m_updater(updater) {
    // Kept as a replaceable callable. It holds the plain updater pointer, so the updater must
    // outlive it.
    applyUpdate = [updater](const QString& package) { return updater->_applyClientUpdate(package); };
}

QCoro::Task<> UpdateController::checkAndPrompt(bool silent) {
    QPointer<UpdateController> self(this);
    // The quiet check after start-up first shows, once, why the last update could not be put in place.
    if (silent) {
        if (const std::optional<QString> notice = takeUpdateFailureNotice(m_updater->packagePath())) {
            const QString text = *notice;
            log(QStringLiteral("error"), text);
            co_await _alert(text);
            if (!self || !m_parent) co_return;
        }
    }
    // A silent check reuses an earlier check of this process; the menu always asks again.
    co_await m_updater->check(!silent);
    if (!self || !m_parent) co_return;
    // The quiet check does not open its question over another one (the first
    // start's shortcut notice, a dialog the user opened): it waits its turn.
    while (silent && QApplication::activeModalWidget()) {
        // Sleeping in half-second steps keeps the event loop running, so the user can close the
        // other dialog meanwhile.
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!self || !m_parent) co_return;
    }
    const std::optional<QString> answer = co_await _prompt(silent);
    // No answer means nothing was on offer or the prompt was closed without a choice.
    if (!self || !m_parent || !answer) co_return;
    if (*answer == QLatin1String("engine")) co_await _engineFlow();
    else co_await _clientFlow();
}

QCoro::Task<std::optional<QString>> UpdateController::_prompt(bool silent) {
    const bool client = m_updater->hasUpdate();
    const bool engine = m_updater->engineUpdateAvailable;
    if (!client && !engine) {
        // A silent check that finds nothing ends without a dialog; only a check the user asked for
        // is told so.
        if (!silent) {
            const QString upToDate =
                QString::fromUtf8("当前已是最新版本（客户端 v") + QString::fromLatin1(kVersion) + QString::fromUtf8("）。");
            co_await _alert(upToDate);
        }
        co_return std::nullopt;
    }
    UpdateOffer offer;
    if (client) {
        offer.clientVersion = m_updater->info.version;
        offer.changelog = m_updater->info.changelog;
    }
    if (engine) {
        offer.engineVersion = m_updater->latestEngineVersion;
        offer.engineSize = m_updater->engineSize;
    }
    offer.forced = m_updater->info.force;
    // A set appDir takes precedence over the downloader's folder.
    const QString folder = appDir.isEmpty() ? EngineDownloader::appDir() : appDir;
    offer.replaceable = canReplaceAppFolder(folder);
    // The folder is named in the offer only when it can't be replaced and isn't a system location.
    if (!offer.replaceable && !isSystemAppFolder(folder)) offer.readOnlyFolder = folder;
    QPointer<UpdateController> self(this);
    auto* dialog = new UpdatePromptDialog(offer, m_parent);
    const int result = co_await m_prompter->run(dialog);
    if (!self) co_return std::nullopt;
    if (result == kUpdateClient) co_return QString::fromUtf8("client");
    if (result == kUpdateEngine) co_return QString::fromUtf8("engine");
    co_return std::nullopt;
}

QCoro::Task<> UpdateController::_clientFlow() {
    QPointer<UpdateController> self(this);
    Updater* updater = m_updater;
    // Arguments of awaited calls are named first: this compiler mishandles
    // temporaries such as lambdas turned into std::function inside co_await.
    const ProgressTask download = [updater](Updater::Progress progress) -> QCoro::Task<QVariant> {
        // A missing path becomes an invalid QVariant, which is how the progress wrapper and the
        // caller recognise a failed download.
        const std::optional<QString> path = co_await updater->downloadUpdate(progress);
        co_return path ? QVariant(*path) : QVariant();
    };
    const QString title = QString::fromUtf8("正在下载更新包");
    const QVariant package = co_await _runWithProgress(title, download);
    if (!self || !m_parent) co_return;
    if (!package.isValid()) {
        const QString failed = QString::fromUtf8("更新包下载失败，请检查网络后重试，或到官网手动下载。");
        co_await _alert(failed);
        co_return;
    }
    // The engine is stopped only once the package is there, so a failed download leaves it
    // running.
    if (const auto& stop = engineStopHook()) co_await stop();
    if (!self || !m_parent) co_return;
    QPointer<FixedDialog> notice(makeRestartNotice(m_parent));
    // open() returns at once, and the sleep below gives the notice time on screen before the
    // hand-over starts.
    notice->open();
    co_await QCoro::sleepFor(std::chrono::milliseconds(handOverDelayMs));
    if (!self) co_return;
    if (!applyUpdate(package.toString())) {
        // The restart notice has to go before the failure message, since no restart follows. It
        // may already have been destroyed during the sleep.
        if (notice) {
            notice->finish(0);
            delete notice.data();
        }
        const QString failed = applyFailureMessage(package.toString());
        co_await _alert(failed);
        co_return;
    }
    // Reached only after a successful hand-over; on every failure the application keeps running.
    appExitHandler()(0);
}

QCoro::Task<> UpdateController::_engineFlow() {
    QPointer<UpdateController> self(this);
    // Unlike the client flow, the engine is stopped before the download, because download and
    // installation are one call here.
    if (const auto& stop = engineStopHook()) co_await stop();
    if (!self || !m_parent) co_return;
    const ProgressTask reinstall = [](Updater::Progress progress) -> QCoro::Task<QVariant> {
        // While unpacking the dialog shows "准备中…" again.
        const EngineDownloader::Phase phase = [progress](const QString& name) {
            if (name == QLatin1String("extract") && progress) progress(0, 0);
        };
        const InstallResult result = co_await EngineDownloader::downloadAndInstall(progress, phase);
        // A failed installation is a valid QVariant holding false, whereas an exception leaves an
        // invalid one. The caller's toBool() gives false for both.
        co_return QVariant(result.success);
    };
    const QString title = QString::fromUtf8("正在更新识别引擎");
    const QVariant installed = co_await _runWithProgress(title, reinstall);
    if (!self || !m_parent) co_return;
    const QString outcome = installed.toBool() ? QString::fromUtf8("识别引擎已更新完成。")
                                               : QString::fromUtf8("识别引擎更新失败，请检查网络后重试。");
    co_await _alert(outcome);
}

QCoro::Task<QVariant> UpdateController::_runWithProgress(QString title, ProgressTask task) {
    QPointer<UpdateProgressDialog> dialog(new UpdateProgressDialog(title, m_parent));
    dialog->open();
    // The callback may fire after the dialog is gone, so it checks the guarded pointer first.
    const Updater::Progress progress = [dialog](qint64 received, qint64 total) {
        if (dialog) dialog->setProgress(received, total);
    };
    QVariant result;
    try {
        result = co_await task(progress);
    } catch (const std::exception&) {
        // The exception's text is dropped here; callers see only an invalid result and show their
        // own message.
        result = QVariant();
    }
    if (dialog) {
        // Accepted stands for any valid result, including a QVariant holding false.
        dialog->finish(result.isValid() ? QDialog::Accepted : QDialog::Rejected);
        dialog->deleteLater();
    }
    co_return result;
}

QCoro::Task<> UpdateController::_alert(QString message) {
    const QString title = QString::fromUtf8("检查更新"), button = QString::fromUtf8("确定");
    co_await m_prompter->message(title, message, button);
}

}  // namespace kovela
