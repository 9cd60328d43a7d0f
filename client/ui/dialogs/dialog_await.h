#pragma once
// Awaiting a dialog. A dialog that deletes itself on close must never be
// awaited: the coroutine resumes through a queued call bound to the dialog,
// and the dialog's deferred deletion is queued first, so the resumption would
// be dropped and the awaiting code would never go on. Dialogs are therefore
// kept until the awaiting code has read them and deleted afterwards.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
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

// Makes a dialog at least as wide as its title needs, frame buttons included. A short
// message otherwise opens as a narrow box whose title the window manager cuts
// ("桌面快捷… 已创建"). Message boxes size themselves and are left alone.
inline void widenForTitle(QDialog* dialog) {
    if (qobject_cast<QMessageBox*>(dialog)) return;
    constexpr int kFrameButtons = 160;  // the window icon and three buttons of a usual frame
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    const int needed = metrics.horizontalAdvance(dialog->windowTitle()) + kFrameButtons;
    if (dialog->minimumWidth() < needed) dialog->setMinimumWidth(needed);
}

// Opens the dialog window-modal and waits until it closes; its result code.
inline QCoro::Task<int> openAndWait(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    widenForTitle(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    co_return result;
}

}  // namespace kovela
