/*
 * Opens the template manager dialog and the engine's template folder. The dialog is reached by two
 * paths that share one set of base options: the menu path brings the engine up first and may add a
 * region pick callback, while the other goes straight to the dialog with a configuration and name
 * already filled in.
 */
#include "template_controller.h"

#include <QPointer>

#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/dialogs/template_manager_dialog.h"

namespace kovela {

TemplateController::TemplateController(const ControllerContext& context) : ControllerBase(context) {}

QCoro::Task<> TemplateController::_openTemplate(QString kind, QString title) {
    // The controller can be destroyed while this coroutine is suspended, so the guarded pointer is
    // tested after the wait, before members are used.
    QPointer<TemplateController> self(this);
    if (!co_await ensureEngine(false) || !self) co_return;
    // Only the manager opened from the menu starts a region pick; one opened
    // with a picked region has its region already.
    TemplateManagerOptions options = managerOptions();
    if (isRegionKind(kind))
        options.onStartRegionPick = [self, kind] {
            // The dialog calls this later, so it holds the guarded pointer and its own copy of the
            // kind.
            if (self) Q_EMIT self->regionPickRequested(kind);
        };
    co_await showTemplateManagerDialog(m_parent, TemplateLibrary::of(m_link), title, kind, std::move(options));
}

TemplateManagerOptions TemplateController::managerOptions() const {
    TemplateManagerOptions options;
    options.snack = m_messages.snack;
    options.log = m_messages.log;
    return options;
}

QCoro::Task<> TemplateController::openManager(QString title, QString kind, std::optional<TemplateConfig> config, QString name) {
    TemplateManagerOptions options = managerOptions();
    options.initialConfig = std::move(config);
    options.initialName = name;
    co_await showTemplateManagerDialog(m_parent, TemplateLibrary::of(m_link), title, kind, std::move(options));
}

QCoro::Task<> TemplateController::_openTemplateDir() {
    QPointer<TemplateController> self(this);
    const bool running = co_await ensureEngine();
    if (!running || !self) co_return;
    try {
        const QString dir = co_await m_link->templateDir();
        // An empty path ends the action without a message.
        if (!self || dir.isEmpty()) co_return;
        // The folder is handed over as a path, never through a shell.
        if (!desktop::openFolder(dir)) throw KovelaError(QString::fromUtf8("无法打开文件夹 ") + dir);
    } catch (const std::exception& e) {
        // The throw above lands here too, so a folder that won't open and a failed engine request
        // give the same kind of message.
        if (self) snack(QString::fromUtf8("打开模板目录失败：") + errorText(e));
    }
}

}  // namespace kovela
