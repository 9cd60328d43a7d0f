#pragma once
// The update check of the menu and of the start: asks whether to update, then
// runs the client update (download, hand-over, exit) or the engine reinstall.
#include <QVariant>
#include <functional>
#include <optional>

#include "controller_base.h"
#include "services/updater.h"

namespace kovela {

class UpdateController : public ControllerBase {
    Q_OBJECT
public:
    explicit UpdateController(const ControllerContext& context, Updater* updater = &Updater::instance());

    QCoro::Task<> checkAndPrompt(bool silent = false);
    // "client", "engine" or none.
    QCoro::Task<std::optional<QString>> _prompt(bool silent);
    QCoro::Task<> _clientFlow();
    QCoro::Task<> _engineFlow();
    // Runs `task` under a progress dialog that cannot be dismissed; the task's
    // value, or an invalid QVariant when it failed.
    using ProgressTask = std::function<QCoro::Task<QVariant>(Updater::Progress)>;
    QCoro::Task<QVariant> _runWithProgress(QString title, ProgressTask task);
    QCoro::Task<> _alert(QString message);

    // Seams: the application folder whose writability decides whether the client
    // may update itself, the pause before the hand-over, and the hand-over itself
    // (true once the apply script runs).
    QString appDir;
    int handOverDelayMs = 600;
    std::function<bool(const QString& package)> applyUpdate;

private:
    Updater* m_updater;
};

}  // namespace kovela
