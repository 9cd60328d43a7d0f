// The real client started the way the file manager starts it: "--open DIR".
#include <QDir>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "support/test_support.h"

// Watches the client from outside, as a separate process: what it did is read from its settings
// file, its log and whether it is still running. Each test has its own home folder, so no stored
// list or running window carries over from one to the other.
class TestLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openFolderFromCommandLine();
    void secondStartHandsOver();
};

void TestLaunch::openFolderFromCommandLine() {
    kovela::test::Sandbox box;
    const QString dir = box.path("drawings");
    // The drawings hold only the end marker, as they need to be listed and not parsed. The text
    // file must be left out, so two stored files are expected from three.
    box.write("drawings/a.dxf", "0\nEOF\n");
    box.write("drawings/b.dxf", "0\nEOF\n");
    box.write("drawings/notes.txt", "x");
    const QString home = box.path("home");
    QDir().mkpath(home);

    QProcess app;
    const QProcessEnvironment env = kovela::test::clientProcessEnvironment(home);
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(KOVELA_BIN_DIR "/cadkovela"), {"--open", dir});
    QVERIFY(app.waitForStarted());

    const QString settingsFile = home + "/.config/CADKovela/cadkovela.conf";
    const QString logFile = home + "/Documents/kovela/logs/" + QDate::currentDate().toString("yyyyMMdd") + ".log";
    auto storedFiles = [&] {
        // Opened anew on each call to pick up what the client has written since. The list is JSON
        // text inside one INI value; while the file or key is missing this yields an empty array,
        // so the polling simply goes on.
        QSettings s(settingsFile, QSettings::IniFormat);
        return QJsonDocument::fromJson(s.value("app_config").toString().toUtf8()).object().value("taskFiles").toArray();
    };
    auto log = [&] {
        QFile f(logFile);
        // Before the log exists the open fails and the text is empty, which keeps the wait below
        // going.
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles().size(), 2, 20000);
    QStringList stored;
    for (const auto& v : storedFiles()) stored << v.toString();
    // The order in which the folder was read is not part of the check.
    stored.sort();
    QCOMPARE(stored, QStringList({dir + "/a.dxf", dir + "/b.dxf"}));
    // The closing line break makes the whole path match, not just its beginning.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("[info] 右键菜单导入：" + dir + "\n"), 10000);
    QVERIFY(log().contains("[info] 欢迎使用 CADKovela V1.2.0\n"));
    QCOMPARE(app.state(), QProcess::Running);  // the window stays up
    app.kill();
    app.waitForFinished();
}

// A second start, as the file manager's entry does while the client runs, hands
// its paths to the running window and ends; the first window's list takes them.
void TestLaunch::secondStartHandsOver() {
    kovela::test::Sandbox box;
    box.write("first/a.dxf", "0\nEOF\n");
    const QString second = box.write("second/b.dxf", "0\nEOF\n");
    const QString home = box.path("home");
    QDir().mkpath(home);
    const QProcessEnvironment env = kovela::test::clientProcessEnvironment(home);
    const QString settingsFile = home + "/.config/CADKovela/cadkovela.conf";
    auto storedFiles = [&] {
        QSettings s(settingsFile, QSettings::IniFormat);
        QStringList out;
        for (const auto& v : QJsonDocument::fromJson(s.value("app_config").toString().toUtf8()).object().value("taskFiles").toArray())
            out << v.toString();
        return out;
    };
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(KOVELA_BIN_DIR "/cadkovela"), {"--open", box.path("first")});
    QVERIFY(first.waitForStarted());
    // Wait for the first window to have stored its list; a later start made too early might find
    // nobody to take its paths.
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles().size(), 1, 20000);

    QProcess later;
    later.setProcessEnvironment(env);
    later.start(QStringLiteral(KOVELA_BIN_DIR "/cadkovela"), {"--open", second});
    QVERIFY(later.waitForFinished(20000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(later.exitStatus(), QProcess::NormalExit);
    QCOMPARE(later.exitCode(), 0);
    // Compared in order: the new path goes after the existing one and does not replace it.
    QTRY_COMPARE_WITH_TIMEOUT(storedFiles(), QStringList({box.path("first/a.dxf"), second}), 10000);
    QCOMPARE(first.state(), QProcess::Running);

    // The first one gone, a start opens its own window again (the socket is not left behind).
    first.kill();
    // A killed client gets no chance to tidy up, and it must be fully gone before the next start,
    // or that one could still hand over to it.
    first.waitForFinished();
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(QStringLiteral(KOVELA_BIN_DIR "/cadkovela"), {"--open", second});
    QVERIFY(again.waitForStarted());
    // Here running into the timeout is the success.
    QVERIFY(!again.waitForFinished(3000));  // it stays up: nobody to hand over to
    again.kill();
    again.waitForFinished();
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
