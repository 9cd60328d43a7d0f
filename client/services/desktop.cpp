#include "desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kovela::desktop {

namespace {
std::function<void(const QString&, const QString&)>& launcher() {
    static std::function<void(const QString&, const QString&)> s_launcher;
    return s_launcher;
}
}  // namespace

void setLauncherForTesting(std::function<void(const QString&, const QString&)> recorder) {
    launcher() = std::move(recorder);
}

QChar separator() {
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString join(const QString& a, const QString& b) {
    if (a.endsWith(separator())) return a + b;
    return a + separator() + b;
}

QString nativePath(const QString& path, QChar sep) {
    if (sep == QLatin1Char('/')) return path;
    QString out = path;
    out.replace(QLatin1Char('/'), sep);
    return out;
}

namespace {
// Windows names cannot hold a double quote, so wrapping the whole path in quotes
// is enough for cmd and explorer to take it as one piece.
QString quotedWindowsPath(const QString& path) {
    return QLatin1Char('"') + nativePath(path, QLatin1Char('\\')) + QLatin1Char('"');
}
bool isUrl(const QString& text) { return text.contains(QLatin1String("://")); }
}  // namespace

QString windowsStartArguments(const QString& path) {
    const QString target = isUrl(path) ? QLatin1Char('"') + path + QLatin1Char('"') : quotedWindowsPath(path);
    return QStringLiteral("/c start \"\" ") + target;
}

QString windowsSelectArguments(const QString& path) {
    return QStringLiteral("/select,") + quotedWindowsPath(path);
}

QString engineExecutableName() {
#ifdef Q_OS_WIN
    return QStringLiteral("kovela_core.exe");
#else
    return QStringLiteral("kovela_core");
#endif
}

QString clientDir() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString documentsDir() {
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString logDir() {
    return join(join(documentsDir(), QStringLiteral("kovela")), QStringLiteral("logs"));
}

bool openPath(const QString& pathOrUrl) {
    if (launcher()) { launcher()(QStringLiteral("open"), pathOrUrl); return true; }
#ifdef Q_OS_WIN
    // cmd.exe /c start "" "<path>": the shell picks the associated program.
    QProcess cmd;
    cmd.setProgram(QStringLiteral("cmd.exe"));
    cmd.setNativeArguments(windowsStartArguments(pathOrUrl));
    return cmd.startDetached();
#else
    const QUrl url = pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
#endif
}

void revealFile(const QString& path) {
    if (launcher()) { launcher()(QStringLiteral("reveal"), path); return; }
#ifdef Q_OS_WIN
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(windowsSelectArguments(path));
    explorer.startDetached();
#else
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().isConnected()
        ? QDBusConnection::sessionBus().call(call, QDBus::Block, 3000)
        : QDBusMessage();
    if (reply.type() != QDBusMessage::ReplyMessage) openFolder(QFileInfo(path).absolutePath());
#endif
}

bool openFolder(const QString& folder) {
    if (launcher()) { launcher()(QStringLiteral("folder"), folder); return true; }
#ifdef Q_OS_WIN
    QProcess explorer;
    explorer.setProgram(QStringLiteral("explorer.exe"));
    explorer.setNativeArguments(quotedWindowsPath(folder));
    return explorer.startDetached();
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

QString uiFontFamily() {
#ifdef Q_OS_WIN
    return QStringLiteral("Microsoft YaHei");
#else
    return QStringLiteral("Noto Sans CJK SC");
#endif
}

QString monospaceFontFamily() {
#ifdef Q_OS_WIN
    return QStringLiteral("Consolas");
#else
    return QStringLiteral("monospace");
#endif
}

}  // namespace kovela::desktop
