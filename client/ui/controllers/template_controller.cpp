#include "template_controller.h"

#include <QPointer>

#include "region_pick_controller.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/main_window.h"

namespace kovela {

TemplateController::TemplateController(MainWindow* window) : QObject(window), m_window(window) {}

QCoro::Task<> TemplateController::_openTemplate(QString kind, QString title) {
    QPointer<MainWindow> window(m_window);
    try {
        co_await m_window->communicator()->startBackend();
    } catch (const std::exception& e) {
        if (window)
            window->_appendLocal(QString::fromUtf8("error"), QString::fromUtf8("计算引擎启动失败：") + errorText(e));
        co_return;
    }
    if (!window) co_return;
    // Only the manager opened from the menu starts a region pick; one opened
    // with a picked region has its region already.
    TemplateManagerOptions options = managerOptions();
    RegionPickController* picks = m_window->regionPicks();
    if (kind == QLatin1String("ocr")) options.onStartRegionPick = [picks] { picks->_startOcrRegionPick(); };
    else if (kind == QLatin1String("bom")) options.onStartRegionPick = [picks] { picks->_startBomRegionPick(); };
    else if (kind == QLatin1String("title_bar")) options.onStartRegionPick = [picks] { picks->_startTitleRegionPick(); };
    else if (kind == QLatin1String("dxf_bom")) options.onStartRegionPick = [picks] { picks->_startDxfBomRegionPick(); };
    co_await showTemplateManagerDialog(m_window, m_window->communicator(), title, kind, std::move(options));
}

TemplateManagerOptions TemplateController::managerOptions() const {
    QPointer<MainWindow> window(m_window);
    TemplateManagerOptions options;
    options.snack = [window](const QString& text) {
        if (window) window->_snack(text);
    };
    return options;
}

QCoro::Task<> TemplateController::openManager(QString title, QString kind, std::optional<OJson> config, QString name) {
    TemplateManagerOptions options = managerOptions();
    options.initialConfig = std::move(config);
    options.initialName = name;
    co_await showTemplateManagerDialog(m_window, m_window->communicator(), title, kind, std::move(options));
}

QCoro::Task<> TemplateController::_openTemplateDir() {
    QPointer<MainWindow> window(m_window);
    const bool running = co_await m_window->_ensureBackend();
    if (!running || !window) co_return;
    try {
        const QString dir = co_await window->communicator()->templateDir();
        if (!window || dir.isEmpty()) co_return;
        // The folder is handed over as a path, never through a shell.
        if (!desktop::openFolder(dir)) throw KovelaError(QString::fromUtf8("无法打开文件夹 ") + dir);
    } catch (const std::exception& e) {
        if (window) window->_snack(QString::fromUtf8("打开模板目录失败：") + errorText(e));
    }
}

}  // namespace kovela
