#pragma once
// What a controller is handed instead of the window: the state of the run, the
// engine link, the modal questions, the widget its dialogs belong to, and the
// two ways of telling the user something. A controller that needs another's
// step takes that controller in its constructor or answers its signal.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace kovela {

class MainState;
class ProcessCommunicator;
class Prompter;

struct Messages {
    std::function<void(const QString& level, const QString& message)> log;  // a line in the run's log
    std::function<void(const QString& text)> snack;                         // the transient message bar
    std::function<void()> confirmSaved;                                      // "设置已保存" on the message bar
};

struct ControllerContext {
    MainState* state;
    ProcessCommunicator* link;
    Prompter* prompter;
    QWidget* dialogParent;  // also the controllers' QObject parent: they end with it
    Messages messages;
};

class ControllerBase : public QObject {
    Q_OBJECT
protected:
    explicit ControllerBase(const ControllerContext& context);

    void log(const QString& level, const QString& message) const;
    void snack(const QString& text) const;
    // Starts the engine when it is not running; a failure is logged (and shown
    // in a snack unless `snackOnFailure` is false), and the answer is false.
    // False as well when this controller went away meanwhile.
    QCoro::Task<bool> ensureEngine(bool snackOnFailure = true);

    MainState* m_state;
    ProcessCommunicator* m_link;
    Prompter* m_prompter;
    QWidget* m_parent;
    Messages m_messages;
};

}  // namespace kovela
