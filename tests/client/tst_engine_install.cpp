// Installing the engine from a download server on the loopback: the install
// screen of the start-up gate with the real engine package, and every way an
// install fails, each leaving the version marker and no temporary package.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

#include "services/engine_downloader.h"
#include "services/process_communicator.h"
#include "support/package_server.h"
#include "support/test_support.h"
#include "ui/auth_gate.h"
#include "ui/install_screen.h"

using namespace kovela;

namespace {

// A file that can't be opened reads the same as an empty one, so a caller for whom that matters
// has to check the bytes itself, as gateInstallsRealEngine does for the package.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The digest comes out in lower-case hex. manifest() turns it to upper case, so the rows of
// failures() that get as far as unpacking also show that the installer compares digests without
// regard to case.
QString sha256(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A zip of the files under `dir` (names relative to it), made with bsdtar;
// stored unless `deflate`.
QByteArray zipOf(const QString& dir, const QString& out, bool deflate = false) {
    QProcess tar;
    tar.setWorkingDirectory(dir);
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString method = deflate ? "zip:compression=deflate" : "zip:compression=store";
    tar.start("bsdtar", QStringList{"--format", "zip", "--options", method, "-cf", out} + names);
    if (!tar.waitForFinished(120000) || tar.exitCode() != 0) qFatal("bsdtar: %s", tar.readAllStandardError().constData());
    return readFile(out);
}

// A zip whose member names are written as given, "../" and all.
QByteArray zipWithNames(const QString& out, const QStringList& names) {
    QProcess py;
    // With -c, sys.argv[0] is "-c" itself, so argv[1] is the archive and the names start at
    // argv[2]. They travel as arguments and need no quoting inside the script. Each member holds
    // the single byte "x".
    QStringList args{"-c",
                     "import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "    for n in sys.argv[2:]: z.writestr(n, 'x')\n",
                     out};
    py.start("/usr/bin/python3", args + names);
    if (!py.waitForFinished(30000) || py.exitCode() != 0) qFatal("python3: %s", py.readAllStandardError().constData());
    return readFile(out);
}

// The text is put together without escaping, so version and url must not contain quotes or
// backslashes. Size and digest are taken from the package itself and are therefore right until a
// test alters them: 4096 bytes give "size":4096.
QByteArray manifest(const QString& version, const QString& url, const QByteArray& package, bool withSha = true) {
    QByteArray m = "{\"version\":\"" + version.toUtf8() + "\",\"url\":\"" + url.toUtf8() +
                   "\",\"size\":" + QByteArray::number(package.size());
    if (withSha) m += ",\"sha256\":\"" + sha256(package).toUpper().toLatin1() + "\"";
    return m + "}";
}

// This finds something only if the installer's temporary directory is `tmp`, which is why init()
// points TMPDIR there.
QStringList leftPackages(const QString& tmp) {
    return QDir(tmp).entryList({"kovela_engine_*.zip"}, QDir::Files);
}

QStringList leftStages(const QString& app) {
    return QDir(app).entryList({".kovela_engine_stage-*"}, QDir::Dirs | QDir::Hidden);
}

void writeExecutable(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(text);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A stand-in engine that answers --version as the real one does; `padding`
// bytes of comment after it make the file as large as a test needs.
QByteArray fakeEngine(int padding = 0) {
    return "#!/bin/sh\necho kovela_core 9.0.0\nexit 0\n#" + QByteArray(padding, 'x') + "\n";
}

}  // namespace

class TestEngineInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void progressTexts_data();
    void progressTexts();
    void gateInstallsRealEngine();
    void failures_data();
    void failures();
    void unsafeMemberNames();
    void extractorsOnPath_data();
    void extractorsOnPath();
    void fullDiskLeavesNoEngine();
    void leftoversOfEarlierRunsGo();
    void quittingMidDownloadLeavesNoPackage();

private:
    QTemporaryDir m_packages;  // the release packages of the programs just built
    // Empty means the packages were made. The text is only kept here and is checked in
    // gateInstallsRealEngine, so that the tests which build their own small packages run even when
    // make-packages fails.
    QString m_packagesMade;    // what make-packages said when it failed
    std::unique_ptr<test::Sandbox> m_box;
    QString m_app;
    QString m_tmp;
};

void TestEngineInstall::initTestCase() {
    m_packagesMade = test::makeReleasePackages(QStringLiteral(KOVELA_MAKE_PACKAGES), QStringLiteral(KOVELA_BIN_DIR),
                                               m_packages.path(), "3.1.0");
}

// The two directories must exist before TMPDIR and the application directory are pointed at them.
// Both lie inside the sandbox, side by side, which failures() relies on when it looks for a file
// that climbed out.
void TestEngineInstall::init() {
    m_box = std::make_unique<test::Sandbox>();
    // Engine settings inherited from the shell that started the tests must not carry over into
    // them.
    for (const char* v : {"KOVELA_ENGINE_EXE", "KOVELA_ENGINE_PY"}) qunsetenv(v);
    m_app = m_box->path("app");
    m_tmp = m_box->path("tmp");
    QDir().mkpath(m_app);
    QDir().mkpath(m_tmp);
    qputenv("TMPDIR", m_tmp.toUtf8());
    EngineDownloader::setAppDir(m_app);
    InstallerTimings& t = EngineDownloader::timings();
    // timings() hands out a reference to shared values, so they go back to their defaults first
    // and are then shortened. With an idle limit of 400 ms and a pause of 300 ms, the rows that
    // fail twice still end quickly.
    t = InstallerTimings();
    t.idleTimeout = 400;
    t.retryPause = 300;
}

// The shared settings are taken back before the sandbox goes, so the downloader is not left
// pointing at a deleted directory.
void TestEngineInstall::cleanup() {
    EngineDownloader::setAppDir({});
    EngineDownloader::timings() = InstallerTimings();
    qunsetenv("TMPDIR");
    m_box.reset();
}

// A megabyte is 1048576 bytes here: 1572864 / 1048576 = 1.5. A total of 0 stands for an unknown
// size and drops both the total and the percentage. When more arrives than was announced, the
// amount is shown as it is (3.0 of 1.0) but the percentage stops at 100.
void TestEngineInstall::progressTexts_data() {
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing yet, size unknown") << qint64(0) << qint64(0) << "已下载 0.0 MB";
    QTest::newRow("size unknown") << qint64(1572864) << qint64(0) << "已下载 1.5 MB";
    QTest::newRow("half") << qint64(524288) << qint64(1048576) << "已下载 0.5 MB / 1.0 MB（50%）";
    QTest::newRow("more than announced") << qint64(3145728) << qint64(1048576) << "已下载 3.0 MB / 1.0 MB（100%）";
}

void TestEngineInstall::progressTexts() {
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(installProgressText(received, total), text);
}

// A machine without an engine: the gate installs it from the release package
// and its manifest (the first attempt is cut off, the second after its pause
// succeeds) and the installed engine answers.
void TestEngineInstall::gateInstallsRealEngine() {
    if (!QFile::exists(QStringLiteral(KOVELA_BIN_DIR "/kovela_core"))) QSKIP("the engine is not built here");
    QVERIFY2(m_packagesMade.isEmpty(), qPrintable(m_packagesMade));
    const QString engineDir = m_packages.path() + "/engine";
    const QByteArray published = readFile(engineDir + "/kovela_engine_manifest.json");
    // With no matching file value(0) is an empty string, the path below is then just the
    // directory, and the read gives no bytes. The check for an empty package catches that case
    // too.
    const QString zipName = QDir(engineDir).entryList({"kovela_engine_3.1.0_*.zip"}).value(0);
    const QByteArray package = readFile(engineDir + "/" + zipName);
    QVERIFY(!package.isEmpty());

    test::PackageServer server;
    server.serve("/kvl/engine/kovela_engine_manifest.json", {{200, published, "application/json"}});
    // The reply announces success and then breaks off after a third of the bytes, so the installer
    // has to notice the broken transfer itself, not an error status.
    test::ServedReply cut{200, package};
    cut.cutAfter = package.size() / 3;
    server.serve("/kvl/engine/" + zipName.toUtf8(), {cut, {200, package}});
    qputenv("KOVELA_ENGINE_MANIFEST", server.url("/kvl/engine/kovela_engine_manifest.json").toUtf8());

    AuthGate gate;
    gate.resize(800, 600);
    gate.show();
    QStringList phases;
    QElapsedTimer clock;
    auto* progressLabel = gate.findChild<QLabel*>("installProgress");
    // The gate's installer is wrapped, not replaced: the real download runs and the gate still
    // receives each phase. Each entry is "name|label text|0 or 1", the last part telling whether
    // 285 ms have passed since the first download began. The label is read after phase(name) has
    // run, so it shows what the gate made of that phase. `phase` is captured by value because the
    // inner function can be called after the outer one has returned.
    gate.install = [&](EngineDownloader::Progress progress, EngineDownloader::Phase phase) {
        return EngineDownloader::downloadAndInstall(progress, [&, phase](const QString& name) {
            if (name == "download" && phases.isEmpty()) clock.start();
            phase(name);
            // The pause is 300 ms on a coarse timer, which may fire up to 5 % early.
            phases << name + "|" + progressLabel->text() + "|" + QString::number(clock.elapsed() >= 285);
        });
    };
    gate.bootstrap();
    // bootstrap() comes back while the install is still going on, so the busy state can be checked
    // here before the event loop runs again.
    QVERIFY(gate.installState().installing);
    QVERIFY(gate.refreshing());
    QCOMPARE(gate.currentWidget()->objectName(), QString("installScreen"));
    // Waiting for either outcome lets a failed install show its message in the next check at once
    // instead of using up the full minute.
    QTRY_VERIFY_WITH_TIMEOUT(gate.released() || !gate.errorText().isEmpty(), 60000);
    QCOMPARE(gate.errorText(), QString());
    QVERIFY(!gate.refreshing());
    // The expected phases are the download that is cut off, the second download, and the
    // unpacking.
    QCOMPARE(phases.size(), 3);
    QVERIFY(phases[0].startsWith("download|"));
    QVERIFY2(phases[1].startsWith("download|") && phases[1].endsWith("|1"), qPrintable(phases[1]));  // after the pause
    // Sections 0 to 1 are the name and the label text; the time flag at the end is left out.
    QCOMPARE(phases[2].section('|', 0, 1), QString("extract|正在解压安装…"));
    QCOMPARE(server.hits.value("/kvl/engine/" + zipName.toUtf8()), 2);
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("3.1.0"));
    QCOMPARE(EngineDownloader::installedVersion(), std::optional<QString>("3.1.0"));
    QVERIFY(leftPackages(m_tmp).isEmpty());
    QVERIFY(gate.mainWindow());

