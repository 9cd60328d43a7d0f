/*
 * Asks the user for a path to save to and returns it, or none. On Windows show() runs the text
 * from script() in PowerShell and resultFromOutput() interprets what it printed; elsewhere it
 * awaits the given Prompter. A failure and a cancelled dialog look the same to the caller.
 */
#include "win_save_dialog.h"

#include <QProcess>
#include <qcoro/qcoroprocess.h>

#include "powershell_text.h"
#include "prompter.h"

namespace kovela {

WinSaveDialog& WinSaveDialog::instance() {
    static WinSaveDialog s_instance;
    return s_instance;
}

// Extensions come without a dot: "mp4" and "mkv" give "*.mp4;*.mkv".
QString WinSaveDialog::filterPatterns(const QStringList& extensions) {
    if (extensions.isEmpty()) return QStringLiteral("*.*");
    QStringList patterns;
    for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
    return patterns.join(QLatin1Char(';'));
}

QStringList WinSaveDialog::nameFilters(const QStringList& extensions) {
    QString patterns = filterPatterns(extensions);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));  // the toolkit separates patterns with blanks
    return {QStringLiteral("Files (") + patterns + QLatin1Char(')'), QStringLiteral("All (*.*)")};
}

QString WinSaveDialog::script(const QStringList& extensions, const QString& fileName, const QString& title) {
    const QString patterns = filterPatterns(extensions);
    // The dialog expects label and pattern in turn, split by bars: "txt" gives "Files
    // (*.txt)|*.txt|All (*.*)|*.*". FilterIndex counts from 1 and so preselects the first pair.
    const QString filter = QStringLiteral("Files (") + patterns + QStringLiteral(")|") + patterns + QStringLiteral("|All (*.*)|*.*");
    QStringList lines;
    lines << QStringLiteral("Add-Type -AssemblyName System.Windows.Forms")
          << QStringLiteral("$d = New-Object System.Windows.Forms.SaveFileDialog")
          << QStringLiteral("$d.Title = ") + psQuoted(title)
          << QStringLiteral("$d.FileName = ") + psQuoted(fileName)
          << QStringLiteral("$d.Filter = ") + psQuoted(filter)
          << QStringLiteral("$d.FilterIndex = 1")
          << QStringLiteral("$d.OverwritePrompt = $true")
          << QStringLiteral("$d.AddExtension = $true")
          << QStringLiteral("$d.CheckPathExists = $true")
          << QString()
          << QStringLiteral("if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { Write-Output $d.FileName }");
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> WinSaveDialog::resultFromOutput(int exitCode, const QString& output) {
    if (exitCode != 0) return std::nullopt;
    const QString path = output.trimmed();
    // A cancelled dialog prints nothing and still exits with 0, so the empty output is what tells
    // it apart.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

// The texts are taken by value because the coroutine outlives the call expression; references to
// temporaries would dangle after the first suspension.
QCoro::Task<std::optional<QString>> WinSaveDialog::show(QStringList extensions, QString fileName, QString title,
                                                        Prompter* prompter) {
#ifdef Q_OS_WIN
    Q_UNUSED(prompter);
    QProcess process;
    QStringList args;
    args << QString::fromUtf8("-NoProfile") << QString::fromUtf8("-Command") << script(extensions, fileName, title);
    process.start(QString::fromUtf8("powershell.exe"), args);
    auto wrapped = qCoro(process);
    const bool started = co_await wrapped.waitForStarted();
    if (!started) co_return std::nullopt;
    // No time limit, since the user may leave the dialog open for as long as they like.
    co_await wrapped.waitForFinished(-1);
    // After a crash the exit code means nothing, so this test comes before it is used.
    if (process.exitStatus() != QProcess::NormalExit) co_return std::nullopt;
    // The dialog writes the path in the system's code page.
    co_return resultFromOutput(process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()));
#else
    try {
        if (!prompter) co_return std::nullopt;
        const std::optional<QString> chosen = co_await prompter->saveFile(title, fileName, extensions);
        // Only the test trims: a blank answer counts as cancelled, but blanks that belong to a
        // chosen name are kept.
        if (!chosen || chosen->trimmed().isEmpty()) co_return std::nullopt;
        co_return std::optional<QString>(*chosen);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
#endif
}

}  // namespace kovela
