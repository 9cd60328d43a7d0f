/*
 * Gives the controllers shared access to the run state, engine link, prompter and messages, and
 * makes the dialog parent their QObject owner. The callbacks are optional, and engine start-up
 * failures become a bool.
 */
#include "controller_base.h"

#include <QWidget>

#include "services/errors.h"
#include "services/process_communicator.h"

namespace kovela {

ControllerBase::ControllerBase(const ControllerContext& context)
    : QObject(context.dialogParent),
      m_state(context.state),
      m_link(context.link),
      m_prompter(context.prompter),
      m_parent(context.dialogParent),
      m_messages(context.messages) {}

void ControllerBase::log(const QString& level, const QString& message) const {
    if (m_messages.log) m_messages.log(level, message);
}

void ControllerBase::snack(const QString& text) const {
    if (m_messages.snack) m_messages.snack(text);
}

QCoro::Task<bool> ControllerBase::ensureEngine(bool snackOnFailure) {
    QPointer<ControllerBase> self(this);
    try {
        co_await m_link->startBackend();
        // The start succeeded, but the owner may have gone during the wait; callers can then stop
        // on false alone.
        co_return bool(self);
    } catch (const std::exception& e) {
        if (!self) co_return false;
        log(QString::fromUtf8("error"), QString::fromUtf8("计算引擎启动失败：") + errorText(e));
        if (snackOnFailure) snack(QString::fromUtf8("计算引擎启动失败"));
        co_return false;
    }
}

}  // namespace kovela
