/*
 * Answers prompts with real Qt dialogs. Each method creates a dialog on the heap, gives it to a
 * DialogOwner, opens it through openAndWait and suspends until it finishes. The answer is read
 * while the owner still holds the dialog, whose deletion is scheduled when the coroutine ends. The
 * pickers return nullopt for a cancelled dialog or one destroyed during the wait, and pass chosen
 * paths through desktop::nativePath. The folder of the last accepted save is kept for the life of
 * the process and shared by later save dialogs.
 */
#include "dialog_prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

#include "services/win_save_dialog.h"
#include "dialogs/dialog_await.h"
#include "services/desktop.h"

namespace kovela {

// Qt reads the globs between the parentheses: {"txt", "csv"} becomes "(*.txt *.csv)". An empty
// list gives "()".
QString extensionFilter(const QStringList& extensions) {
    QStringList globs;
    for (const QString& e : extensions) globs << QString::fromUtf8("*.") + e;
    return QString::fromUtf8("(%1)").arg(globs.join(' '));
}

// The path of a file fails isDir just as a vanished folder does, so a caller that passes a field's
// current file path starts in the documents folder.
QString pickerStartFolder(const QString& lastUsed) {
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir()) return lastUsed;
    // Never the working directory: that is wherever the program happened to be started.
    const QString documents = desktop::documentsDir();
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

namespace {
// The folder of the last file chosen in a save dialog, for the next one.
QString& lastSaveFolder() {
    // Empty until the first accepted save, which makes the first save dialog fall back to the
    // documents folder.
    static QString s_folder;
    return s_folder;
}
}  // namespace

QCoro::Task<std::optional<QStringList>> DialogPrompter::openFiles(QString title, QStringList extensions, QString startDir) {
    DialogOwner<QFileDialog> dlg(new QFileDialog(m_parent, title, pickerStartFolder(startDir), extensionFilter(extensions)));
    dlg->setFileMode(QFileDialog::ExistingFiles);
    const int result = co_await openAndWait(dlg.get());
    // The parent may destroy the dialog during the wait, so the owner is tested before the dialog
    // is touched again.
    if (!dlg || result != QDialog::Accepted) co_return std::nullopt;
    QStringList chosen;
    for (const QString& f : dlg->selectedFiles()) chosen << desktop::nativePath(f);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> DialogPrompter::openFile(QString title, QStringList extensions, QString startDir) {
    // Holds only for a list of exactly "exe" on a platform whose programs have no extension. A
    // list such as {"exe", "bat"} keeps the usual glob filter.
    const bool programs = extensions == QStringList{QStringLiteral("exe")} && !desktop::programsHaveExtension();
    DialogOwner<QFileDialog> dlg(new QFileDialog(m_parent, title, pickerStartFolder(startDir),
                                                 programs ? QString() : extensionFilter(extensions)));
    dlg->setFileMode(QFileDialog::ExistingFile);
    // Programs carry no extension here: offer the executable files and the folders to reach them.
    if (programs) dlg->setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    const int result = co_await openAndWait(dlg.get());
    if (!dlg || result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) co_return std::nullopt;
    const QString chosen = dlg->selectedFiles().constFirst();
    // The dialog's filter governs what is listed; the chosen path itself is checked again for
    // being executable, and one that is not counts as no choice.
    if (chosen.isEmpty() || (programs && !QFileInfo(chosen).isExecutable())) co_return std::nullopt;
    co_return desktop::nativePath(chosen);
}

QCoro::Task<std::optional<QString>> DialogPrompter::pickFolder(QString title, QString startDir) {
    DialogOwner<QFileDialog> dlg(new QFileDialog(m_parent, title, pickerStartFolder(startDir)));
    dlg->setFileMode(QFileDialog::Directory);
    dlg->setOption(QFileDialog::ShowDirsOnly);
    const int result = co_await openAndWait(dlg.get());
    if (!dlg || result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return desktop::nativePath(dlg->selectedFiles().constFirst());
}

QCoro::Task<std::optional<QString>> DialogPrompter::saveFile(QString title, QString suggestedName, QStringList extensions) {
    DialogOwner<QFileDialog> dlg(new QFileDialog(m_parent, title, pickerStartFolder(lastSaveFolder()), extensionFilter(extensions)));
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setFileMode(QFileDialog::AnyFile);
    // Replaces the filter given to the constructor.
    dlg->setNameFilters(WinSaveDialog::nameFilters(extensions));  // the extensions, then everything
    dlg->selectFile(suggestedName);
    // Completes a name typed without a suffix: with "csv" first in the list, "parts" is returned
    // as "parts.csv".
    if (!extensions.isEmpty()) dlg->setDefaultSuffix(extensions.constFirst());
    const int result = co_await openAndWait(dlg.get());
    if (!dlg || result != QDialog::Accepted || dlg->selectedFiles().isEmpty()) co_return std::nullopt;
    const QString chosen = desktop::nativePath(dlg->selectedFiles().constFirst());
    // Reached only after an accepted choice, so a cancelled dialog leaves the remembered folder as
    // it was.
    lastSaveFolder() = QFileInfo(chosen).absolutePath();
    co_return chosen;
}

QCoro::Task<> DialogPrompter::message(QString title, QString text, QString button) {
    DialogOwner<QMessageBox> box(new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_parent));
    box->addButton(button, QMessageBox::AcceptRole);
    co_await openAndWait(box.get());
}

}  // namespace kovela

namespace kovela {

QCoro::Task<bool> DialogPrompter::confirm(QString title, QString text, QString noLabel, QString yesLabel) {
    DialogOwner<QMessageBox> box(new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, m_parent));
    box->addButton(noLabel, QMessageBox::RejectRole);
    QPushButton* yes = box->addButton(yesLabel, QMessageBox::AcceptRole);
    QPointer<QPushButton> yesGuard(yes);
    // Stays false unless the yes button is clicked; closing the box in another way counts as a no.
    bool accepted = false;
    // Capturing the local by reference works because it lives in the coroutine's frame, which is
    // kept while the box is awaited.
    QObject::connect(box.get(), &QMessageBox::buttonClicked, box.get(), [&accepted, yes](QAbstractButton* b) { accepted = b == yes; });
    co_await openAndWait(box.get());
    co_return accepted;
}

QCoro::Task<int> DialogPrompter::run(QDialog* dialog) {
    // Takes the dialog over: its deletion is scheduled on return, so callers must collect their
    // values in a handler of the dialog's signals, not after the await.
    DialogOwner<QDialog> owner(dialog);
    // Setting a parent without flags would clear the window flag and embed the dialog in the
    // parent as a plain child widget. A dialog that already has a parent keeps it.
    if (!dialog->parent() && m_parent) dialog->setParent(m_parent, dialog->windowFlags() | Qt::Dialog);
    const int result = co_await openAndWait(dialog);
    co_return result;
}

}  // namespace kovela
