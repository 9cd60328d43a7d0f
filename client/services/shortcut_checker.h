#pragma once
// The desktop shortcut made once on start-up, and the slot that hands its
// result to the main window. On Windows a ".lnk" on the desktop written through
// PowerShell; elsewhere a launcher following the Desktop Entry rules on the
// desktop and in the applications folder, with the client's icon installed in
// the user's icon theme.
#include "build_settings.h"
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kovela {

class ShortcutChecker {
public:
    static ShortcutChecker& instance();

    // True only when this call has just created the desktop shortcut.
    QCoro::Task<bool> ensureDesktopShortcut();
    // The desktop folder's path, or none.
    QCoro::Task<std::optional<QString>> _getDesktopPath();
    // True when the shortcut file exists afterwards.
    QCoro::Task<bool> _createShortcut(QString shortcutPath, QString targetPath, QString workingDir);

    // Seam: the program the shortcut starts (default: the running client).
    void setTargetForTesting(const QString& exe) { m_target = exe; }

private:
    QString target() const;
    QString m_target;
};

// What a launcher starts for the client at `exe`: the system command when the
// client is the system package's (installed under /usr), else `exe` itself.
QString launcherTarget(const QString& exe, const QString& systemCommand = QStringLiteral("/usr/bin/cadkovela"));

// ---- texts of the shortcut files, shown here so they can be checked

inline constexpr auto kShortcutName = "CADKovela";
inline constexpr auto kShortcutDescription = "CADKovela V" KOVELA_VERSION;
// Name of the icon in the user's icon theme.
inline constexpr auto kIconName = "cadkovela";

// The PowerShell text that writes a ".lnk". Every value is put between single
// quotes with its own single quotes doubled, so a path cannot end the string.
QString windowsShortcutScript(const QString& shortcutPath, const QString& targetPath, const QString& workingDir,
                              const QString& description);
// A launcher for `exe` started in `workingDir`; none when a path holds a
// character a desktop entry cannot carry (a control character).
std::optional<QString> desktopEntryText(const QString& exe, const QString& workingDir);
// One argument of an Exec key, quoted by the Desktop Entry rules.
QString desktopExecArgument(const QString& arg);
// The user's applications folder and the launcher kept there.
QString applicationsEntryPath();
// True when a launcher of ours is installed system-wide (XDG_DATA_DIRS), as the
// Debian package does.
bool systemLauncherInstalled();
// Writes the application icon into the user's icon theme (SVG and the usual
// PNG sizes) where it is missing; true when every file is in place.
bool installAppIcons();

// The process-wide slot holding the pending result of the start-up check.
class PendingShortcut : public QObject {
    Q_OBJECT
public:
    // Completes with the check's answer (false when it failed).
    QCoro::Task<bool> result();
    void finish(bool created);

Q_SIGNALS:
    void finished();

private:
    std::optional<bool> m_created;
};

namespace shortcut_slot {
// Starts the check without waiting and puts its pending result into the slot.
void start();
// Puts a pending result there (tests).
void put(std::shared_ptr<PendingShortcut> pending);
// Takes the pending result out and empties the slot; none when it was empty.
std::shared_ptr<PendingShortcut> take();
}  // namespace shortcut_slot

}  // namespace kovela
