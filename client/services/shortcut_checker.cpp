/*
 * Puts a launcher for the client on the user's desktop and reports whether this run created it.
 * shortcut_slot::start stores a PendingShortcut and launches runCheck, which awaits
 * ensureDesktopShortcut and passes its answer to finish; whoever takes the object from the slot
 * awaits result. On Windows both the desktop path and the shortcut come from PowerShell runs;
 * elsewhere the files are written directly, with icons and an applications entry added first.
 * Files that already exist are left as they are.
 */
#include "shortcut_checker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include "powershell_text.h"
#include "update_apply.h"

namespace kovela {

namespace {

constexpr int kPowerShellTimeoutMs = 30'000;
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A desktop-entry string value: backslashes and line breaks escaped.
QString entryString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else out += c;
    }
    return out;
}

// A desktop entry is read line by line, so a line feed (0x0A) inside a path would end its value
// and begin a new key; desktopEntryText refuses such paths.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// Writes `text` to `path` in one step; `executable` adds the execute bits desktops
// ask of a launcher on the desktop before they start it.
bool writeWhole(const QString& path, const QByteArray& text, bool executable) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves an
    // existing file untouched; commit() also reports errors from write().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text);
    if (!file.commit()) return false;
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return true;
}

QString dataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

// Runs PowerShell with the arguments and waits; its exit code and standard output
// (in the system code page), or none when it did not run to its end.
QCoro::Task<std::optional<std::pair<int, QString>>> runPowerShell(QStringList arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("powershell.exe"));
    process.setArguments(arguments);
    auto wrapped = qCoro(process);
    process.start();
    if (!co_await wrapped.waitForStarted()) co_return std::nullopt;
    // A timeout gives none, like a failed start or a crash; a nonzero exit code is passed on for
    // the caller to judge.
    if (!co_await wrapped.waitForFinished(std::chrono::milliseconds(kPowerShellTimeoutMs))) {
        process.kill();
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit) co_return std::nullopt;
    co_return std::make_pair(process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()));
}

[[maybe_unused]] QCoro::Task<std::optional<QString>> windowsDesktopPath() {
    // Built before the wait: GCC 12 cannot keep a braced list alive across co_await.
    QStringList arguments;
    arguments << QStringLiteral("-NoProfile") << QStringLiteral("-Command")
              << QStringLiteral("[Environment]::GetFolderPath(\"Desktop\")");
    const auto run = co_await runPowerShell(arguments);
    if (!run || run->first != 0) co_return std::nullopt;
    const QString path = run->second.trimmed();
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

[[maybe_unused]] QCoro::Task<bool> windowsCreateShortcut(QString shortcutPath, QString targetPath, QString workingDir) {
    const QString script =
        windowsShortcutScript(shortcutPath, targetPath, workingDir, QString::fromUtf8(kShortcutDescription));
    QStringList arguments;
    arguments << QStringLiteral("-NoProfile") << QStringLiteral("-ExecutionPolicy") << QStringLiteral("Bypass")
              << QStringLiteral("-Command") << script;
    const auto run = co_await runPowerShell(arguments);
    if (!run || run->first != 0) co_return false;
    co_return QFileInfo::exists(shortcutPath);
}

// The launcher in the applications folder, written when missing, so the client
// shows in the desktop's program list too.
[[maybe_unused]] void ensureApplicationsEntry(const QString& target, const QString& workingDir) {
    const QString path = applicationsEntryPath();
    if (path.isEmpty() || QFileInfo::exists(path)) return;
    if (const auto text = desktopEntryText(target, workingDir)) writeWhole(path, text->toUtf8(), false);
}

}  // namespace

// Looks for applications/cadkovela.desktop below each folder of XDG_DATA_DIRS. With the variable
// unset or empty, /usr/local/share is tried first, then /usr/share.
bool systemLauncherInstalled() {
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
    const QString name = QStringLiteral("/applications/") + QString::fromUtf8(kIconName) + QStringLiteral(".desktop");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QFileInfo::exists(dir + name)) return true;
    return false;
}

ShortcutChecker& ShortcutChecker::instance() {
    static ShortcutChecker s_instance;
    return s_instance;
}

