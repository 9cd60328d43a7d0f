// The updater against a loopback download server: version comparison, what a
// check reads, the forms of the update question, the client package download,
// both update flows through the main window, and the apply script replacing a
// temporary application folder and starting the new client.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "services/engine_downloader.h"
#include "services/update_apply.h"
#include "services/updater.h"
#include "support/package_server.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/update_controller.h"
#include "ui/dialogs/update_dialogs.h"
#include "ui/main_window.h"

using namespace kovela;

namespace {

const QByteArray kJson = "application/json; charset=utf-8";

// A file that is missing or cannot be opened reads as empty, the same as an empty one. Comparing
// with non-empty contents therefore fails for a missing file too.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and truncates an existing file. A failed open ends the whole test
// program, as the calling test would otherwise run on a false setup. The data is flushed when f
// closes at the end of the function.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

// Lower-case hex. downloadUpdate() turns it to upper case, so it also covers a digest written in
// the other case.
QString sha256(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A zip of the entries of `dir` (names relative to it), made with bsdtar.
QByteArray zipOf(const QString& dir, const QString& out) {
    QProcess tar;
    // Running in dir keeps its path out of the entry names. For the same reason out must be an
    // absolute path: a relative one would mean one place to bsdtar and another to readFile()
    // below.
    tar.setWorkingDirectory(dir);
    // Only the top-level names are passed, since bsdtar descends into folders itself. Hidden
    // entries are not listed and so do not reach the zip.
    const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    tar.start("bsdtar", QStringList{"--format", "zip", "-cf", out} + names);
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0) qFatal("bsdtar: %s", tar.readAllStandardError().constData());
    return readFile(out);
}

// Gives the texts in the order findChildren() yields the buttons. promptForms() compares the whole
// list, so adding, removing or reordering buttons in the dialog shows up there.
QStringList buttonTexts(QDialog* d) {
    QStringList out;
    for (QPushButton* b : d->findChildren<QPushButton*>()) out << b->text();
    return out;
}

// The text must match exactly, and null means that no button has it. The dialog callbacks call
// click() on the result directly, so their labels have to be those the dialog shows.
QPushButton* buttonLabelled(QDialog* d, const QString& text) {
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Checks inside dialog callbacks, which cannot end the test: collected, then reported.
#define EXPECT(cond) \
    do { \
        if (!(cond)) problems << QStringLiteral(#cond); \
    } while (0)

}  // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so every one gets its own
// sandbox folder and loopback server. The code under test finds them through environment variables
// and the application folder set on EngineDownloader; a test queues replies with serve() and then
// drives the updater. Tests through the main window fill the shared Updater instance, while those
// of the updater alone use a local one.
class TestUpdater : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void compare_data();
    void compare();
    void checkReadsBothSides();
    void promptForms_data();
    void promptForms();
    void promptAnswers();
    void progressTexts();
    void downloadUpdate_data();
    void downloadUpdate();
    void clientFlowHandsOver();
    void clientFlowFailure();
    void engineFlow();
    void menuAndSilentCheck();
    void silentQuestionWaitsForAnOpenDialog();
    void applyScriptReplacesAndStarts();
    void applyScriptReportsFailure();
    void systemFoldersAreLeftToThePackageManager();

private:
    QTemporaryDir m_packages;  // release packages announcing 9.9.9, of the programs just built
    // Empty when the packages were made, otherwise the reason they were not. It is checked in
    // applyScriptReplacesAndStarts(), the one test that needs the packages, so the others still
    // run without them.
    QString m_packagesMade;
    std::unique_ptr<test::PackageServer> m_server;
    std::unique_ptr<test::Sandbox> m_box;
    // The application folder inside the sandbox. Tests write the engine's version marker,
    // engine_version.txt, here.
    QString m_app;
};

void TestUpdater::initTestCase() {
    m_packagesMade = test::makeReleasePackages(QStringLiteral(KOVELA_MAKE_PACKAGES), QStringLiteral(KOVELA_BIN_DIR),
                                               m_packages.path(), "9.9.9");
}

void TestUpdater::init() {
    // The sandbox comes first because the folders and variables below take their paths from it.
    m_box = std::make_unique<test::Sandbox>();
    m_server = std::make_unique<test::PackageServer>();
    m_app = m_box->path("app");
    QDir().mkpath(m_app);
    QDir().mkpath(m_box->path("Downloads"));
    qputenv("XDG_DOWNLOAD_DIR", m_box->path("Downloads").toUtf8());
    qputenv("TMPDIR", m_box->path().toUtf8());
    // Package locations in the replies are relative to these addresses: "c.zip" is requested as
    // /kvl/c.zip, and the tests serve their packages under that prefix.
    qputenv("KOVELA_UPDATE_URL", m_server->url("/kvl/update.json").toUtf8());
    qputenv("KOVELA_ENGINE_MANIFEST", m_server->url("/kvl/engine.json").toUtf8());
    EngineDownloader::setAppDir(m_app);
    // timings() gives access to shared values, so the defaults are restored before the retry pause
    // is shortened. Nothing a previous test set can carry over.
    EngineDownloader::timings() = InstallerTimings();
    EngineDownloader::timings().retryPause = 50;
    // An Updater that has already checked sends no request on check(false). Without a new one, the
    // silent check of a later window would never reach that test's server.
    Updater::instance() = Updater();
}

void TestUpdater::cleanup() {
    EngineDownloader::setAppDir({});
    Updater::instance() = Updater();
    // The hooks set in the tests refer to local variables. cleanup() also runs after a failed
    // comparison has returned early from a test, so clearing the hook here keeps it from touching
    // variables that are gone.
    engineStopHook() = nullptr;
    for (const char* v : {"XDG_DOWNLOAD_DIR", "TMPDIR", "KOVELA_UPDATE_URL", "KOVELA_ENGINE_MANIFEST"}) qunsetenv(v);
    m_server.reset();
    m_box.reset();
}

// sign is 1 when a is the newer version, -1 when b is and 0 when they count as equal.
void TestUpdater::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("fourth part ignored") << "1.2.0.9" << "1.2.0" << 0;
    QTest::newRow("missing part is 0") << "1.2" << "1.2.0" << 0;
    // The whole part "5-beta" becomes 0, not 5, so this compares 1.0.0 with 1.0.0.
    QTest::newRow("part with letters is 0") << "1.5-beta" << "1.0" << 0;
    // Splitting at the dots gives 2, "0-beta" and 1. The middle part becomes 0, which makes the
    // version equal to 2.0.1.
    QTest::newRow("0-beta") << "2.0-beta.1" << "2.0.1" << 0;
    // The prefix is not stripped: "V1" is a part with a letter and counts as 0, so 0.3.0 is older
    // than 1.2.0.
    QTest::newRow("letter before the first digit") << "V1.3.0" << "1.2.0" << -1;
    // 10 is greater than 9 in the second part, while a text comparison would put "1.10.0" before
    // "1.9.9".
    QTest::newRow("numbers, not text") << "1.10.0" << "1.9.9" << 1;
    QTest::newRow("older") << "1.1.9" << "1.2.0" << -1;
    QTest::newRow("empty") << "" << "0.0.0" << 0;
}

