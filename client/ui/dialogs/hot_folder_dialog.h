#pragma once
// The hot folder: the folder the engine watches and what it does with the
// drawings that arrive. The dialog edits the configuration, stores it and
// tells the engine to start or stop watching.
#include <QDialog>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/automation_settings.h"
#include "models/engine_replies.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kovela {

class Prompter;

// What the dialog asks of the engine; each starts the engine first when needed.
struct HotFolderOps {
    std::function<QCoro::Task<OpResult>(HotFolderConfig)> start;
    std::function<QCoro::Task<>()> stop;
};

class HotFolderDialog : public QDialog {
    Q_OBJECT
public:
    HotFolderDialog(const HotFolderConfig& config, HotFolderOps ops, Prompter* prompter, QWidget* parent = nullptr);

    HotFolderConfig edited() const;
    bool watching() const { return m_watching; }
    QString errorText() const { return m_error; }

    QCoro::Task<> start();
    QCoro::Task<> stop();

protected:
    void changeEvent(QEvent* event) override;

private:
    void redraw();

    HotFolderOps m_ops;
    QLineEdit* m_folder;
    QLineEdit* m_outputDir;
    QLineEdit* m_successDir;
    QLineEdit* m_failDir;
    QComboBox* m_format = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_recursive;
    QCheckBox* m_enableBom;
    QLabel* m_errorLabel;
    QPushButton* m_main = nullptr;
    QPushButton* m_stop = nullptr;
    bool m_watching = false;
    QString m_error;
};

QCoro::Task<> showHotfolderDialog(Prompter* prompter, HotFolderOps ops);

}  // namespace kovela
