/*
 * Asks the user through Qt dialogs in coroutines: a DialogPrompter method shows its dialog with
 * open(), which returns at once, then suspends on the finished signal, so the event loop keeps
 * running until the answer is in. The file and message dialogs are created here on the heap and
 * delete themselves on close, while run() takes a ready-made dialog from its caller and disposes
 * of it. A cancelled file dialog answers nullopt.
 */
#include "prompter.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

namespace kovela {

// Extensions come without their dot: {"pdf", "png"} gives "(*.pdf *.png)", and an empty list gives
// "()".
QString extensionFilter(const QStringList& extensions) {
    QStringList globs;
    for (const QString& e : extensions) globs << QString::fromUtf8("*.") + e;
    return QString::fromUtf8("(%1)").arg(globs.join(' '));
}

QCoro::Task<std::optional<QStringList>> DialogPrompter::openFiles(QString title, QStringList extensions, QString startDir) {
    auto* dlg = new QFileDialog(m_parent, title, startDir, extensionFilter(extensions));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setFileMode(QFileDialog::ExistingFiles);
    dlg->open();
    const int result = co_await qCoro(dlg, &QDialog::finished);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return dlg->selectedFiles();
}

QCoro::Task<std::optional<QString>> DialogPrompter::pickFolder(QString title, QString startDir) {
    auto* dlg = new QFileDialog(m_parent, title, startDir);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly);
    dlg->open();
    const int result = co_await qCoro(dlg, &QDialog::finished);
    if (result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dlg->selectedFiles().constFirst();
}

QCoro::Task<std::optional<QString>> DialogPrompter::saveFile(QString title, QString suggestedName, QStringList extensions) {
    auto* dlg = new QFileDialog(m_parent, title, QString(), extensionFilter(extensions));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    dlg->selectFile(suggestedName);
    // A name typed without a suffix gets the first extension, so "plan" with {"csv", "txt"} comes
    // back as "plan.csv".
    if (!extensions.isEmpty()) dlg->setDefaultSuffix(extensions.constFirst());
    dlg->open();
    const int result = co_await qCoro(dlg, &QDialog::finished);
    if (result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return dlg->selectedFiles().constFirst();
}

QCoro::Task<> DialogPrompter::message(QString title, QString text, QString button) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(button, QMessageBox::AcceptRole);
    box->open();
    co_await qCoro(box, &QDialog::finished);
}

}  // namespace kovela

namespace kovela {

QCoro::Task<bool> DialogPrompter::confirm(QString title, QString text, QString noLabel, QString yesLabel) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(noLabel, QMessageBox::RejectRole);
    QPushButton* yes = box->addButton(yesLabel, QMessageBox::AcceptRole);
    QPointer<QPushButton> yesGuard(yes);
    bool accepted = false;
    // Compares the clicked button itself, since the result code of a box with custom buttons is
    // opaque. Closing the box without the yes button leaves false. The reference to the local
    // holds because it lives in the coroutine frame, which survives the suspension.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [&accepted, yes](QAbstractButton* b) { accepted = b == yes; });
    box->open();
    co_await qCoro(box, &QDialog::finished);
    co_return accepted;
}

QCoro::Task<int> DialogPrompter::run(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    // setParent resets the window flags unless they are passed along; Qt::Dialog keeps the dialog
    // a window of its own instead of a child drawn inside the parent.
    if (!dialog->parent() && m_parent) dialog->setParent(m_parent, dialog->windowFlags() | Qt::Dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (guard) guard->deleteLater();
    co_return result;
}

}  // namespace kovela