void TestUpdater::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const qint64 r = Updater::_compare(a, b);
    // Reduced to its sign, because the size of the returned difference is not part of what is
    // tested.
    QCOMPARE(r > 0 ? 1 : r < 0 ? -1 : 0, sign);
}

void TestUpdater::checkReadsBothSides() {
    Updater u;
    // One reply per request, in this order: a full one with only download_url, one with both url
    // and download_url, an error, and one whose url is a number.
    m_server->serve("/kvl/update.json",
                    {{200,
                      R"({"version":"1.3.0","download_url":"old/c.zip","size":12.9,"sha256":"AB",)"
                      R"("changelog":"修复若干问题\n新增导出","force":"true"})",
                      kJson},
                     {200, R"({"version":"1.4.0","url":"new/c.zip","download_url":"old/c.zip","force":true})", kJson},
                     {404, "gone", "text/plain"},
                     {200, R"({"version":"2.0.0","url":5,"size":1})", kJson}});
    m_server->serve("/kvl/engine.json", {{200, R"({"version":"3.1.0","url":"e.zip","size":4194304})", kJson}});

    test::wait(u.check(false));
    QCOMPARE(u.info.version, std::optional<QString>("1.3.0"));
    // With no url member, download_url supplies the location. Below, the size 12.9 is cut to 12
    // rather than rounded to 13.
    QCOMPARE(u.info.url, std::optional<QString>("old/c.zip"));
    QCOMPARE(u.info.size, qint64(12));
    QCOMPARE(u.info.changelog, std::optional<QString>("修复若干问题\n新增导出"));
    QVERIFY(!u.info.force);  // the string "true" does not force
    QVERIFY(u.hasUpdate());
    QCOMPARE(u.latestEngineVersion, std::optional<QString>("3.1.0"));
    QCOMPARE(u.engineSize, qint64(4194304));
    QVERIFY(!u.engineUpdateAvailable);  // no version marker: never offered

    test::wait(u.check(false));  // once per process unless asked again
    QCOMPARE(m_server->hits.value("/kvl/update.json"), 1);

    // The space and the line break around the number must not matter: the marker reads as 3.0.9,
    // which is older than 3.1.0, so the engine is offered.
    writeFile(m_app + "/engine_version.txt", " 3.0.9\n");
    test::wait(u.check(true));
    // When a reply has both members, url wins over download_url.
    QCOMPARE(u.info.url, std::optional<QString>("new/c.zip"));
    QVERIFY(u.info.force);
    QVERIFY(u.engineUpdateAvailable);

    test::wait(u.check(true));  // 404: what the last check found stays
    QCOMPARE(u.info.version, std::optional<QString>("1.4.0"));
    test::wait(u.check(true));  // a member of the wrong type: those before it are new
    QCOMPARE(u.info.version, std::optional<QString>("2.0.0"));
    // Still the location from the second reply: neither the 404 nor the number 5 has replaced it.
    QCOMPARE(u.info.url, std::optional<QString>("new/c.zip"));
    // Five checks have made four requests, as the second check(false) sent none.
    QCOMPARE(m_server->hits.value("/kvl/update.json"), 4);

    // The marker now equals the offered version, and an equal version is no update.
    writeFile(m_app + "/engine_version.txt", "3.1.0");
    test::wait(u.check(true));
    QVERIFY(!u.engineUpdateAvailable);
}