    ProcessCommunicator link;
    link.setClientDir(m_app);
    // The engine process inherits this environment, so the variable must be set before
    // startBackend() for its data to land in the sandbox.
    qputenv("XDG_DATA_HOME", m_box->path("engine-data").toUtf8());
    QVERIFY(test::wait(link.startBackend()));
    QVERIFY(test::wait(link.fetchHealth()).has_value());
    test::wait(link.stopBackend());
    qunsetenv("KOVELA_ENGINE_MANIFEST");
}

void TestEngineInstall::failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("manifest 404") << "manifest404" << "获取引擎信息失败（HTTP 404）";
    QTest::newRow("manifest not JSON") << "notJson" << "引擎信息格式错误，请联系开发者";
    QTest::newRow("manifest a list") << "jsonList" << "引擎信息格式错误，请联系开发者";
    QTest::newRow("no url") << "noUrl" << "引擎信息缺少下载地址";
    QTest::newRow("size not a number") << "sizeText" << "字段类型错误: size";
    QTest::newRow("wrong size") << "wrongSize" << "引擎包大小校验失败，请检查网络后重试";
    QTest::newRow("wrong digest") << "wrongSha" << "引擎包完整性校验失败，请检查网络后重试";
    QTest::newRow("no digest") << "noSha" << "引擎包完整性校验失败，请检查网络后重试";
    QTest::newRow("package 404 twice") << "package404" << "引擎下载失败（HTTP 404）";
    QTest::newRow("stalls past the idle time") << "stall" << "网络连接异常，请检查网络后重试";
    QTest::newRow("cut off twice") << "cutTwice" << "网络连接异常，请检查网络后重试";
    QTest::newRow("no engine inside") << "noEngine" << "引擎安装不完整，请重试";
    QTest::newRow("member climbs out") << "climbs"
                                       << "引擎解压失败：安装包含有程序目录以外的路径：../outside.txt";
    QTest::newRow("absolute member") << "absolute" << "引擎解压失败：安装包含有程序目录以外的路径：/tmp/kvl_absolute.txt";
    QTest::newRow("not an archive") << "garbage" << "";  // "引擎解压失败：" and the reader's words
    QTest::newRow("truncated package") << "truncated" << "";
    QTest::newRow("engine does not start") << "engineDoesNotStart" << "引擎安装不完整，请重试";
    QTest::newRow("engine gives no version") << "engineSaysNothing" << "引擎安装不完整，请重试";
}

