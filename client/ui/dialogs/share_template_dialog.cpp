/*
 * Edits the shared template folder and sends it to the engine before it goes into the
 * configuration. The checkbox decides whether the folder counts: unticked, an empty folder travels
 * the same path and switches sharing off. Saving is a coroutine that either accepts the dialog or
 * puts a message into m_error, which redraw() shows. The wrapper at the end fills the dialog from
 * the stored configuration and runs the caller's callback only after an accepted result.
 */
#include "share_template_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "constants.h"
#include "dialog_blocks.h"
#include "services/config_manager.h"
#include "services/errors.h"
#include "services/prompter.h"

namespace kovela {

ShareTemplateDialog::ShareTemplateDialog(const QString& shareDir, ShareConfigOp shareConfig, Prompter* prompter,
                                         QWidget* parent)
    : QDialog(parent), m_shareConfig(std::move(shareConfig)), m_prompter(prompter) {
    setObjectName(QStringLiteral("shareTemplateDialog"));
    setWindowTitle(QStringLiteral("局域网共享模板库"));
    setMinimumWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    auto* note = new QLabel(
        QStringLiteral("启用后，本目录下的模板将与本地模板合并使用（同名以本地优先）。目录可为局域网共享路径，如 \\\\server\\templates"),
        this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorPending)));
    column->addWidget(note);
    // A stored folder means sharing is on, so the box starts ticked exactly when shareDir is not
    // empty.
    m_enabled = dlgCheck(QStringLiteral("启用共享模板库"), !shareDir.isEmpty(), [this](bool) { redraw(); });
    m_enabled->setObjectName(QStringLiteral("enabled"));
    column->addWidget(m_enabled);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_dir = new QLineEdit(shareDir);
    m_dir->setObjectName(QStringLiteral("shareDir"));
    h->addWidget(dlgField(m_dir, QStringLiteral("共享目录")), 1);
    m_browse = new QPushButton(QStringLiteral("浏览"), row);
    m_browse->setObjectName(QStringLiteral("browse"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without an owner.
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
    h->addWidget(m_browse, 0, Qt::AlignBottom);
    column->addWidget(row);
    m_errorLabel = dlgErrorLabel(this);
    column->addWidget(m_errorLabel);
    column->addStretch(1);
    column->addWidget(cancelSaveButtons(this, [this] { save(); }));
    // Stands last because redraw() touches the checkbox, the folder field, the browse button and
    // the error label, which must all exist by then.
    redraw();
}

// Brings the widgets in line with the checkbox and m_error. Toggling the box does not clear
// m_error, so a message stays until a later failed save replaces it.
void ShareTemplateDialog::redraw() {
    const bool on = m_enabled->isChecked();
    m_dir->setEnabled(on);
    m_browse->setEnabled(on);
    setDlgError(m_errorLabel, m_error);
}

QCoro::Task<> ShareTemplateDialog::browse() {
    // The dialog may be deleted while the folder picker is open; the QPointer then turns null and
    // the result is dropped. A pick without a folder leaves the typed path as it was.
    QPointer<ShareTemplateDialog> self(this);
    const auto folder = co_await m_prompter->pickFolder(QStringLiteral("选择共享模板目录"), m_dir->text());
    if (self && folder) m_dir->setText(*folder);
}

QCoro::Task<> ShareTemplateDialog::save() {
    QPointer<ShareTemplateDialog> self(this);
    const bool on = m_enabled->isChecked();
    // An unticked box gives an empty folder whatever the field holds, and that passes the check
    // below. A path of blanks alone is trimmed to nothing and refused while the box is ticked.
    const QString folder = on ? m_dir->text().trimmed() : QString();
    if (on && folder.isEmpty()) {
        m_error = QStringLiteral("请填写共享目录路径，或取消启用");
        redraw();
        co_return;
    }
    // The folder is stored only once the engine took it; a refusal, a failed
    // request and a failed save all stay in the dialog.
    QString failure;
    // One try covers both the engine's request and the configuration's save, so an exception from
    // either ends up in the same message.
    try {
        const OpResult reply = co_await m_shareConfig(folder);
        if (reply.success) {
            ConfigManager::instance().config.shareDir = folder;
            co_await ConfigManager::instance().save();
        } else {
            failure = QStringLiteral("设置失败：") + reply.error.value_or(QStringLiteral("未知错误"));
        }
    } catch (const std::exception& e) {
        failure = QStringLiteral("设置失败：") + kovela::errorText(e);
    }
    // The dialog may have been deleted during the waits. The text was therefore collected in a
    // local variable, and members are touched only after this test.
    if (!self) co_return;
    if (failure.isEmpty()) {
        accept();
        co_return;
    }
    m_error = failure;
    redraw();
}

QCoro::Task<> showShareTemplateDialog(Prompter* prompter, ShareConfigOp shareConfig, std::function<void()> confirmSaved) {
    auto* dialog = new ShareTemplateDialog(ConfigManager::instance().config.shareDir, std::move(shareConfig), prompter);
    const int result = co_await prompter->run(dialog);
    // save() is what accepts the dialog, and only without a failure, so Accepted here means the
    // folder was taken and stored. An empty callback is allowed.
    if (result == QDialog::Accepted && confirmSaved) confirmSaved();
}

}  // namespace kovela
