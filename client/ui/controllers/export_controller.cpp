#include "export_controller.h"

#include "ui/dialogs/dialog_await.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "models/ordered_json.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "services/win_save_dialog.h"
#include "ui/dialogs/excel_template_export_dialog.h"
#include "ui/dialogs/export_reply.h"
#include "ui/dialogs/split_field_dialog.h"
#include "ui/main_state.h"
#include "ui/menu_entry.h"
#include "ui/main_window.h"
#include "ui/prompter.h"

namespace kovela {

ExportController::ExportController(MainWindow* window) : QObject(window), m_window(window) {}

bool ExportController::_canExport() const {
    const MainState* state = m_window->state();
    return !state->resultTaskId.isEmpty() && state->activeTasks.isEmpty();
}

QString ExportController::extensionOf(const QString& format) {
    if (format == QLatin1String("csv")) return QStringLiteral("csv");
    if (format == QLatin1String("json")) return QStringLiteral("json");
    if (format == QLatin1String("sqlite")) return QStringLiteral("db");
    return QStringLiteral("xlsx");
}

QCoro::Task<std::optional<QString>> ExportController::askSplitField() {
    DialogOwner<SplitFieldDialog> dialog(new SplitFieldDialog(m_window));
    const int result = co_await openAndWait(dialog.get());
    if (!dialog || result != QDialog::Accepted) co_return std::nullopt;
    co_return std::optional<QString>(dialog->fieldEdit()->text().trimmed());
}

QCoro::Task<> ExportController::_exportAs(QString format) {
    QPointer<MainWindow> window(m_window);
    if (!_canExport()) {
        m_window->_snack(QString::fromUtf8("请先完成一次解析任务"));
        co_return;
    }
    QString splitField;
    const bool split = format == QLatin1String("split_excel");
    if (split) {
        const auto field = co_await askSplitField();
        if (!window || !field || field->isEmpty()) co_return;
        splitField = *field;
    }
    const QString extension = extensionOf(format);
    QStringList extensions;
    extensions << extension;
    const auto chosen = co_await WinSaveDialog::instance().show(extensions, QString::fromUtf8("解析结果.") + extension,
                                                                QString::fromUtf8("另存为"), window ? window->prompter() : nullptr);
    if (!window || !chosen || chosen->isEmpty()) co_return;
    const QString path = *chosen;

    OrderedJson options;
    if (split) options.add(QString::fromUtf8("split_field"), splitField);
    options.add(QString::fromUtf8("bom_per_file_sheet"), ConfigManager::instance().config.bomPerFileSheet);
    const QString taskId = window->state()->resultTaskId;

    QJsonObject reply;
    try {
        reply = co_await window->communicator()->exportResult(taskId, format, path, options.text());
    } catch (const std::exception& e) {
        if (window) window->_snack(QString::fromUtf8("导出失败：") + errorText(e));
        co_return;
    }
    if (!window) co_return;
    const ExportOutcome outcome = exportOutcome(reply, path, /*usePaths=*/true);
    window->_snack(outcome.text);
    if (outcome.success) window->_appendLocal(QString::fromUtf8("info"), outcome.text);
}

QCoro::Task<> ExportController::_exportByTemplate() {
    if (!_canExport()) {
        m_window->_snack(QString::fromUtf8("请先完成一次解析任务"));
        co_return;
    }
    co_await showExcelTemplateExportDialog(m_window, m_window->communicator(), m_window->state()->resultTaskId);
}

QMenu* ExportController::buildExportMenu(bool statusBarLabels, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(statusBarLabels ? QStringLiteral("exportButtonMenu") : QStringLiteral("exportMenu"));
    // The controller owns the work; the menu only asks for it.
    QPointer<ExportController> self(this);
    const QIcon icon = menuIcon(QStyle::SP_DialogSaveButton);
    auto direct = [self, menu, icon](const QString& label, const QString& format) {
        _mi(menu, label, icon, [self, format] { if (self) self->_exportAs(format); });
    };
    direct(statusBarLabels ? QStringLiteral("导出普通 Excel") : QStringLiteral("导出 Excel"), QStringLiteral("excel"));
    _mi(menu, QStringLiteral("按 Excel 模板导出..."), icon, [self] { if (self) self->_exportByTemplate(); });
    direct(QStringLiteral("导出 CSV"), QStringLiteral("csv"));
    direct(QStringLiteral("导出 JSON"), QStringLiteral("json"));
    direct(QStringLiteral("导出 SQLite"), QStringLiteral("sqlite"));
    direct(statusBarLabels ? QStringLiteral("拆分导出 Excel") : QStringLiteral("拆分导出 Excel..."), QStringLiteral("split_excel"));
    return menu;
}

}  // namespace kovela
