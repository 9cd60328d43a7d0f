#pragma once
// Every modal question of the main window goes through this seam, so tests can
// answer it. The windows' implementation (ui/dialog_prompter.h) shows real
// dialogs, opened without nested event loops and awaited; services that ask
// the user take the seam and never the dialogs.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;

namespace kovela {

class Prompter {
public:
    virtual ~Prompter() = default;
    // Multi-file open dialog; nullopt when cancelled.
    virtual QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, QString startDir) = 0;
    // Single-file open dialog; nullopt when cancelled. The extension "exe" stands
    // for programs: elsewhere than on Windows any executable file is offered.
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions, QString startDir) = 0;
    // Folder picker; nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startDir) = 0;
    // Save-file dialog with an overwrite prompt; nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QStringList extensions) = 0;
    // An error or information dialog with one button.
    virtual QCoro::Task<> message(QString title, QString text, QString button) = 0;
    // A question with two buttons; true for the second (the "yes" button).
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString noLabel, QString yesLabel) = 0;
    // Any prepared dialog: shown window-modal and awaited; the dialog's result code.
    // The dialog is deleted afterwards.
    virtual QCoro::Task<int> run(QDialog* dialog) = 0;
};

// A prompter whose implementation can be replaced while others hold it (tests
// put one that answers by script in place of the dialogs).
class SwitchablePrompter : public Prompter {
public:
    explicit SwitchablePrompter(std::unique_ptr<Prompter> inner) : m_inner(std::move(inner)) {}
    void replace(std::unique_ptr<Prompter> inner) { m_inner = std::move(inner); }
    Prompter* inner() const { return m_inner.get(); }

    QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, QString startDir) override {
        return m_inner->openFiles(std::move(title), std::move(extensions), std::move(startDir));
    }
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions, QString startDir) override {
        return m_inner->openFile(std::move(title), std::move(extensions), std::move(startDir));
    }
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startDir) override {
        return m_inner->pickFolder(std::move(title), std::move(startDir));
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QStringList extensions) override {
        return m_inner->saveFile(std::move(title), std::move(suggestedName), std::move(extensions));
    }
    QCoro::Task<> message(QString title, QString text, QString button) override {
        return m_inner->message(std::move(title), std::move(text), std::move(button));
    }
    QCoro::Task<bool> confirm(QString title, QString text, QString noLabel, QString yesLabel) override {
        return m_inner->confirm(std::move(title), std::move(text), std::move(noLabel), std::move(yesLabel));
    }
    QCoro::Task<int> run(QDialog* dialog) override { return m_inner->run(dialog); }

private:
    std::unique_ptr<Prompter> m_inner;
};

}  // namespace kovela
