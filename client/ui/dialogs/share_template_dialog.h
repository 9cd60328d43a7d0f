#pragma once
// The shared template library: a folder (often on a network share) whose
// templates the engine merges with the local ones. The engine is told first;
// the folder is stored only when it accepted it.
#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/engine_replies.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kovela {

class Prompter;

using ShareConfigOp = std::function<QCoro::Task<OpResult>(QString dir)>;

class ShareTemplateDialog : public QDialog {
    Q_OBJECT
public:
    ShareTemplateDialog(const QString& shareDir, ShareConfigOp shareConfig, Prompter* prompter, QWidget* parent = nullptr);
    QString errorText() const { return m_error; }
    // Checks, tells the engine, stores and closes; errors stay in the dialog.
    QCoro::Task<> save();

private:
    QCoro::Task<> browse();
    void redraw();

    ShareConfigOp m_shareConfig;
    Prompter* m_prompter;
    QCheckBox* m_enabled;
    QLineEdit* m_dir;
    QPushButton* m_browse;
    QLabel* m_errorLabel;
    QString m_error;
};

// Shows the dialog; `confirmSaved` runs after a successful save.
QCoro::Task<> showShareTemplateDialog(Prompter* prompter, ShareConfigOp shareConfig, std::function<void()> confirmSaved);

}  // namespace kovela
