/*
 * Replaces the application folder from a detached script, since the client has to end before its
 * files are swapped. startApplyScript ties the parts together: it writes applyScriptText to
 * applyScriptPath and passes five positional arguments whose order both scripts rely on. The shell
 * script also leaves the failure message in a file beside the package, and takeUpdateFailureNotice
 * reads and deletes that file on a later start. canReplaceAppFolder is a separate test for the
 * caller to make beforehand, as startApplyScript does not call it.
 */
#include "update_apply.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "desktop.h"

namespace kovela {

namespace {

#ifdef Q_OS_WIN
const char* const kScriptName = "kvu_apply_update.ps1";
// Waits up to 30 seconds for the client, then two more, and unpacks into a temporary folder with a
// fresh GUID in its name. What gets copied is the content of the archive's first entry, so the
// package must hold a single top folder, whose own name never reaches the target. ErrorAction Stop
// turns a copy error into an exception; without it the loop would set $ok after a partly failed
// copy. Five tries, one second apart, leave time for files that are still in use.
const char* const kScript =
    "param([string]$Zip,[string]$Target,[string]$App,[int]$SelfPid,[string]$FailMsg)\n"
    "try { Wait-Process -Id $SelfPid -Timeout 30 -ErrorAction SilentlyContinue } catch {}\n"
    "Start-Sleep -Seconds 2\n"
    "$tmp = Join-Path $env:TEMP ('kvu_upd_' + [guid]::NewGuid().ToString('N'))\n"
    "try {\n"
    "  Expand-Archive -Force -LiteralPath $Zip -DestinationPath $tmp\n"
    "  $top = Get-ChildItem -LiteralPath $tmp | Select-Object -First 1\n"
    "  $ok = $false\n"
    "  for ($i = 0; $i -lt 5 -and -not $ok; $i++) {\n"
    "    try {\n"
    "      Copy-Item -Path (Join-Path $top.FullName '*') -Destination $Target -Recurse -Force -ErrorAction Stop\n"
    "      $ok = $true\n"
    "    } catch { Start-Sleep -Seconds 1 }\n"
    "  }\n"
    "  if ($ok) { Start-Process -FilePath $App }\n"
    "  else {\n"
    "    Add-Type -AssemblyName System.Windows.Forms\n"
    "    [System.Windows.Forms.MessageBox]::Show($FailMsg, 'Update') | Out-Null\n"
    "  }\n"
    "} finally {\n"
    "  Remove-Item -LiteralPath $tmp -Recurse -Force -ErrorAction SilentlyContinue\n"
    "}\n";
#else
// In the script below the staging folder lies in the target's parent, so each mv of a whole folder
// is a rename within one file system. The copy over the hard links needs --remove-destination: it
// unlinks a file before writing, whereas writing through the link would change the old folder too
// and leave nothing intact to move back. When the second mv fails, the old folder returns to its
// place before the next of the five tries.
const char* const kScriptName = "kvu_apply_update.sh";
// The new application folder is assembled beside the old one (hard links to the
// files that stay, fresh copies of the ones the package brings) and then renamed
// into place, so an interrupted update leaves the old client or the new one,
// never a mixture.
const char* const kScript = R"SH(#!/bin/sh
# Puts a client update in place once the client has ended, then starts it.
# Arguments: package, application folder, client executable, client pid, failure message.
zip=$1
target=$2
app=$3
pid=$4
failmsg=$5

# The message stays beside the package, where the next client start finds it and
# shows it once; meanwhile it is shown by whatever can draw Chinese text: zenity
# or a desktop notification, xmessage only when the X server has a Chinese font.
report() {
  printf '%s\n' "$failmsg" > "$zip.update-failed.txt" 2>/dev/null
  if command -v zenity >/dev/null 2>&1 && zenity --error --no-markup --title=Update --text="$failmsg" 2>/dev/null; then :
  elif command -v notify-send >/dev/null 2>&1 && notify-send -u critical Update "$failmsg" 2>/dev/null; then :
  elif command -v xmessage >/dev/null 2>&1 && command -v xlsfonts >/dev/null 2>&1 &&
       xlsfonts -fn '-*-*-*-*-*-*-*-*-*-*-*-*-gb2312.1980-0' 2>/dev/null | grep -q . &&
       xmessage -center -title Update -xrm '*international: true' \
         -fontset '-*-*-medium-r-normal--16-*-*-*-*-*-*-*,*' "$failmsg" 2>/dev/null; then :
  else printf '%s\n' "$failmsg" >&2
  fi
}

# Leaves the application folder as it was: the staging folder goes first, then the message.
fail() {
  if [ -n "${stage:-}" ]; then rm -rf -- "$stage"; fi
  trap - EXIT
  report
  exit 1
}

i=0
while [ "$i" -lt 30 ] && kill -0 "$pid" 2>/dev/null; do
  sleep 1
  i=$((i + 1))
done
sleep 2

parent=$(dirname -- "$target")
base=$(basename -- "$target")
stage=$(mktemp -d "$parent/.$base.update.XXXXXX") || { stage=; fail; }
trap 'rm -rf -- "$stage"' EXIT

mkdir -- "$stage/unpacked" || fail
if ! bsdtar -xf "$zip" -C "$stage/unpacked" 2>/dev/null; then
  rm -rf -- "$stage/unpacked" && mkdir -- "$stage/unpacked"
  if ! unzip -o -q "$zip" -d "$stage/unpacked" 2>/dev/null; then fail; fi
fi
top=$(ls -A -- "$stage/unpacked" | head -n 1)
if [ -z "$top" ] || [ ! -d "$stage/unpacked/$top" ]; then fail; fi

ok=0
n=0
while [ "$ok" -eq 0 ] && [ "$n" -lt 5 ]; do
  n=$((n + 1))
  rm -rf -- "$stage/new" "$stage/old"
  if { cp -al -- "$target" "$stage/new" 2>/dev/null || { rm -rf -- "$stage/new"; cp -a -- "$target" "$stage/new"; }; } &&
     cp -a --remove-destination -- "$stage/unpacked/$top/." "$stage/new/" &&
     mv -- "$target" "$stage/old"; then
    if mv -- "$stage/new" "$target"; then
      ok=1
    else
      mv -- "$stage/old" "$target"
    fi
  fi
  [ "$ok" -eq 1 ] || sleep 1
done

if [ "$ok" -eq 1 ]; then
  # The old folder goes before the new client starts, not behind its back.
  rm -rf -- "$stage"
  trap - EXIT
  nohup "$app" </dev/null >/dev/null 2>&1 &
else
  fail
fi
)SH";
#endif

}  // namespace