void TestUpdater::promptForms_data() {
    QTest::addColumn<bool>("client");
    QTest::addColumn<bool>("engine");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("replaceable");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("dismissable");
    const QString clientLine = "客户端  v1.2.0 → v1.3.0\n修复若干问题";
    const QString engineLine = "识别引擎  可更新至 v3.1.0（约 450 MB）";
    QTest::newRow("client only") << true << false << false << true << clientLine + "\n是否立即更新？"
                                 << QStringList{"稍后再说", "立即更新"} << true;
    QTest::newRow("engine only") << false << true << false << true << engineLine + "\n是否立即更新？"
                                 << QStringList{"稍后再说", "更新引擎"} << true;
    QTest::newRow("both") << true << true << false << true << clientLine + "\n" + engineLine + "\n是否立即更新？"
                          << QStringList{"稍后再说", "仅更新引擎", "立即更新"} << true;
    QTest::newRow("engine only, forced") << false << true << true << true
                                         << engineLine + "\n本次更新为强制更新，必须升级才能继续使用。"
                                         << QStringList{"更新引擎"} << false;
    QTest::newRow("both, forced") << true << true << true << true
                                  << clientLine + "\n" + engineLine + "\n本次更新为强制更新，必须升级才能继续使用。"
                                  << QStringList{"仅更新引擎", "立即更新"} << false;
    QTest::newRow("system-wide install") << true << false << true << false << clientLine + "\n" + systemInstallNote()
                                         << QStringList{"知道了"} << true;
    QTest::newRow("read-only user folder") << false << true << false << false
                                           << engineLine + "\n" + readOnlyFolderNote("/home/u/cadkovela")
                                           << QStringList{"知道了"} << true;
}

