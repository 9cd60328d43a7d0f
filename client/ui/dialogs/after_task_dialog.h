#pragma once
// File actions the engine runs after every task: copy what parsed, move what
// failed, rename sources after their drawing numbers.
#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/automation_settings.h"

class QCheckBox;
class QLineEdit;

namespace kovela {

class Prompter;

class AfterTaskDialog : public QDialog {
    Q_OBJECT
public:
    AfterTaskDialog(const AfterTaskConfig& config, Prompter* prompter, QWidget* parent = nullptr);
    AfterTaskConfig edited() const;

private:
    QLineEdit* m_copySuccess;
    QLineEdit* m_moveFail;
    QCheckBox* m_rename;
};

// On "保 存" the stored "afterTask" object takes the dialog's three members
// (its other members kept), the configuration is saved and `confirmSaved` called.
QCoro::Task<> showAfterTaskDialog(Prompter* prompter, std::function<void()> confirmSaved);

}  // namespace kovela
