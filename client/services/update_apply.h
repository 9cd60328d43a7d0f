#pragma once
// The hand-over of a client update: a small script that outlives the client,
// waits for it to end, puts the new files in place and starts the new client.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kovela {

struct ApplyRequest {
    QString package;  // the verified client package
    QString appDir;   // the application folder to replace
    QString appExe;   // the client executable started afterwards
    qint64 pid = 0;   // the client process the script waits for
};

// "自动更新未完成…": what the script shows when it cannot finish.
QString applyFailureMessage(const QString& package);

// The script text and where it is written.
QString applyScriptText();
QString applyScriptPath(const QString& package);

// Writes the script and starts it detached with separate arguments (package,
// application folder, executable, process id, failure message). False when the
// script could not be written or started.
bool startApplyScript(const ApplyRequest& request);

// Whether this client may replace its own files: the application folder and the
// folder that holds it (where the new copy is staged) are writable, and the folder
// is not one the system's packages own (under /usr, as the Debian package installs
// it). A system-wide install is updated through the system's package manager
// instead, also when root could write there.
bool canReplaceAppFolder(const QString& appDir);
// Whether the folder is one the system's packages own (always false on Windows).
bool isSystemAppFolder(const QString& appDir);

// Where the apply script leaves its failure message for the next start: beside the package.
QString updateFailureNoticePath(const QString& package);
// The message a failed hand-over left, removed as it is read so that it is shown once.
std::optional<QString> takeUpdateFailureNotice(const QString& package);

}  // namespace kovela