void TestUpdater::promptForms() {
    QFETCH(bool, client);
    QFETCH(bool, engine);
    QFETCH(bool, forced);
    QFETCH(bool, replaceable);
    QFETCH(QString, labels);
    QFETCH(QStringList, buttons);
    QFETCH(bool, dismissable);
    UpdateOffer offer;
    if (client) {
        offer.clientVersion = "1.3.0";
        offer.changelog = "修复若干问题";
    }
    if (engine) {
        offer.engineVersion = "3.1.0";
        offer.engineSize = 450 * 1048576LL + 1000;
    }
    offer.forced = forced;
    offer.replaceable = replaceable;
    if (!replaceable && !client) offer.readOnlyFolder = "/home/u/cadkovela";
    UpdatePromptDialog d(offer);
    QCOMPARE(d.windowTitle(), QString("发现更新"));
    QCOMPARE(test::labelTexts(&d), labels);
    QCOMPARE(buttonTexts(&d), buttons);
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    QCOMPARE(d.isVisible(), !dismissable);
}

// The question through the main window: each button's answer, and the
// "up to date" notice that only a check from the menu shows.
void TestUpdater::promptAnswers() {
    test::ScriptedWindow w;
    UpdateController* updates = w.window->updates();
    Updater& u = Updater::instance();

    // With nothing to offer, a silent prompt leaves no trace, while the same call with false below
    // records the notice. The prompter keeps each one as "title|text".
    test::wait(updates->_prompt(true));
    QVERIFY(w.prompter->asked.isEmpty());
    QCOMPARE(test::wait(updates->_prompt(false)), std::optional<QString>());
    QCOMPARE(w.prompter->asked, QStringList{"检查更新|当前已是最新版本（客户端 v1.2.0）。"});

    // The fields a check would fill are set by hand, so no server reply is needed. Both sides are
    // on offer, which is the form that has all three buttons.
    u.info.version = "1.3.0";
    u.latestEngineVersion = "3.1.0";
    u.engineUpdateAvailable = true;
    const QList<QPair<QString, std::optional<QString>>> answers{
        {"稍后再说", std::nullopt}, {"仅更新引擎", QString("engine")}, {"立即更新", QString("client")}};
    for (const auto& [button, answer] : answers) {
        // The capture makes a copy under the same name because a structured binding cannot be
        // captured directly before C++20.
        w.prompter->onDialog = [button = button](QDialog* d) {
            buttonLabelled(d, button)->click();
            return d->result();
        };
        QCOMPARE(test::wait(updates->_prompt(true)), answer);
    }
    QVERIFY(w.prompter->asked.last().startsWith("发现更新|客户端  v1.2.0 → v1.3.0"));
}

// A total of 0 means that the size is unknown, which leaves out the second half of the text. 3 *
// 1048576 / 2 is 1,572,864 bytes, shown as 1.5 MB.
void TestUpdater::progressTexts() {
    QCOMPARE(updateProgressText(0, 0), QString("准备中…"));
    QCOMPARE(updateProgressText(3 * 1048576 / 2, 0), QString("已下载 1.5 MB"));
    QCOMPARE(updateProgressText(1048576, 4 * 1048576), QString("已下载 1.0 MB / 4.0 MB"));
}

void TestUpdater::downloadUpdate_data() {
    QTest::addColumn<QString>("fault");
    // An empty fault is the good case; every other value makes downloadUpdate() change one thing
    // in the reply or in the update information.
    QTest::newRow("verified") << "";
    QTest::newRow("no Content-Length") << "noLength";
    QTest::newRow("wrong size") << "size";
    QTest::newRow("wrong digest") << "digest";
    QTest::newRow("no digest") << "noDigest";
    QTest::newRow("status 404") << "404";
    QTest::newRow("no package location") << "noUrl";
}

