#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <exception>
#include <type_traits>
#include <qcoro/qcorotask.h>

#include "services/prompter.h"

namespace kovela::test {

// A private HOME, documents and settings file for one test case.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    QString path(const QString& relative = {}) const;
    QString settingsFile() const;
    // Writes a file with the given content, creating folders.
    QString write(const QString& relative, const QByteArray& content = {}) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// The environment for a separately started client whose home, settings,
// launcher files and documents all live under `home`: offscreen, no keychain.
QProcessEnvironment clientProcessEnvironment(const QString& home);

// Answers every modal question from a script and records what was asked.
class ScriptedPrompter : public Prompter {
public:
    std::optional<QStringList> filesAnswer;
    std::optional<QString> folderAnswer;
    std::optional<QString> saveAnswer;
    bool confirmAnswer = false;
    // Answers a prepared dialog (it may click its buttons); none: the dialog is rejected.
    std::function<int(QDialog*)> onDialog;
    QStringList asked;  // "title|detail" of every question, in order

    QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, QString startDir) override;
    // Answers with the first of filesAnswer.
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions, QString startDir) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startDir) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QStringList extensions) override;
    QCoro::Task<> message(QString title, QString text, QString button) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString noLabel, QString yesLabel) override;
    QCoro::Task<int> run(QDialog* dialog) override;
};

// Every label text of a widget tree, in creation order, joined by "\n".
QString labelTexts(const QWidget* root);

// With KOVELA_DIALOG_SHOTS naming a folder (scripts/dialog-screenshots sets it,
// on a virtual display with a window manager): shows `window`, lets it draw and
// saves the whole screen as <folder>/<name>.png. Does nothing otherwise.
void screenshotIfAsked(QWidget* window, const QString& name);

}  // namespace kovela::test

namespace kovela::test {

// Runs a task to its end on a nested event loop and returns its value or
// rethrows its failure. (QCoro::waitFor of this QCoro version never returns
// when the task throws.)
template <typename T>
T wait(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        auto run = [](QCoro::Task<T> t, std::exception_ptr* err) -> QCoro::Task<> {
            try { co_await std::move(t); } catch (...) { *err = std::current_exception(); }
        };
        QCoro::waitFor(run(std::move(task), &failure));
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        auto run = [](QCoro::Task<T> t, std::optional<T>* out, std::exception_ptr* err) -> QCoro::Task<> {
            try { *out = co_await std::move(t); } catch (...) { *err = std::current_exception(); }
        };
        QCoro::waitFor(run(std::move(task), &value, &failure));
        if (failure) std::rethrow_exception(failure);
        return std::move(*value);
    }
}

}  // namespace kovela::test