void TestEngineInstall::failures() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString stage = m_box->path("stage");
    QDir().mkpath(stage);
    QByteArray engineText = fakeEngine(kind == "truncated" ? 64 * 1024 : 0);
    if (kind == "engineDoesNotStart") engineText = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(200, '\0');
    if (kind == "engineSaysNothing") engineText = "#!/bin/sh\nexit 0\n";
    writeExecutable(stage + "/" + (kind == "noEngine" ? "other_tool" : "kovela_core"), engineText);
    QByteArray package = zipOf(stage, m_box->path("engine.zip"));
    // A package published cut short: its size and digest match what is served.
    if (kind == "truncated") package = package.left(package.size() / 2);
    if (kind == "climbs") package = zipWithNames(m_box->path("evil.zip"), {"kovela_core", "../outside.txt"});
    if (kind == "absolute") package = zipWithNames(m_box->path("evil.zip"), {"kovela_core", "/tmp/kvl_absolute.txt"});
    if (kind == "garbage") package = QByteArray(4096, 'z');

    test::PackageServer server;
    QByteArray m = manifest("9.0.0", "engine.zip", package);
    if (kind == "notJson") m = "<html>busy</html>";
    if (kind == "jsonList") m = "[1,2]";
    if (kind == "noUrl") m = manifest("9.0.0", "", package);
    if (kind == "sizeText") m = "{\"url\":\"engine.zip\",\"size\":\"12\",\"sha256\":\"ab\"}";
    if (kind == "wrongSize") m.replace("\"size\":" + QByteArray::number(package.size()), "\"size\":7");
    if (kind == "wrongSha") m = "{\"url\":\"engine.zip\",\"sha256\":\"" + QByteArray(64, '0') + "\"}";
    if (kind == "noSha") m = manifest("9.0.0", "engine.zip", package, false);
    server.serve("/m.json", {{kind == "manifest404" ? 404 : 200, m, "application/json"}});
    test::ServedReply reply{200, package};
    if (kind == "package404") reply.status = 404;
    if (kind == "stall") reply.stallAfter = package.size() / 2;
    if (kind == "cutTwice") reply.cutAfter = package.size() / 2;
    server.serve("/engine.zip", {reply});
    qputenv("KOVELA_ENGINE_MANIFEST", server.url("/m.json").toUtf8());

    QFile marker(m_app + "/engine_version.txt");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("1.0.0");
    marker.close();
    QStringList phases;
    const InstallResult result = test::wait(EngineDownloader::downloadAndInstall({}, [&](const QString& p) { phases << p; }));
    qunsetenv("KOVELA_ENGINE_MANIFEST");

    QVERIFY(!result.success);
    if (error.isEmpty()) {
        QVERIFY2(result.error.startsWith("引擎解压失败：") && result.error.size() > 7, qPrintable(result.error));
    } else {
        QCOMPARE(result.error, error);
    }
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("1.0.0"));
    QVERIFY(leftPackages(m_tmp).isEmpty());
    QVERIFY(!QFile::exists(m_box->path("outside.txt")));
    QVERIFY(!QFile::exists("/tmp/kvl_absolute.txt"));
    // No engine is left to count as installed, and no staging folder.
    QVERIFY(!QFile::exists(m_app + "/kovela_core"));
    QVERIFY(EngineDownloader::isEngineMissing());
    QCOMPARE(leftStages(m_app), QStringList());
    const bool downloaded = !QStringList{"manifest404", "notJson", "jsonList", "noUrl", "sizeText"}.contains(kind);
    const bool retried = QStringList{"package404", "stall", "cutTwice"}.contains(kind);
    QCOMPARE(server.hits.value("/engine.zip"), downloaded ? (retried ? 2 : 1) : 0);
    QCOMPARE(phases.count("download"), downloaded ? (retried ? 2 : 1) : 0);
}