QString ShortcutChecker::target() const {
    if (!m_target.isEmpty()) return m_target;
    return launcherTarget(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

// Outside Windows the command replaces `exe` only when both tests hold: the program sits in the
// system folder and the command exists. Otherwise the launcher names the program's own path.
QString launcherTarget(const QString& exe, const QString& systemCommand) {
#ifndef Q_OS_WIN
    // The system package's programs live in /usr/lib/cadkovela, which is its own
    // business; a launcher names the command, which stays valid across updates,
    // and once the package is removed it names nothing rather than a stale path.
    const QFileInfo command(systemCommand);
    if (isSystemAppFolder(QFileInfo(exe).absolutePath()) && command.exists()) return systemCommand;
#else
    Q_UNUSED(systemCommand);
#endif
    return exe;
}

// False covers every outcome but a new shortcut: no desktop folder, a name already taken, a failed
// write or an exception. Icons and the applications entry come before the desktop lookup, so they
// are installed even where no desktop folder exists, and a false from installAppIcons does not
// stop the shortcut.
QCoro::Task<bool> ShortcutChecker::ensureDesktopShortcut() {
    try {
        const QString exe = target();
        const QString workingDir = QDir::toNativeSeparators(QFileInfo(exe).absolutePath());
#ifndef Q_OS_WIN
        // A system package brings its own launcher and icon; a user copy of the
        // launcher would hide it, its file associations and its later updates.
        if (!systemLauncherInstalled()) {
            installAppIcons();
            ensureApplicationsEntry(exe, workingDir);
        }
#endif
        const std::optional<QString> desktop = co_await _getDesktopPath();
        // The folder must exist already; outside Windows writeWhole would otherwise create it
        // through mkpath.
        if (!desktop || !QFileInfo(*desktop).isDir()) co_return false;
#ifdef Q_OS_WIN
        const QString shortcut = *desktop + QLatin1Char('\\') + QString::fromUtf8(kShortcutName) + QStringLiteral(".lnk");
#else
        const QString shortcut = *desktop + QLatin1Char('/') + QString::fromUtf8(kShortcutName) + QStringLiteral(".desktop");
#endif
        // An existing shortcut, whatever it points to, is left alone.
        if (QFileInfo::exists(shortcut) || QFileInfo(shortcut).isSymLink()) co_return false;
        // Reached only when the name is free. A dangling link counts as taken: exists() follows
        // links and would report it missing, hence the separate isSymLink test.
        co_return co_await _createShortcut(shortcut, exe, workingDir);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> ShortcutChecker::_getDesktopPath() {
#ifdef Q_OS_WIN
    co_return co_await windowsDesktopPath();
#else
    // The XDG desktop folder (user-dirs.dirs), ~/Desktop when none is named.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
#endif
}

QCoro::Task<bool> ShortcutChecker::_createShortcut(QString shortcutPath, QString targetPath, QString workingDir) {
#ifdef Q_OS_WIN
    co_return co_await windowsCreateShortcut(shortcutPath, targetPath, workingDir);
#else
    const auto text = desktopEntryText(targetPath, workingDir);
    if (!text) co_return false;
    if (!writeWhole(shortcutPath, text->toUtf8(), true)) co_return false;
    co_return QFileInfo::exists(shortcutPath);
#endif
}

QString windowsShortcutScript(const QString& shortcutPath, const QString& targetPath, const QString& workingDir,
                              const QString& description) {
    return QStringLiteral("$WshShell = New-Object -ComObject WScript.Shell\n")
           + QStringLiteral("$Shortcut = $WshShell.CreateShortcut(") + psQuoted(shortcutPath) + QStringLiteral(")\n")
           + QStringLiteral("$Shortcut.TargetPath = ") + psQuoted(targetPath) + QLatin1Char('\n')
           + QStringLiteral("$Shortcut.WorkingDirectory = ") + psQuoted(workingDir) + QLatin1Char('\n')
           + QStringLiteral("$Shortcut.Description = ") + psQuoted(description) + QLatin1Char('\n')
           + QStringLiteral("$Shortcut.Save()\n");
}

// Escapes in two layers, in this order. The Exec quoting puts a backslash before a double quote,
// backtick, dollar sign or backslash and doubles %, which would otherwise start a field code;
// entryString then doubles the backslashes. /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b";
// one backslash in the path ends up as four, and 50% as 50%%.
QString desktopExecArgument(const QString& arg) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The Exec value is itself a string value, whose backslashes are escaped once more.
    return entryString(quoted);
}

std::optional<QString> desktopEntryText(const QString& exe, const QString& workingDir) {
    if (hasControlCharacter(exe) || hasControlCharacter(workingDir)) return std::nullopt;
    // The five values go in with one arg() call, which fills all places in a single pass; with
    // chained calls, a path containing %4 would have a later value put into it. The Path value
    // goes through entryString only, since the Exec quoting does not apply to it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.4\n"
                          "Name=%1\n"
                          "Comment=%2\n"
                          "Exec=%3\n"
                          "Path=%4\n"
                          "Icon=%5\n"
                          "Terminal=false\n"
                          "Categories=Graphics;\n"
                          "StartupNotify=true\n")
        .arg(QString::fromUtf8(kShortcutName), QString::fromUtf8(kShortcutDescription), desktopExecArgument(exe),
             entryString(workingDir), QString::fromUtf8(kIconName));
}

QString applicationsEntryPath() {
    const QString home = dataHome();
    if (home.isEmpty()) return {};
    return home + QStringLiteral("/applications/") + QString::fromUtf8(kIconName) + QStringLiteral(".desktop");
}

bool installAppIcons() {
    const QString home = dataHome();
    if (home.isEmpty()) return false;
    const QString theme = home + QStringLiteral("/icons/hicolor/");
    const QString name = QString::fromUtf8(kIconName);
    // In the updates below `ok` stands last, so each file is still tried after an earlier failure;
    // placed first, it would make && skip the work.
    bool ok = true;
    const QString svg = theme + QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg");
    if (!QFileInfo::exists(svg)) {
        QFile source(QStringLiteral(":/icons/app.svg"));
        ok = source.open(QIODevice::ReadOnly) && writeWhole(svg, source.readAll(), false) && ok;
    }
    const QIcon icon(QStringLiteral(":/icons/app.svg"));
    for (const int size : kIconSizes) {
        const QString png =
            theme + QStringLiteral("%1x%1/apps/").arg(size) + name + QStringLiteral(".png");
        if (QFileInfo::exists(png)) continue;
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        ok = !pixmap.isNull() && QDir().mkpath(QFileInfo(png).absolutePath()) && pixmap.save(png, "PNG") && ok;
    }
    return ok;
}

// ---- the slot

QCoro::Task<bool> PendingShortcut::result() {
    // A result that is already in must not be awaited: its signal has gone out and will not come
    // again. The caller must keep this object alive until the task completes.
    if (!m_created) co_await qCoro(this, &PendingShortcut::finished);
    co_return m_created.value_or(false);
}

void PendingShortcut::finish(bool created) {
    // Set before the signal, because a waiter resumed by it reads m_created.
    m_created = created;
    Q_EMIT finished();
}

namespace shortcut_slot {

namespace {
std::shared_ptr<PendingShortcut>& slot() {
    static std::shared_ptr<PendingShortcut> s_pending;
    return s_pending;
}

// The shared pointer, held by value, keeps the object alive until finish even if the slot is
// emptied or refilled meanwhile. Exceptions are caught so that finish is reached; without it a
// waiter in result would never wake.
QCoro::Task<> runCheck(std::shared_ptr<PendingShortcut> pending) {
    bool created = false;
    try {
        created = co_await ShortcutChecker::instance().ensureDesktopShortcut();
    } catch (...) {
        created = false;
    }
    pending->finish(created);
}
}  // namespace

void start() {
    auto pending = std::make_shared<PendingShortcut>();
    // Filled before the check runs: the coroutine starts at once and goes on to its first real
    // wait, so it may already be finished when start returns, and result then answers without
    // waiting. The returned task is dropped and the check continues by itself. An earlier pending
    // result is replaced.
    slot() = pending;
    runCheck(pending);
}

void put(std::shared_ptr<PendingShortcut> pending) { slot() = std::move(pending); }

std::shared_ptr<PendingShortcut> take() {
    // Ownership passes to the caller; a second take returns null until start or put fills the slot
    // again.
    std::shared_ptr<PendingShortcut> pending = std::move(slot());
    slot().reset();
    return pending;
}

}  // namespace shortcut_slot

}  // namespace kovela
