#pragma once
// The chat-model service settings: key, address and model, with a connection
// test of the values as they stand in the fields.
#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/ai_replies.h"

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;

namespace kovela {

class Prompter;
class Spinner;

struct AiSettingsOps {
    // Asks the engine to reach the service with these settings (it starts the engine first when needed).
    std::function<QCoro::Task<AiTestReply>(AiSettings)> test;
};

class AiSettingsDialog : public QDialog {
    Q_OBJECT
public:
    AiSettingsDialog(const AiSettings& saved, AiSettingsOps ops, QWidget* parent = nullptr);

    // The three field texts, trimmed.
    AiSettings edited() const;
    QString statusText() const;
    QPushButton* testButton() const { return m_testButton; }

    // "测试连接": tests the field values, not the saved ones.
    QCoro::Task<> testConnection();
    // The test's answer under the button, green for a success, red otherwise.
    void showStatus(const QString& text);

private:

    AiSettingsOps m_ops;
    QLineEdit* m_key;
    QLineEdit* m_baseUrl;
    QLineEdit* m_model;
    QPushButton* m_testButton;
    Spinner* m_spinner;
    QPlainTextEdit* m_status;
};

// Opens the dialog over the saved settings; "保 存" stores the trimmed field
// texts and saves the configuration (which may throw). True when saved.
QCoro::Task<bool> showAiSettingsDialog(Prompter* prompter, AiSettingsOps ops);

}  // namespace kovela
