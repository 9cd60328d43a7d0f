/*
 * Gathers what differs between Windows and other desktops: path forms, opening files and
 * addresses, message texts and font names, chosen at compile time through Q_OS_WIN. The functions
 * that start something first ask launcher(); a recorder set there receives the action and its
 * target, and nothing is started. Otherwise Windows gets hand-built command lines for cmd.exe or
 * explorer.exe, and other systems go through QDesktopServices or, to reveal a file, D-Bus.
 */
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
// Returns a reference to the one shared slot, so the setter can assign through it. The slot starts
// empty, which means real launching, and setting an empty function restores that.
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

// Only the end of the first part is examined: on Linux "/a" and "/a/" joined with "b" both give
// "/a/b", but an empty first part gives "/b".
QString join(const QString& a, const QString& b) {
    if (a.endsWith(separator())) return a + b;
    return a + separator() + b;
}

QString nativePath(const QString& path, QChar sep) {
    // Backslashes are left alone here because they are ordinary file name characters on Unix.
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
// Addresses need this test because quotedWindowsPath would turn their slashes into backslashes.
bool isUrl(const QString& text) { return text.contains(QLatin1String("://")); }
}  // namespace

QString windowsStartArguments(const QString& path) {
    const QString target = isUrl(path) ? QLatin1Char('"') + path + QLatin1Char('"') : quotedWindowsPath(path);
    // start takes its first quoted argument as a window title, so the empty pair of quotes fills
    // that place. Without it the quoted path would become the title and nothing would be opened.
    return QStringLiteral("/c start \"\" ") + target;
}

QString windowsSelectArguments(const QString& path) {
    return QStringLiteral("/select,") + quotedWindowsPath(path);
}

bool programsHaveExtension() {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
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

// Only the path is put together; the folder is not created.
QString logDir() {
    return join(join(documentsDir(), QStringLiteral("kovela")), QStringLiteral("logs"));
}

bool openPath(const QString& pathOrUrl) {
    if (launcher()) { launcher()(QStringLiteral("open"), pathOrUrl); return true; }
#ifdef Q_OS_WIN
    // cmd.exe /c start "" "<path>": the shell picks the associated program.
    QProcess cmd;
    cmd.setProgram(QStringLiteral("cmd.exe"));
    // Native arguments are passed on verbatim. The normal argument list would escape the inner
    // quotes with backslashes, which cmd.exe does not understand.
    cmd.setNativeArguments(windowsStartArguments(pathOrUrl));
    // True means that cmd.exe was started, not that the file was opened.
    return cmd.startDetached();
#else
    // fromLocalFile keeps characters such as # and ? as part of the file name, where parsing the
    // text as a URL would split it there.
    const QUrl url = pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
#endif
}

QString windowsBrowserArguments() {
    // /v:on enables delayed expansion, so !NAME! is replaced only after cmd has parsed the line,
    // and an & in the address does not end the command. /d skips the AutoRun commands from the
    // registry.
    return QStringLiteral("/d /v:on /c start \"\" \"!") + browserUrlVariable() + QStringLiteral("!\"");
}

QString browserUrlVariable() { return QStringLiteral("KOVELA_BROWSER_URL"); }

void openInBrowser(const QString& url) {
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    // Other schemes are dropped silently, before the recorder is asked, so it sees only http and
    // https addresses.
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
    // The encoded form: blanks, quotes and other characters a shell might read are percent-escaped.
    const QString encoded = QString::fromLatin1(parsed.toEncoded());
    if (launcher()) { launcher()(QStringLiteral("browser"), encoded); return; }
#ifdef Q_OS_WIN
    QProcess cmd;
    cmd.setProgram(QStringLiteral("cmd.exe"));
    cmd.setNativeArguments(windowsBrowserArguments());
    // The process environment replaces the inherited one as a whole, so it has to start from a
    // copy of the system's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(browserUrlVariable(), encoded);
    cmd.setProcessEnvironment(env);
    cmd.start();
    // Destroying a QProcess kills a child that is still running, so the function waits for cmd to
    // finish. The caller can be blocked for up to 15 seconds: 5 for the start and 10 for the end.
    if (cmd.waitForStarted(5000)) cmd.waitForFinished(10000);
#else
    QDesktopServices::openUrl(QUrl::fromEncoded(encoded.toLatin1()));
#endif
}

QString openFailureReason(const QString& pathOrUrl) {
#ifdef Q_OS_WIN
    return QStringLiteral("系统未能启动关联程序打开 ") + pathOrUrl;
#else
    // The lookup runs when the message is built, to tell a missing xdg-open from one that failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QStringLiteral("未找到用于打开文件的程序 xdg-open（请安装 xdg-utils），无法打开 ") + pathOrUrl;
    return QStringLiteral("xdg-open 未能打开 ") + pathOrUrl + QStringLiteral("（系统可能没有为此类文件设置默认程序）");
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
    // A default message has the type InvalidMessage, so a missing session bus takes the same
    // fallback as an error reply or a call that exceeds 3 seconds. The fallback opens the
    // containing folder without selecting the file.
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
    // Quoting keeps a folder name with blanks in one piece, and explorer needs the backslashes.
    explorer.setNativeArguments(quotedWindowsPath(folder));
    return explorer.startDetached();
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

QString swapWarningText() {
#ifdef Q_OS_WIN
    return QStringLiteral(
        "检测到系统未启用虚拟内存（页面文件）。\n\n处理大幅面图纸时可能出现识别失败或精度下降。建议：右键「此电脑」→属性→高级系统设置→性能设置→高级→虚拟内存，勾选「自动管理所有驱动器的分页文件大小」，重启电脑后生效。\n\n仍要继续处理吗？（引擎将自动降低精度尽力识别）");
#else
    return QStringLiteral(
        "检测到系统未启用虚拟内存（交换空间 swap）。\n\n处理大幅面图纸时可能出现识别失败或精度下降。建议：在终端依次执行以下命令启用交换文件：\n    sudo fallocate -l 8G /swapfile\n    sudo chmod 600 /swapfile\n    sudo mkswap /swapfile\n    sudo swapon /swapfile\n并在 /etc/fstab 中加入一行「/swapfile none swap sw 0 0」，使其重启后仍然生效。\n\n仍要继续处理吗？（引擎将自动降低精度尽力识别）");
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
    // A generic family name, which the system's font matching resolves to an installed font.
    return QStringLiteral("monospace");
#endif
}

}  // namespace kovela::desktop