// The unsafe names come back in the order given. "a/../../b" goes down one level and up two, so it
// ends above the start. "a..b/c.." only has dots inside its names and "./ok" stays in place, so
// both pass. Drive letters and server paths are refused on every platform.
void TestEngineInstall::unsafeMemberNames() {
    const QStringList unsafe = EngineDownloader::unsafeMembers(
        {"kovela_core", "lib/a.so", "a/../../b", "..", "/etc/x", "C:/x", "\\\\server\\x", "a..b/c..", "./ok"});
    QCOMPARE(unsafe, (QStringList{"a/../../b", "..", "/etc/x", "C:/x", "\\\\server\\x"}));
}

// Serves `package` under a manifest and installs it into the empty application folder.
static InstallResult installServed(const QByteArray& package, test::PackageServer& server) {
    server.serve("/m.json", {{200, manifest("9.0.0", "engine.zip", package), "application/json"}});
    server.serve("/engine.zip", {{200, package}});
    qputenv("KOVELA_ENGINE_MANIFEST", server.url("/m.json").toUtf8());
    const InstallResult result = test::wait(EngineDownloader::downloadAndInstall({}, {}));
    qunsetenv("KOVELA_ENGINE_MANIFEST");
    return result;
}

// The unpacking program the machine offers: none at all (a minimal system), one
// that waits for an answer on its standard input, one that never ends. Each time
// the client's own unpacker installs the engine, promptly.
void TestEngineInstall::extractorsOnPath_data() {
    QTest::addColumn<QByteArray>("bsdtar");  // empty: none on PATH
    QTest::newRow("neither bsdtar nor unzip") << QByteArray();
    QTest::newRow("asks on stdin") << QByteArray("#!/bin/sh\nprintf 'Continue? '\nread answer || exit 1\nexit 0\n");
    QTest::newRow("never ends") << QByteArray("#!/bin/sh\nexec sleep 600\n");
    QTest::newRow("fails") << QByteArray("#!/bin/sh\necho 'write error' >&2\nexit 1\n");
}

