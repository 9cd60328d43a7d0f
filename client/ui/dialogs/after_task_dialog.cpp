/*
 * Edits the actions that follow a task and stores them in the configuration. showAfterTaskDialog
 * fills the dialog from the stored object and runs it through the prompter. On acceptance a
 * handler merges the edited values into the live configuration while the dialog still exists; the
 * coroutine then saves and calls the confirmation. A cancelled dialog changes nothing.
 */
#include "after_task_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "constants.h"
#include "dialog_blocks.h"
#include "services/config_manager.h"
#include "services/prompter.h"

namespace kovela {

AfterTaskDialog::AfterTaskDialog(const AfterTaskConfig& c, Prompter* prompter, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("afterTaskDialog"));
    setWindowTitle(QStringLiteral("任务完成后动作"));
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    m_copySuccess = new QLineEdit(c.copySuccessDir);
    m_copySuccess->setObjectName(QStringLiteral("copySuccessDir"));
    column->addWidget(dlgDirField(m_copySuccess, QStringLiteral("解析成功文件复制到"), prompter));
    m_moveFail = new QLineEdit(c.moveFailDir);
    m_moveFail->setObjectName(QStringLiteral("moveFailDir"));
    column->addWidget(dlgDirField(m_moveFail, QStringLiteral("解析失败文件移动到（隔离）"), prompter));
    m_rename = dlgCheck(QStringLiteral("按图号重命名源文件"), c.renameByDrawing);
    column->addWidget(m_rename);
    auto* note = new QLabel(QStringLiteral("留空表示不执行对应动作；动作在每次解析任务完成后自动执行。"), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kColorPending)));
    column->addWidget(note);
    column->addStretch(1);
    column->addWidget(cancelSaveButtons(this));
}

// Trimming makes a field of blanks equal to an empty one, which stands for no action.
AfterTaskConfig AfterTaskDialog::edited() const {
    AfterTaskConfig c;
    c.copySuccessDir = m_copySuccess->text().trimmed();
    c.moveFailDir = m_moveFail->text().trimmed();
    c.renameByDrawing = m_rename->isChecked();
    return c;
}

QCoro::Task<> showAfterTaskDialog(Prompter* prompter, std::function<void()> confirmSaved) {
    ConfigManager& manager = ConfigManager::instance();
    auto* dialog = new AfterTaskDialog(AfterTaskConfig::fromStored(manager.config.afterTask), prompter);
    // Runs inside the accepted signal, before the prompter's run returns. Reading the fields after
    // the await would be too late, since the prompter may have let the dialog go by then.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] {
        AppConfig& config = ConfigManager::instance().config;
        config.afterTask = dialog->edited().mergedInto(config.afterTask);
    });
    const int result = co_await prompter->run(dialog);
    if (result != QDialog::Accepted) co_return;
    // The confirmation comes after the awaited save, so a save that throws skips it.
    co_await manager.save();
    if (confirmSaved) confirmSaved();
}

}  // namespace kovela
