/*
 * Edits, tests and stores the settings of the AI service. showAiSettingsDialog waits for the
 * stored key, fills the dialog from the configuration and copies the values back only after an
 * acceptance. Inside the dialog, edited() supplies the field values for both saving and testing.
 * The test is a coroutine that swaps the button for a spinner and reports through showStatus; it
 * can still be waiting when the dialog is gone.
 */
#include "ai_settings_dialog.h"

#include <QPlainTextEdit>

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
#include "ui/widgets/spinner.h"

namespace kovela {

AiSettingsDialog::AiSettingsDialog(const AiSettings& saved, AiSettingsOps ops, QWidget* parent)
    : QDialog(parent), m_ops(std::move(ops)) {
    setObjectName(QStringLiteral("aiSettingsDialog"));
    setWindowTitle(QStringLiteral("AI 设置"));
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    m_key = namedEdit("apiKey", saved.apiKey);
    column->addWidget(dlgField(m_key, QStringLiteral("API Key"), {}, true));
    m_baseUrl = namedEdit("baseUrl", saved.baseUrl);
    column->addWidget(dlgField(m_baseUrl, QStringLiteral("接口地址 (OpenAI 兼容)")));
    m_model = namedEdit("model", saved.model);
    column->addWidget(dlgField(m_model, QStringLiteral("模型名称")));

    auto* testRow = new QHBoxLayout;
    m_testButton = new QPushButton(QStringLiteral("测试连接"), this);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_spinner = new Spinner(this, 18);
    m_spinner->setObjectName(QStringLiteral("testSpinner"));
    m_spinner->hide();
    // The service's answer can be long and without blanks (an address, a JSON
    // error): it wraps anywhere, on its own line, and scrolls beyond a few lines.
    m_status = new QPlainTextEdit(this);
    m_status->setObjectName(QStringLiteral("testStatus"));
    m_status->setReadOnly(true);
    m_status->setFrameShape(QFrame::NoFrame);
    m_status->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_status->setMaximumHeight(96);
    m_status->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Hidden until there is an answer, so the empty field takes no room in the layout.
    m_status->hide();
    testRow->addWidget(m_testButton);
    testRow->addWidget(m_spinner);
    testRow->addStretch(1);
    column->addLayout(testRow);
    column->addWidget(m_status);
    // A QCoro task starts at once and goes on after the returned object is dropped, so the click
    // handler need not wait for it.
    connect(m_testButton, &QPushButton::clicked, this, [this] { testConnection(); });

    auto* note = new QLabel(QStringLiteral("API Key 加密保存在本机；仅 AI 校验/生成模板时联网调用。"), this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kColorPending)));
    column->addWidget(note);
    column->addStretch(1);
    column->addWidget(cancelSaveButtons(this));
}

AiSettings AiSettingsDialog::edited() const {
    return {m_key->text().trimmed(), m_baseUrl->text().trimmed(), m_model->text().trimmed()};
}

QString AiSettingsDialog::statusText() const { return m_status->toPlainText(); }

// The colour is chosen by how the text begins: "连接成功：OK" turns green, anything else red. The
// success text built in testConnection must therefore keep this opening. An empty text hides the
// field.
void AiSettingsDialog::showStatus(const QString& text) {
    m_status->setPlainText(text);
    m_status->setVisible(!text.isEmpty());
    const bool ok = text.startsWith(QStringLiteral("连接成功"));
    m_status->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: transparent; }")
                                .arg(ok ? QLatin1String(kColorSuccess) : QLatin1String("#D32F2F")));
}

QCoro::Task<> AiSettingsDialog::testConnection() {
    QPointer<AiSettingsDialog> self(this);
    // The button gives way to a small spinner while the engine answers.
    m_testButton->setEnabled(false);
    m_testButton->hide();
    m_spinner->show();
    // Removes the answer of an earlier test, so that it is not taken for the running one.
    showStatus(QString());
    QString status;
    try {
        // The fields are read before the coroutine suspends; typing during the test does not
        // change what is tested.
        const AiTestReply reply = co_await m_ops.test(edited());
        if (reply.success)
            status = QStringLiteral("连接成功：") + reply.reply.value_or(QStringLiteral("OK"));
        else
            status = QStringLiteral("连接失败：") + reply.error.value_or(QStringLiteral("未知错误"));
    } catch (const std::exception& e) {
        // An exception becomes a status text like a refused connection, so the code below still
        // runs and brings the button back.
        status = QStringLiteral("连接失败：") + errorText(e);
    }
    // Closing the dialog during the test may destroy it. The status text is a local of the
    // coroutine, but the widgets below would be gone.
    if (!self) co_return;
    showStatus(status);
    m_spinner->hide();
    m_testButton->show();
    m_testButton->setEnabled(true);
}

QCoro::Task<bool> showAiSettingsDialog(Prompter* prompter, AiSettingsOps ops) {
    ConfigManager& manager = ConfigManager::instance();
    // A key still being read from the credential store would show as an empty field.
    co_await manager.apiKeyReady();
    const AppConfig& c = manager.config;
    auto* dialog = new AiSettingsDialog({c.aiApiKey, c.aiBaseUrl, c.aiModel}, std::move(ops));
    AiSettings chosen;
    bool save = false;
    // The captured locals live in the coroutine's frame and outlast the dialog's run. The fields
    // are copied during the accepted signal, the last moment at which the dialog is certain to
    // exist.
    const auto keep = [&] { chosen = dialog->edited(); save = true; };
    QObject::connect(dialog, &QDialog::accepted, dialog, keep);
    co_await prompter->run(dialog);  // deletes the dialog
    // The flag is set only by the accepted signal, so a cancelled or destroyed dialog leaves the
    // configuration alone.
    if (!save) co_return false;
    // The values go into the configuration object first, because save() is handed none and has
    // only that object to work from.
    manager.config.aiApiKey = chosen.apiKey;
    manager.config.aiBaseUrl = chosen.baseUrl;
    manager.config.aiModel = chosen.model;
    co_await manager.save();
    co_return true;
}

}  // namespace kovela