void TestUpdater::downloadUpdate() {
    QFETCH(QString, fault);
    const QByteArray package(300000, 'p');
    test::ServedReply reply{fault == "404" ? 404 : 200, package};
    reply.sendLength = fault != "noLength";
    m_server->serve("/kvl/files/client.zip", {reply});
    Updater u;
    if (fault != "noUrl") u.info.url = "files/client.zip";  // relative to the update information
    // 299999 is one byte less than the package served, so even the smallest difference in size has
    // to be rejected.
    u.info.size = fault == "size" ? 299999 : package.size();
    if (fault != "noDigest") u.info.sha256 = fault == "digest" ? QString(64, 'a') : sha256(package).toUpper();
    QList<QPair<qint64, qint64>> reports;
    const std::optional<QString> path =
        test::wait(u.downloadUpdate([&](qint64 received, qint64 total) { reports.append({received, total}); }));
    // A missing Content-Length is the one deviation that must still succeed. The others give no
    // path, and a missing digest counts among them: a package that cannot be verified is refused.
    if (!fault.isEmpty() && fault != "noLength") {
        QCOMPARE(path, std::optional<QString>());
        return;
    }
    QCOMPARE(path, std::optional<QString>(m_box->path("Downloads") + "/Kovela_在线安装版.zip"));
    QCOMPARE(readFile(*path), package);
    QVERIFY(!reports.isEmpty());
    // This holds in the row without Content-Length as well, where the header gives no total.
    QCOMPARE(reports.last(), (QPair<qint64, qint64>{package.size(), package.size()}));
}

// The client update: download under its progress dialog, the engine stopped,
// the notice, the hand-over and the exit, in that order.
void TestUpdater::clientFlowHandsOver() {
    test::ScriptedWindow w;
    QList<int> exits;
    // Takes the place of the real exit, so that the test program survives the flow and can check
    // the exit code.
    MainWindow::exitHandler() = [&](int code) { exits << code; };
    QStringList steps;
    engineStopHook() = [&]() -> QCoro::Task<> {
        steps << "stop";
        co_return;
    };
    const QByteArray package(200000, 'c');
    m_server->serve("/kvl/c.zip", {{200, package}});
    Updater& u = Updater::instance();
    u.info.url = "c.zip";
    u.info.sha256 = sha256(package);
    UpdateController* updates = w.window->updates();
    updates->handOverDelayMs = 10;
    // Replaces the start of the apply script and reports success. The notice is looked up at the
    // moment of the call, so the recorded step tells whether it was already on screen at the
    // hand-over.
    updates->applyUpdate = [&](const QString& path) {
        const QDialog* notice = w.window->findChild<QDialog*>("restartNotice");
        steps << "apply:" + QFileInfo(path).fileName() + ":" + (notice && notice->isVisible() ? "notice" : "none");
        return true;
    };
    QStringList progress;
    // The progress dialog is up only while the flow runs, so a timer samples its title from the
    // event loop that test::wait() keeps going. How many samples it gets varies, hence contains()
    // below and not an exact list.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = w.window->findChild<UpdateProgressDialog*>("updateProgress"); d && d->isVisible())
            progress << d->windowTitle();
    });
    watch.start(1);
    test::wait(updates->_clientFlow());
    QCOMPARE(steps, (QStringList{"stop", "apply:Kovela_在线安装版.zip:notice"}));
    QCOMPARE(exits, QList<int>{0});
    QVERIFY(progress.contains("正在下载更新包"));
    QVERIFY(w.prompter->asked.isEmpty());
    MainWindow::exitHandler() = [](int) {};
}