// Handed to the script as an argument, which keeps kScript plain ASCII: Windows PowerShell reads a
// script file without a byte order mark in the system's code page and would garble this text. The
// package path stands in a paragraph of its own for the user who unpacks it by hand.
QString applyFailureMessage(const QString& package) {
    return QStringLiteral("自动更新未完成（程序可能未完全退出），请手动解压更新包\n\n") + package +
           QStringLiteral("\n\n覆盖到程序目录后重新打开软件。");
}

QString applyScriptText() { return QString::fromUtf8(kScript); }

// The name is fixed, so a new start overwrites the script of the previous one.
QString applyScriptPath(const QString& package) {
#ifdef Q_OS_WIN
    Q_UNUSED(package);
    return desktop::join(QDir::toNativeSeparators(QDir::tempPath()), QString::fromLatin1(kScriptName));
#else
    // Beside the package in the user's own folder rather than under the shared
    // temporary folder, where another user could have put a file of that name.
    return desktop::join(QFileInfo(package).absolutePath(), QString::fromLatin1(kScriptName));
#endif
}

bool startApplyScript(const ApplyRequest& request) {
    const QString script = applyScriptPath(request.package);
    QSaveFile file(script);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no test here: QSaveFile remembers a write error and commit() then returns
    // false, leaving an older script untouched.
    file.write(applyScriptText().toUtf8());
    if (!file.commit()) return false;
    // The order is a contract with the param line of the PowerShell script and with $1 to $5 of
    // the shell script; change all of them together.
    const QStringList passOn{request.package, request.appDir, request.appExe, QString::number(request.pid),
                             applyFailureMessage(request.package)};
#ifdef Q_OS_WIN
    // -File has to be the last switch, because PowerShell passes everything after it to the
    // script. A true result says only that the process was started, not that the update worked.
    return QProcess::startDetached(QStringLiteral("powershell"),
                                   QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"),
                                               QStringLiteral("Bypass"), QStringLiteral("-WindowStyle"),
                                               QStringLiteral("Hidden"), QStringLiteral("-File"), script} +
                                       passOn);
#else
    // Naming the shell explicitly means the script file needs no execute permission. The arguments
    // go over as a list, so blanks or quotes in a path are not split or interpreted.
    return QProcess::startDetached(QStringLiteral("/bin/sh"), QStringList{script} + passOn);
#endif
}

// The suffix must match the one in the shell script's report(): for a.zip both use
// a.zip.update-failed.txt.
QString updateFailureNoticePath(const QString& package) { return package + QStringLiteral(".update-failed.txt"); }

std::optional<QString> takeUpdateFailureNotice(const QString& package) {
    QFile notice(updateFailureNoticePath(package));
    if (!notice.open(QIODevice::ReadOnly)) return std::nullopt;
    // Trimming drops the line break that printf adds.
    const QString text = QString::fromUtf8(notice.readAll()).trimmed();
    notice.close();
    // Removed before the test for emptiness, so an empty notice disappears as well.
    notice.remove();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

bool isSystemAppFolder(const QString& appDir) {
#ifdef Q_OS_WIN
    Q_UNUSED(appDir);
    return false;
#else
    const QFileInfo dir(appDir);
    // canonicalFilePath resolves links, so /opt/app linked to /usr/lib/app counts as a system
    // folder. It returns an empty string for a path that does not exist, hence the other branch.
    const QString canonical = dir.exists() ? dir.canonicalFilePath() : dir.absoluteFilePath();
    // The slash at the end of the prefix keeps /usrdata/app from matching, while /usr/local/app
    // does match.
    return canonical == QLatin1String("/usr") || canonical.startsWith(QLatin1String("/usr/"));
#endif
}

bool canReplaceAppFolder(const QString& appDir) {
    const QFileInfo dir(appDir);
    if (!dir.isDir() || !dir.isWritable()) return false;
#ifdef Q_OS_WIN
    return true;
#else
    // Replacing files the package manager owns would leave its records wrong and be
    // undone by the next package update.
    if (isSystemAppFolder(appDir)) return false;
    // absolutePath() drops the last component: for /opt/app this tests /opt, where the script
    // creates its staging folder and renames the target.
    return QFileInfo(dir.absolutePath()).isWritable();
#endif
}

}  // namespace kovela
