/*
 * Collects a template, an output path and the BOM choice, then runs the export of one task with
 * them. The buttons start the coroutines chooseOutput and exportNow, which suspend while the save
 * dialog or the engine works. The dialog may be closed and deleted during that time, so both test
 * a QPointer to it before touching it again. Errors raised by the request go to the red line,
 * while an answer, good or bad, closes the dialog and is announced through the snack callback.
 */
#include "excel_template_export_dialog.h"

#include "dialog_await.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "dialog_blocks.h"
#include "export_reply.h"
#include "services/errors.h"
#include "services/win_save_dialog.h"

namespace kovela {

ExcelTemplateExportDialog::ExcelTemplateExportDialog(ExportOperation exportResult, Prompter* prompter, QString taskId,
                                                     std::function<void(QString)> snack, QWidget* parent)
    : QDialog(parent),
      m_exportResult(std::move(exportResult)),
      m_prompter(prompter),
      m_taskId(std::move(taskId)),
      m_snack(std::move(snack)),
      m_template(new QLineEdit),
      m_output(new QLineEdit),
      m_withBom(dlgCheck(QStringLiteral("包含 BOM 明细 Sheet"), true)),
      m_error(new QLabel(this)) {
    setObjectName(QStringLiteral("excelTemplateExportDialog"));
    setWindowTitle(QStringLiteral("按 Excel 模板导出"));
    setFixedWidth(470);
    // Named before dlgFileField runs, because that derives the name of the browse button,
    // "templatePathBrowse", from it.
    m_template->setObjectName(QStringLiteral("templatePath"));
    m_output->setObjectName(QStringLiteral("outputPath"));
    // Typing is blocked, so the user sets the path through the save dialog in chooseOutput.
    m_output->setReadOnly(true);
    m_withBom->setObjectName(QStringLiteral("withBomSheet"));

    auto* v = new QVBoxLayout(this);
    QStringList extensions{QStringLiteral("xlsx"), QStringLiteral("xlsm")};
    v->addWidget(dlgFileField(m_template, QStringLiteral("Excel 模板文件"), extensions, prompter));

    auto* outputRow = new QWidget(this);
    auto* h = new QHBoxLayout(outputRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(dlgField(m_output, QStringLiteral("输出文件")), 1);
    auto* saveAs = new QPushButton(QStringLiteral("另存为"), outputRow);
    saveAs->setObjectName(QStringLiteral("saveAs"));
    h->addWidget(saveAs, 0, Qt::AlignBottom);
    v->addWidget(outputRow);
    v->addWidget(m_withBom);

    m_error->setObjectName(QStringLiteral("errorLine"));
    // The dialog's width is fixed, so a long message has to wrap downwards.
    m_error->setWordWrap(true);
    QFont small = m_error->font();
    small.setPointSizeF(11);
    m_error->setFont(small);
    m_error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    m_error->hide();
    v->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // ActionRole keeps the button box from emitting accepted; the dialog stays open until
    // exportNow closes it.
    QPushButton* exportButton = buttons->addButton(QStringLiteral("导 出"), QDialogButtonBox::ActionRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    exportButton->setObjectName(QStringLiteral("export"));
    v->addWidget(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveAs, &QPushButton::clicked, this, [this] { chooseOutput(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportNow(); });
}

// isHidden reports the line's own hide flag, so the text can be read even while the dialog itself
// is not shown; isVisible would be false then.
QString ExcelTemplateExportDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void ExcelTemplateExportDialog::setError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QCoro::Task<> ExcelTemplateExportDialog::chooseOutput() {
    QPointer<ExcelTemplateExportDialog> self(this);
    QStringList extensions;
    extensions << QString::fromUtf8("xlsx");
    const auto path = co_await WinSaveDialog::instance().show(extensions, QString::fromUtf8("解析结果.xlsx"),
                                                              QString::fromUtf8("另存为"), m_prompter);
    // Without a chosen path the former output path stays.
    if (self && path) m_output->setText(*path);
}

QCoro::Task<> ExcelTemplateExportDialog::exportNow() {
    QPointer<ExcelTemplateExportDialog> self(this);
    // Both paths are copied before the wait, so the final message names the file that was asked
    // for even if the dialog is gone.
    const QString templatePath = m_template->text().trimmed();
    const QString outputPath = m_output->text().trimmed();
    if (templatePath.isEmpty() || outputPath.isEmpty()) {
        setError(QString::fromUtf8("请选择模板文件与输出路径"));
        co_return;
    }
    ExportOptions options;
    options.templatePath = templatePath;
    options.withBomSheet = m_withBom->isChecked();
    // Kept outside the dialog: the answer is shown even if the dialog went away.
    const std::function<void(QString)> snack = m_snack;
    OpResult reply;
    try {
        reply = co_await m_exportResult(m_taskId, QString::fromUtf8("excel_template"), outputPath, options);
    } catch (const std::exception& e) {
        // The dialog stays open with its fields intact, so the user can correct them and export
        // again.
        if (self) setError(QString::fromUtf8("导出失败：") + kovela::errorText(e));
        co_return;
    }
    // Reached for every answer, including one with success false; exportOutcome then words the
    // failure for the snack.
    if (self) self->accept();
    if (snack) snack(exportOutcome(reply, outputPath, /*usePaths=*/false).text);
}

QCoro::Task<> showExcelTemplateExportDialog(QWidget* parent, ExportOperation exportResult, Prompter* prompter,
                                            QString taskId, std::function<void(QString)> snack) {
    // The owner deletes the dialog once the wait is over. Cancelling during a running export ends
    // this wait too, while exportNow continues by itself and reports through its own copy of the
    // callback.
    DialogOwner<ExcelTemplateExportDialog> dialog(
        new ExcelTemplateExportDialog(std::move(exportResult), prompter, taskId, std::move(snack), parent));
    co_await openAndWait(dialog.get());
}

}  // namespace kovela