void TestUpdater::clientFlowFailure() {
    test::ScriptedWindow w;
    QList<int> exits;
    MainWindow::exitHandler() = [&](int code) { exits << code; };
    bool stopped = false;
    engineStopHook() = [&]() -> QCoro::Task<> {
        stopped = true;
        co_return;
    };
    m_server->serve("/kvl/c.zip", {{200, QByteArray(1000, 'c')}});
    Updater::instance().info.url = "c.zip";
    // The digest has the right length but does not belong to the package, so the download itself
    // works and the verification fails.
    Updater::instance().info.sha256 = QString(64, 'f');
    test::wait(w.window->updates()->_clientFlow());
    QCOMPARE(w.prompter->asked, QStringList{"检查更新|更新包下载失败，请检查网络后重试，或到官网手动下载。"});
    // The engine is stopped only after a verified download. A failed one must leave it running and
    // the client open.
    QVERIFY(!stopped);
    QVERIFY(exits.isEmpty());
    MainWindow::exitHandler() = [](int) {};
}

// The engine update: the engine stopped, the installer run, the outcome told;
// a failed one keeps the marker.
void TestUpdater::engineFlow() {
    test::ScriptedWindow w;
    int stops = 0;
    engineStopHook() = [&]() -> QCoro::Task<> {
        ++stops;
        co_return;
    };
    writeFile(m_box->path("pkg/kovela_core"), "#!/bin/sh\necho kovela_core 3.1.0\n");
    QFile(m_box->path("pkg/kovela_core")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray package = zipOf(m_box->path("pkg"), m_box->path("engine.zip"));
    writeFile(m_app + "/engine_version.txt", "3.0.0");
    m_server->serve("/kvl/engine.json",
                    {{404, "", "text/plain"},
                     {200, "{\"version\":\"3.1.0\",\"url\":\"e.zip\",\"sha256\":\"" + sha256(package).toLatin1() + "\"}", kJson}});
    m_server->serve("/kvl/e.zip", {{200, package}});

    test::wait(w.window->updates()->_engineFlow());
    QCOMPARE(w.prompter->asked.last(), QString("检查更新|识别引擎更新失败，请检查网络后重试。"));
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("3.0.0"));

    test::wait(w.window->updates()->_engineFlow());
    QCOMPARE(w.prompter->asked.last(), QString("检查更新|识别引擎已更新完成。"));
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("3.1.0"));
    QVERIFY(QFile::exists(m_app + "/kovela_core"));
    QCOMPARE(stops, 2);
}

