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
    if (m_messages.confirmSaved) m_messages.confirmSaved();
}

void SettingsController::saveFailed(const std::exception& e) const {
    const QString text = QStringLiteral("设置保存失败：") + errorText(e);
    log(QStringLiteral("error"), text);
    snack(text);
}

// Temporaries inside a co_await expression are destroyed twice by GCC 12:
// every callback handed to a dialog is a named local first.
std::function<void()> SettingsController::confirmSavedCallback() {
    QPointer<SettingsController> self(this);
    return [self] {
        if (self) self->confirmSaved();
    };
}

QCoro::Task<> SettingsController::_openSettings() {
    const std::function<void()> confirm = confirmSavedCallback();
    co_await showGlobalSettingsDialog(m_prompter, confirm);
}

QCoro::Task<> SettingsController::_openHotfolder() {
    ProcessCommunicator* link = m_link;
    HotFolderOps ops;
    // Both start the engine when it is not running; a failure reaches the dialog as an error.
    ops.start = [link](HotFolderConfig config) -> QCoro::Task<OpResult> {
        co_await link->startBackend();
        co_return co_await link->hotfolderStart(std::move(config));
    };
    ops.stop = [link]() -> QCoro::Task<> {
        co_await link->startBackend();
        co_await link->hotfolderStop();
    };
    co_await showHotfolderDialog(m_prompter, ops);
}

QCoro::Task<> SettingsController::_openAfterTask() {
    QPointer<SettingsController> self(this);
    const std::function<void()> confirm = confirmSavedCallback();
    try {
        co_await showAfterTaskDialog(m_prompter, confirm);
    } catch (const std::exception& e) {
        if (self) saveFailed(e);
    }
}

QCoro::Task<> SettingsController::_openShareSettings() {
    if (!co_await ensureEngine()) co_return;
    ProcessCommunicator* link = m_link;
    const ShareConfigOp shareConfig = [link](QString dir) -> QCoro::Task<OpResult> {
        co_return co_await link->shareConfig(std::move(dir));
    };
    const std::function<void()> confirm = confirmSavedCallback();
    co_await showShareTemplateDialog(m_prompter, shareConfig, confirm);
}

}  // namespace kovela
