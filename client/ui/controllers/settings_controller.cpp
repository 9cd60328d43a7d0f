/*
 * Opens the settings dialogs and gives each one the callbacks it needs to save or to reach the
 * engine. Each dialog runs as a coroutine, so the controller can be destroyed while one is open.
 * Callbacks that use the controller therefore hold a QPointer and test it, while engine operations
 * capture just the link.
 */
#include "settings_controller.h"

#include <QPointer>

#include "ui/dialogs/after_task_dialog.h"
#include "ui/dialogs/global_settings_dialog.h"
#include "ui/dialogs/hot_folder_dialog.h"
#include "ui/dialogs/share_template_dialog.h"
#include "services/errors.h"
#include "services/process_communicator.h"

namespace kovela {

SettingsController::SettingsController(const ControllerContext& context) : ControllerBase(context) {}

void SettingsController::confirmSaved() const {
    // The confirmation is an optional hook, and without one a save passes silently.
    if (m_messages.confirmSaved) m_messages.confirmSaved();
}

void SettingsController::saveFailed(const std::exception& e) const {
    const QString text = QStringLiteral("设置保存失败：") + errorText(e);
    log(QStringLiteral("error"), text);
    snack(text);
}

QCoro::Task<> SettingsController::_openSettings() {
    QPointer<SettingsController> self(this);
    co_await showGlobalSettingsDialog(m_prompter, [self] {
        if (self) self->confirmSaved();
    });
}

QCoro::Task<> SettingsController::_openHotfolder() {
    QPointer<SettingsController> self(this);
    ProcessCommunicator* link = m_link;
    HotFolderOps ops;
    // Both start the engine when it is not running; a failure reaches the dialog as an error.
    ops.start = [link](HotFolderConfig config) -> QCoro::Task<OpResult> {
        // The engine is started before each hot folder command, so the dialog itself can open
        // without a running engine.
        co_await link->startBackend();
        co_return co_await link->hotfolderStart(std::move(config));
    };
    ops.stop = [link]() -> QCoro::Task<> {
        co_await link->startBackend();
        co_await link->hotfolderStop();
    };
    co_await showHotfolderDialog(m_prompter, std::move(ops));
}

QCoro::Task<> SettingsController::_openAfterTask() {
    QPointer<SettingsController> self(this);
    try {
        co_await showAfterTaskDialog(m_prompter, [self] {
            if (self) self->confirmSaved();
        });
    } catch (const std::exception& e) {
        // A write error can surface after the controller is gone, and then nobody is left to
        // report it.
        if (self) saveFailed(e);
    }
}

QCoro::Task<> SettingsController::_openShareSettings() {
    QPointer<SettingsController> self(this);
    // Sharing needs the engine, so the dialog does not open when ensureEngine answers false.
    if (!co_await ensureEngine()) co_return;
    ProcessCommunicator* link = m_link;
    co_await showShareTemplateDialog(
        m_prompter, [link](QString dir) -> QCoro::Task<OpResult> { co_return co_await link->shareConfig(std::move(dir)); },
        [self] {
            if (self) self->confirmSaved();
        });
}

}  // namespace kovela
