#pragma once
// Awaiting a dialog. A dialog that deletes itself on close must never be
// awaited: the coroutine resumes through a queued call bound to the dialog,
// and the dialog's deferred deletion is queued first, so the resumption would
// be dropped and the awaiting code would never go on. Dialogs are therefore
// kept until the awaiting code has read them and deleted afterwards.
#include <QDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace kovela {

// Deletes the dialog (later) when the owning scope ends, unless it is gone already.
template <typename D>
class DialogOwner {
public:
    explicit DialogOwner(D* dialog) : m_dialog(dialog) { dialog->setAttribute(Qt::WA_DeleteOnClose, false); }
    ~DialogOwner() {
        if (m_dialog) m_dialog->deleteLater();
    }
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;
    D* get() const { return m_dialog.data(); }
    D* operator->() const { return m_dialog.data(); }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<D> m_dialog;
};

// Opens the dialog window-modal and waits until it closes; its result code.
inline QCoro::Task<int> openAndWait(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return result;
}

}  // namespace kovela