void TestEngineInstall::extractorsOnPath() {
    QFETCH(QByteArray, bsdtar);
    const QString stage = m_box->path("stage");
    QDir().mkpath(stage + "/workers/ocr");
    writeExecutable(stage + "/kovela_core", fakeEngine());
    writeExecutable(stage + "/workers/ocr/index.js", "// worker\n");
    const QByteArray package = zipOf(stage, m_box->path("engine.zip"));
    const QString bin = m_box->path("bin");
    QDir().mkpath(bin);
    if (!bsdtar.isEmpty()) writeExecutable(bin + "/bsdtar", bsdtar);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8());  // no unzip, and bsdtar only as given
    EngineDownloader::timings().extractTimeout = 2000;
    test::PackageServer server;
    QElapsedTimer clock;
    clock.start();
    const InstallResult result = installServed(package, server);
    qputenv("PATH", path);
    QVERIFY2(result.success, qPrintable(result.error));
    QVERIFY(clock.elapsed() < 60000);  // a waiting child would hold it for the whole hour
    QCOMPARE(readFile(m_app + "/kovela_core"), fakeEngine());
    QVERIFY(QFileInfo(m_app + "/kovela_core").isExecutable());
    QVERIFY(QFile::exists(m_app + "/workers/ocr/index.js"));
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("9.0.0"));
    QCOMPARE(leftStages(m_app), QStringList());
    QVERIFY(leftPackages(m_tmp).isEmpty());
}