// "检查更新" in the help menu asks the server again each time; the window's
// silent check comes about 3 seconds after its first frame and asks only when
// there is something to offer.
void TestUpdater::menuAndSilentCheck() {
    m_server->serve("/kvl/update.json", {{200, R"({"version":"1.2.0"})", kJson}, {200, R"({"version":"1.3.0"})", kJson}});
    QElapsedTimer clock;
    clock.start();
    test::ScriptedWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(m_server->hits.value("/kvl/update.json"), 1, 8000);
    // A coarse Qt timer may fire up to 5 % early: 3 s may end after 2850 ms.
    QVERIFY2(clock.elapsed() >= 2850, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(m_server->hits.value("/kvl/engine.json"), 1);
    QTest::qWait(100);
    QVERIFY(w.prompter->asked.isEmpty());  // silent and up to date: nothing shown

    QAction* entry = nullptr;
    for (QAction* menu : w.window->menuBar()->actions())
        if (menu->text() == "帮助")
            for (QAction* a : menu->menu()->actions())
                if (a->text() == "检查更新") entry = a;
    QVERIFY(entry);
    entry->trigger();
    QTRY_COMPARE(w.prompter->asked.size(), 1);
    QVERIFY(w.prompter->asked.first().startsWith("发现更新|客户端  v1.2.0 → v1.3.0"));
    QCOMPARE(m_server->hits.value("/kvl/update.json"), 2);
}

// Seen on a first start: the quiet check's question opened over the shortcut
// notice and hid it. It now waits until no other dialog is open.
void TestUpdater::silentQuestionWaitsForAnOpenDialog() {
    m_server->serve("/kvl/update.json", {{200, R"({"version":"1.3.0"})", kJson}});
    test::ScriptedWindow w;
    w.prompter->onDialog = [](QDialog* d) {
        buttonLabelled(d, "稍后再说")->click();
        return d->result();
    };
    QDialog notice(w.window.get());
    notice.open();  // window-modal, as the prompter opens its dialogs
    // The check must not start before Qt counts the notice as the active modal window, or the
    // question could come up ahead of it.
    QTRY_VERIFY(QApplication::activeModalWidget() == &notice);
    // Kept as a task and not awaited here: it cannot finish while the notice is open, and the
    // notice is closed further down in this same function.
    auto checking = w.window->updates()->checkAndPrompt(true);
    QTRY_COMPARE(m_server->hits.value("/kvl/engine.json"), 1);
    // Time in which a question that did not wait would have appeared.
    QTest::qWait(1200);
    QVERIFY(w.prompter->asked.isEmpty());
    notice.close();
    QTRY_COMPARE(w.prompter->asked.size(), 1);
    // Lets the task finish before the window it works on is destroyed.
    test::wait(std::move(checking));
}

namespace {

// An application folder with an old client: the real program and its library.
// Started with KOVELA_REPORT_VERSION_TO, a client writes its VERSION file and
// folder there and ends.
struct ClientInstall {
    QString app;
    QString probe;
};

ClientInstall makeInstall(const test::Sandbox& box) {
    // The folder is alone inside "opt", so a later listing of "opt" reveals anything the script
    // leaves beside it.
    ClientInstall c{box.path("opt/cadkovela"), box.path("probe.txt")};
    QDir().mkpath(c.app);
    for (const char* f : {"cadkovela", "libkovela_client.so"})
        QFile::copy(QStringLiteral(KOVELA_BIN_DIR "/") + f, c.app + "/" + f);
    // Written without a line break, unlike the packaged file, which the replacement test expects
    // as "9.9.9\n".
    writeFile(c.app + "/VERSION", "1.2.0");
    writeFile(c.app + "/engine_version.txt", "3.0.0");
    return c;
}

// The pid of a client that ends shortly after the script starts waiting for it.
qint64 shortLivedClient(QProcess& p) {
    p.start("sleep", {"0.5"});
    p.waitForStarted();
    return p.processId();
}

// The test's own application object already exists by now, so this affects only processes started
// later. The variables are not put back.
void withoutDesktop() {
    // No desktop for the script's messages in a test run.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) qunsetenv(v);
}

}  // namespace

// The release package of a newer client, found by a check, downloaded and
// verified, put in place by the apply script once the old client has ended;
// the new client starts from the same folder.
void TestUpdater::applyScriptReplacesAndStarts() {
    QVERIFY2(m_packagesMade.isEmpty(), qPrintable(m_packagesMade));
    const QString clientDir = m_packages.path() + "/client";
    // The end of the name is matched by a wildcard. With no match the name is empty, and the
    // download below then finds no package.
    const QString zipName = QDir(clientDir).entryList({"cadkovela_9.9.9_*.zip"}).value(0);
    m_server->serve("/kvl/update.json", {{200, readFile(clientDir + "/kovela_update.json"), kJson}});
    m_server->serve("/kvl/" + zipName.toUtf8(), {{200, readFile(clientDir + "/" + zipName)}});
    Updater u;
    test::wait(u.check(true));
    QVERIFY(u.hasUpdate());
    const std::optional<QString> package = test::wait(u.downloadUpdate({}));
    QVERIFY(package);

    const ClientInstall c = makeInstall(*m_box);
    withoutDesktop();
    // Set only around the start of the script: the script and the client it launches inherit it,
    // and taking it away afterwards does not change the environment of a running process.
    qputenv("KOVELA_REPORT_VERSION_TO", c.probe.toUtf8());
    QProcess client;
    QVERIFY(startApplyScript({*package, c.app, c.app + "/cadkovela", shortLivedClient(client)}));
    qunsetenv("KOVELA_REPORT_VERSION_TO");
    // The file can exist before it is fully written. Its closing line break shows that both lines,
    // version and folder, are there.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(c.probe) && readFile(c.probe).endsWith('\n'), 30000);
    QCOMPARE(QString::fromUtf8(readFile(c.probe)), "9.9.9\n" + c.app + "\n");
    QCOMPARE(readFile(c.app + "/VERSION"), QByteArray("9.9.9\n"));
    QCOMPARE(readFile(c.app + "/engine_version.txt"), QByteArray("3.0.0"));  // files the package lacks stay
    QVERIFY(QFile::exists(*package));
    // Hidden entries are listed too, so a staging folder whose name starts with a dot would be
    // noticed.
    QCOMPARE(QDir(m_box->path("opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"cadkovela"});  // no staging folder left
    QVERIFY(readFile(applyScriptPath(*package)).startsWith("#!/bin/sh\n"));
    client.waitForFinished();
}

// A package whose top level holds a file instead of the application folder:
// nothing is replaced and the failure message is left beside the package.
void TestUpdater::systemFoldersAreLeftToThePackageManager() {
    // The tests run as root, who can write under /usr: ownership decides there, not permissions.
    test::Sandbox& box = *m_box;
    QDir().mkpath(box.path("app"));
    QVERIFY(canReplaceAppFolder(box.path("app")));
    QVERIFY(!canReplaceAppFolder(box.path("missing")));
#ifndef Q_OS_WIN
    QVERIFY(!canReplaceAppFolder(QStringLiteral("/usr/lib")));
    // A link from a user's folder into /usr is still a system folder.
    QVERIFY(QFile::link(QStringLiteral("/usr/lib"), box.path("linked")));
    QVERIFY(!canReplaceAppFolder(box.path("linked")));
    QVERIFY(isSystemAppFolder(box.path("linked")));
    QVERIFY(!isSystemAppFolder(box.path("app")));
#endif
}

void TestUpdater::applyScriptReportsFailure() {
    const ClientInstall c = makeInstall(*m_box);
    writeFile(m_box->path("pkgstage/README"), "files at the top");
    const QString package = m_box->path("Downloads/Kovela_在线安装版.zip");
    zipOf(m_box->path("pkgstage"), package);
    withoutDesktop();
    qputenv("KOVELA_REPORT_VERSION_TO", c.probe.toUtf8());
    QProcess client;
    QVERIFY(startApplyScript({package, c.app, c.app + "/cadkovela", shortLivedClient(client)}));
    qunsetenv("KOVELA_REPORT_VERSION_TO");
    const QString report = package + ".update-failed.txt";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report) && readFile(report).endsWith("重新打开软件。\n"), 30000);
    QCOMPARE(QString::fromUtf8(readFile(report)), applyFailureMessage(package) + "\n");
    QCOMPARE(report, updateFailureNoticePath(Updater::packagePath()));
    // The next start's quiet check shows it, drawn by the client, once.
    {
        test::ScriptedWindow w;  // a sandbox of its own: the notice moves to its Downloads folder
        const QString seen = updateFailureNoticePath(Updater::packagePath());
        QDir().mkpath(QFileInfo(seen).path());
        QVERIFY(QFile::rename(report, seen));
        test::wait(w.window->updates()->checkAndPrompt(true));
        test::wait(w.window->updates()->checkAndPrompt(true));
        QCOMPARE(w.prompter->asked, QStringList{"检查更新|" + applyFailureMessage(package)});
        QVERIFY(!QFile::exists(seen));
    }
    QTest::qWait(300);
    QCOMPARE(readFile(c.app + "/VERSION"), QByteArray("1.2.0"));
    QVERIFY(!QFile::exists(c.probe));
    QCOMPARE(QDir(m_box->path("opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"cadkovela"});
    client.waitForFinished();
}

// Creates the application object and runs the private slots. The generated moc source is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
