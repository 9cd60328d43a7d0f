#pragma once
// The platform layer: everything that differs between Windows and the
// freedesktop world goes through here.
#include <QChar>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace kovela::desktop {

// The path separator the user sees and the client splits names on.
QChar separator();
// Joins path pieces with separator().
QString join(const QString& a, const QString& b);

// A path from a picker, a drop or a file URL written with the given separator.
// Qt hands paths over with "/" everywhere; on Windows names, de-duplication and
// the last picker folder all split on the backslash. Elsewhere a backslash is an
// ordinary character in a name, so only "/" is ever rewritten.
QString nativePath(const QString& path, QChar separator = desktop::separator());

// What `cmd.exe` is given to open a file or address with its associated program:
// /c start "" "<path>". The path is quoted so that "&", "|", "^", "<", ">", "(" and
// ")" in a name stay part of it instead of ending the command. This is the command
// line as cmd reads it, handed over verbatim (QProcess would not quote a path
// without blanks, and cmd does not honour the C runtime's quoting rules).
QString windowsStartArguments(const QString& path);
// What `explorer.exe` is given to show a file selected: /select,"<path>".
QString windowsSelectArguments(const QString& path);

// Whether programs are recognised by their ".exe" extension (Windows) rather than
// by the executable permission.
bool programsHaveExtension();

// Name of the packaged engine executable ("kovela_core.exe" on Windows, "kovela_core" elsewhere).
QString engineExecutableName();

// Folder of the running client executable.
QString clientDir();

// The user's documents folder.
QString documentsDir();

// The folder that holds the client's daily log files: Documents/kovela/logs.
QString logDir();

// Opens a file or URL with its default application (does not wait).
bool openPath(const QString& pathOrUrl);

// Why openPath could not open a path, in words for the log: on a desktop
// without an opener program the missing program is named.
QString openFailureReason(const QString& pathOrUrl);

// Opens a web address (http or https) in the default browser and waits for the
// opener to return; anything else, and every failure, is ignored.
void openInBrowser(const QString& url);
// What `cmd.exe` is given to open an address: start with an empty title and the
// address read from the environment variable named by browserUrlVariable() with
// delayed expansion, so that no character of the address is parsed by cmd.
QString windowsBrowserArguments();
QString browserUrlVariable();

// Shows the file selected in the file manager, or opens its folder when the
// file manager cannot select it.
void revealFile(const QString& path);

// Opens a folder in the file manager.
bool openFolder(const QString& folder);

// Tests record what would be opened instead of starting programs:
// the recorder gets ("open" | "reveal" | "folder" | "browser", path).
void setLauncherForTesting(std::function<void(const QString&, const QString&)> recorder);

// The warning shown before a PDF task when the machine has no swap space, with
// the steps that turn it on for this operating system.
QString swapWarningText();

// The UI font family, with its CJK fallback.
QString uiFontFamily();
QString monospaceFontFamily();

}  // namespace kovela::desktop