// A disk that fills up while the engine is unpacked (a file size limit stands in
// for the full disk; it stops bsdtar and the client's own unpacker alike): the
// Part's message, the old marker, no engine, no staging folder.
void TestEngineInstall::fullDiskLeavesNoEngine() {
    const QString stage = m_box->path("stage");
    QDir().mkpath(stage);
    writeExecutable(stage + "/kovela_core", fakeEngine(4 << 20));  // 4 MB that deflate to a few KB
    const QByteArray package = zipOf(stage, m_box->path("engine.zip"), true);
    QFile::remove(m_box->path("engine.zip"));
    QVERIFY(package.size() < 256 * 1024);
    QFile marker(m_app + "/engine_version.txt");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("1.0.0");
    marker.close();

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1 << 20;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    test::PackageServer server;
    const InstallResult result = installServed(package, server);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!result.success);
    QVERIFY2(result.error.startsWith("引擎解压失败：kovela_core："), qPrintable(result.error));
    QVERIFY(!QFile::exists(m_app + "/kovela_core"));
    QVERIFY(EngineDownloader::isEngineMissing());
    QCOMPARE(readFile(m_app + "/engine_version.txt"), QByteArray("1.0.0"));
    QCOMPARE(leftStages(m_app), QStringList());
    QVERIFY(leftPackages(m_tmp).isEmpty());
}

// What a closed window or a killed client left: packages of this and an
// older naming in the temporary folder, a half-filled staging folder. The next
// install removes them and downloads under the version's own name.
void TestEngineInstall::leftoversOfEarlierRunsGo() {
    for (const char* name : {"kovela_engine_9.0.0.zip", "kovela_engine_1736000000000.zip"}) {
        QFile f(m_tmp + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'p'));
    }
    QDir().mkpath(m_app + "/.kovela_engine_stage-AbCdEf/unpacked");
    writeExecutable(m_app + "/.kovela_engine_stage-AbCdEf/unpacked/kovela_core", "#!/bin/sh\n");
    const QString stage = m_box->path("stage");
    QDir().mkpath(stage);
    writeExecutable(stage + "/kovela_core", fakeEngine());
    const QByteArray package = zipOf(stage, m_box->path("engine.zip"));

    test::PackageServer server;
    QStringList seen;
    server.serve("/m.json", {{200, manifest("9.0.0", "engine.zip", package), "application/json"}});
    test::ServedReply slow{200, package};
    server.serve("/engine.zip", {slow});
    qputenv("KOVELA_ENGINE_MANIFEST", server.url("/m.json").toUtf8());
    const InstallResult result = test::wait(EngineDownloader::downloadAndInstall(
        {}, [&](const QString& phase) {
            if (phase == "download") seen = leftPackages(m_tmp);
            if (phase == "extract") seen += leftPackages(m_tmp);
        }));
    qunsetenv("KOVELA_ENGINE_MANIFEST");
    QVERIFY2(result.success, qPrintable(result.error));
    QCOMPARE(seen, QStringList{"kovela_engine_9.0.0.zip"});  // none before the download, its own during the check
    QVERIFY(leftPackages(m_tmp).isEmpty());
    QCOMPARE(leftStages(m_app), QStringList());
}

// The window closed while the package comes in: the application's quit takes the
// partial package with it (the download itself is never resumed).
void TestEngineInstall::quittingMidDownloadLeavesNoPackage() {
    const QString stage = m_box->path("stage");
    QDir().mkpath(stage);
    writeExecutable(stage + "/kovela_core", fakeEngine(256 * 1024));
    const QByteArray package = zipOf(stage, m_box->path("engine.zip"));
    auto server = std::make_unique<test::PackageServer>();
    server->serve("/m.json", {{200, manifest("9.0.0", "engine.zip", package), "application/json"}});
    test::ServedReply stalls{200, package};
    stalls.stallAfter = package.size() / 2;
    server->serve("/engine.zip", {stalls});
    qputenv("KOVELA_ENGINE_MANIFEST", server->url("/m.json").toUtf8());
    EngineDownloader::timings().idleTimeout = 60000;
    EngineDownloader::timings().retryPause = 0;
    auto install = EngineDownloader::downloadAndInstall({}, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_tmp + "/kovela_engine_9.0.0.zip").size() >= package.size() / 2, 20000);
    // What QApplication::exec() says when the last window has closed.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QCOMPARE(leftPackages(m_tmp), QStringList());
    qunsetenv("KOVELA_ENGINE_MANIFEST");
    server.reset();  // the connection drops and the second attempt finds no server
    QVERIFY(!test::wait(std::move(install)).success);
    QCOMPARE(leftPackages(m_tmp), QStringList());
    QVERIFY(!QFile::exists(m_app + "/kovela_core"));
}

QTEST_MAIN(TestEngineInstall)
#include "tst_engine_install.moc"
