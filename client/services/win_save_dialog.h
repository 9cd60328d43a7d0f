#pragma once
// The save-file dialog of exports and task output. On Windows it is the
// System.Windows.Forms dialog run by PowerShell (no owner window, so the client
// keeps drawing); elsewhere it is the toolkit's save dialog through the prompt seam.
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kovela {

class Prompter;

class WinSaveDialog {
public:
    static WinSaveDialog& instance();

    // The chosen full path; none when cancelled or anything failed. `prompter`
    // answers the question where no PowerShell dialog is used (the window's
    // dialogs, or a test's script); without one nothing is asked.
    QCoro::Task<std::optional<QString>> show(QStringList extensions, QString fileName,
                                             QString title = QString::fromUtf8("另存为"),
                                             Prompter* prompter = nullptr);

    // "*.a;*.b", or "*.*" without extensions.
    static QString filterPatterns(const QStringList& extensions);
    // The same two filters for the toolkit's dialog: "Files (*.a *.b)" and "All (*.*)".
    static QStringList nameFilters(const QStringList& extensions);
    // The eleven-line PowerShell script. Texts are written as single-quoted
    // PowerShell strings with embedded quotes doubled, so no name can end the
    // string and run as code.
    static QString script(const QStringList& extensions, const QString& fileName, const QString& title);
    // The trimmed output of the script run: none for a non-zero exit or no output.
    static std::optional<QString> resultFromOutput(int exitCode, const QString& output);

private:
    WinSaveDialog() = default;
};

}  // namespace kovela
