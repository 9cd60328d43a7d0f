/*
 * Exports a finished task's result by collecting the choices in dialogs and handing the writing to
 * the engine link. The menu entries start either the direct path, which asks for a split field if
 * needed and then for a file name, or the Excel-template dialog. Both paths first require a result
 * and no running task. Cancelling a dialog in the direct path ends the export without a message.
 */
#include "export_controller.h"

#include "ui/dialogs/dialog_await.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "services/config_manager.h"
#include "services/engine_ops.h"
#include "services/process_communicator.h"
#include "services/win_save_dialog.h"
#include "ui/dialogs/excel_template_export_dialog.h"
#include "ui/dialogs/export_reply.h"
#include "ui/dialogs/split_field_dialog.h"
#include "ui/main_state.h"
#include "ui/menu_entry.h"
#include "services/prompter.h"

namespace kovela {

ExportController::ExportController(const ControllerContext& context) : ControllerBase(context) {}

bool ExportController::_canExport() const {
    const MainState* state = m_state;
    return !state->resultTaskId.isEmpty() && state->activeTasks.isEmpty();
}

QString ExportController::extensionOf(const QString& format) {
    if (format == QLatin1String("csv")) return QStringLiteral("csv");
    if (format == QLatin1String("json")) return QStringLiteral("json");
    if (format == QLatin1String("sqlite")) return QStringLiteral("db");
    // Covers both "excel" and "split_excel", which write ordinary workbooks.
    return QStringLiteral("xlsx");
}

QCoro::Task<std::optional<QString>> ExportController::askSplitField() {
    DialogOwner<SplitFieldDialog> dialog(new SplitFieldDialog(m_parent));
    const int result = co_await openAndWait(dialog.get());
    // The owner tests as null if the dialog was destroyed while open, for example along with its
    // parent, so it is checked before the field is read.
    if (!dialog || result != QDialog::Accepted) co_return std::nullopt;
    // Blank input comes back as an empty string, not as nullopt; _exportAs treats the two alike
    // and stops.
    co_return std::optional<QString>(dialog->fieldEdit()->text().trimmed());
}

// The format is taken by value because the coroutine still needs it after its dialogs have closed,
// when a caller's string may be gone.
QCoro::Task<> ExportController::_exportAs(QString format) {
    QPointer<ExportController> self(this);
    if (!_canExport()) {
        snack(QString::fromUtf8("请先完成一次解析任务"));
        co_return;
    }
    QString splitField;
    const bool split = format == QLatin1String("split_excel");
    if (split) {
        const auto field = co_await askSplitField();
        if (!self || !field || field->isEmpty()) co_return;
        splitField = *field;
    }
    const QString extension = extensionOf(format);
    QStringList extensions;
    extensions << extension;
    // Suggests a name with the matching extension, so "sqlite" offers "解析结果.db". self is tested
    // again here because the split-field dialog may have suspended the coroutine.
    const auto chosen = co_await WinSaveDialog::instance().show(extensions, QString::fromUtf8("解析结果.") + extension,
                                                                QString::fromUtf8("另存为"), self ? m_prompter : nullptr);
    if (!self || !chosen || chosen->isEmpty()) co_return;
    const QString path = *chosen;

    ExportOptions options;
    // Set only for a split export; other formats leave the option at its default.
    if (split) options.splitField = splitField;
    options.bomPerFileSheet = ConfigManager::instance().config.bomPerFileSheet;
    // Copied before the engine call, so the request stays with one task even if the state changes
    // while it runs.
    const QString taskId = m_state->resultTaskId;

    OpResult reply;
    try {
        reply = co_await m_link->exportResult(taskId, format, path, options);
    } catch (const std::exception& e) {
        if (self) snack(QString::fromUtf8("导出失败：") + errorText(e));
        co_return;
    }
    if (!self) co_return;
    const ExportOutcome outcome = exportOutcome(reply, path, /*usePaths=*/true);
    snack(outcome.text);
    if (outcome.success) log(QString::fromUtf8("info"), outcome.text);
}

QCoro::Task<> ExportController::_exportByTemplate() {
    if (!_canExport()) {
        snack(QString::fromUtf8("请先完成一次解析任务"));
        co_return;
    }
    co_await showExcelTemplateExportDialog(m_parent, exportOperationOf(m_link), m_prompter, m_state->resultTaskId,
                                           m_messages.snack);
}

// Builds a new menu on each call, owned by `parent`; with a null parent the caller must delete it.
// The two label sets lead to the same actions and differ in wording and object name only.
QMenu* ExportController::buildExportMenu(bool statusBarLabels, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(statusBarLabels ? QStringLiteral("exportButtonMenu") : QStringLiteral("exportMenu"));
    // The controller owns the work; the menu only asks for it.
    QPointer<ExportController> self(this);
    const QIcon icon = menuIcon(QStyle::SP_DialogSaveButton);
    // The inner lambda copies `format`, since the parameter is a reference to a temporary that is
    // gone long before the entry is clicked. The guard makes an entry do nothing once the
    // controller has been destroyed.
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
