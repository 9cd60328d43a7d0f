/*
 * Gives client tests a private home, scripted answers to modal questions and optional screenshots.
 * A Sandbox redirects the environment and the shared ConfigManager, so the fixtures create it
 * ahead of the window that reads them. A ScriptedPrompter notes each question in `asked` before it
 * answers from its public fields, which a test fills beforehand and compares afterwards. Prepared
 * dialogs take a longer way: their labels are recorded, the test's callback works on them, and
 * then they are deleted.
 */
#include "support/test_support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QStandardPaths>

#include "services/config_manager.h"
#include "ui/app_style.h"
#include "ui/theme.h"

namespace kovela::test {

// The old HOME is captured in the initialiser list, before the body overwrites it.
Sandbox::Sandbox() : m_oldHome(qgetenv("HOME")) {
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (m_dir.path() + "/Documents").toUtf8());
    ConfigManager::instance().setSettingsFile(settingsFile());
    ConfigManager::instance().setCredentialStore(nullptr);
    // ConfigManager is a singleton that outlives the test case, so values left by an earlier case
    // have to be cleared here.
    ConfigManager::instance().config = AppConfig();
}

// Runs before m_dir is destroyed, so HOME has stopped naming the temporary folder by the time that
// is removed.
Sandbox::~Sandbox() { qputenv("HOME", m_oldHome); }

QString Sandbox::path(const QString& relative) const {
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

QString Sandbox::settingsFile() const { return m_dir.filePath("settings/cadkovela.ini"); }

QProcessEnvironment clientProcessEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");  // the launcher and icon written at start stay here
    // A Sandbox in the calling test sets this variable, and the child would inherit it and look
    // for documents outside `home`.
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KOVELA_NO_KEYCHAIN", "1");
    return env;
}

QString Sandbox::write(const QString& relative, const QByteArray& content) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return p;
}

QCoro::Task<std::optional<QStringList>> ScriptedPrompter::openFiles(QString title, QStringList, QString startDir) {
    asked << title + '|' + startDir;
    // Copies: GCC 12 moves a member named in co_return.
    co_return std::optional<QStringList>(filesAnswer);
}

QCoro::Task<std::optional<QString>> ScriptedPrompter::openFile(QString title, QStringList extensions, QString startDir) {
    asked << title + '|' + extensions.join(',') + '|' + startDir;
    // No answer and an empty list both count as a cancelled question.
    if (!filesAnswer || filesAnswer->isEmpty()) co_return std::nullopt;
    co_return std::optional<QString>(filesAnswer->constFirst());
}

QCoro::Task<std::optional<QString>> ScriptedPrompter::pickFolder(QString title, QString startDir) {
    asked << title + '|' + startDir;
    co_return std::optional<QString>(folderAnswer);
}

QCoro::Task<std::optional<QString>> ScriptedPrompter::saveFile(QString title, QString suggestedName, QStringList) {
    asked << title + '|' + suggestedName;
    co_return std::optional<QString>(saveAnswer);
}

QCoro::Task<> ScriptedPrompter::message(QString title, QString text, QString) {
    asked << title + '|' + text;
    co_return;
}

QCoro::Task<bool> ScriptedPrompter::confirm(QString title, QString text, QString, QString) {
    asked << title + '|' + text;
    co_return bool(confirmAnswer);
}

// Takes ownership of the dialog. Its labels are read first because the callback may change them,
// and the callback must copy out whatever the test needs, since the dialog is gone when this
// returns.
QCoro::Task<int> ScriptedPrompter::run(QDialog* dialog) {
    asked << dialog->windowTitle() + '|' + labelTexts(dialog);
    const int result = onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    delete dialog;
    co_return result;
}

void screenshotIfAsked(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("KOVELA_DIALOG_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    // The application root sets the palette in the program; here the script asks for it.
    installAppStyle();
    QApplication::setPalette(theme::palette(qEnvironmentVariable("KOVELA_THEME") == QLatin1String("dark")));
    window->show();
    // The picture is of the whole screen, so the window has to be on top.
    window->raise();
    window->activateWindow();
    QTest::qWait(600);  // mapped, framed by the window manager and drawn
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(folder + '/' + name + ".png"))
        qWarning("screenshot %s not saved", qPrintable(name));
}

QString labelTexts(const QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) out << l->text();
    return out.join('\n');
}

}  // namespace kovela::test
