/*
 * Checks how a ProcessCommunicator picks an engine program, starts it, notices failures, reuses a
 * running engine and stops it. The first two tests work on the search alone; the others go through
 * startBackend, mostly against a Python script whose behaviour is chosen by environment variables.
 * startFailure turns a start into a text that can be compared, and the script's marker file tells
 * what the engine did. Environment variables and the current folder belong to the whole process,
 * so they are reset between tests.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "services/engine_downloader.h"
#include "services/process_communicator.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

const QString kFakeEngine = QStringLiteral(KOVELA_TEST_DATA_DIR "/fake_engine.py");

// Child processes inherit these variables too, so a value left behind would steer both the next
// search and the next fake engine. A variable newly used by a test has to be added to this list.
void clearEngineEnv() {
    for (const char* v : {"KOVELA_ENGINE_EXE", "KOVELA_ENGINE_PY", "KOVELA_PYTHON", "FAKE_ENGINE_MODE", "FAKE_ENGINE_MARKER"})
        qunsetenv(v);
}

// Runs startBackend and answers the failure text, or "" on success.
QString startFailure(ProcessCommunicator& link) {
    try {
        test::wait(link.startBackend());
        return {};
    } catch (const KovelaError& e) {
        return e.message();
    }
}

// A marker file that cannot be opened gives an empty list, just like an empty one. Skipping empty
// parts drops the piece after the last newline, so "started\nexit 5\n" gives two entries, not
// three.
QStringList markerLines(const QString& marker) {
    QFile f(marker);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

class TestEngineStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clearing before the test as well removes values inherited from the shell that launched the
    // program.
    void init() { clearEngineEnv(); }
    // Some tests make their sandbox the current folder. Leaving it keeps the next test's upward
    // walk from starting there.
    void cleanup() { clearEngineEnv(); QDir::setCurrent(QDir::tempPath()); }
    void searchOrder();
    void upwardWalks();
    void startsAndStops_data();
    void startsAndStops();
    void failures_data();
    void failures();
    void exitIsNoticedAtOnce();
    void programThatCannotStartFailsAtOnce();
    void healthyEngineIsReused();
};

// The steps build on each other: one link resolves afresh at each call, while variables and files
// from earlier steps stay in place unless a step changes them.
void TestEngineStart::searchOrder() {
    test::Sandbox box;
    // The search also walks up from the current folder, so an engine near the folder the tests
    // were launched from could otherwise be found.
    QDir::setCurrent(box.path());
    const QString client = box.path("app");
    QDir().mkpath(client);
    ProcessCommunicator link;
    link.setClientDir(client);
    QVERIFY(!link._resolveEngine());
    QVERIFY(EngineDownloader::isEngineMissing(client));

    // A named executable that does not exist is passed over.
    qputenv("KOVELA_ENGINE_EXE", box.path("missing/kovela_core").toUtf8());
    QVERIFY(!link._resolveEngine());

    // The engine in a sub-folder counts for the start, not for the presence test.
    const QString inSub = box.write("app/kovela_core/kovela_core");
    // KOVELA_ENGINE_EXE still names the missing file here, so this also shows the search going on
    // to the client folder.
    QCOMPARE(link._resolveEngine()->executable, inSub);
    QVERIFY(EngineDownloader::isEngineMissing(client));

    // A script engine runs under the interpreter, in the script's folder.
    qputenv("KOVELA_ENGINE_PY", kFakeEngine.toUtf8());
    qputenv("KOVELA_PYTHON", "/bin/sh");
    // Moving the client folder puts the engine in app/kovela_core out of reach, which leaves the
    // script variable to decide.
    link.setClientDir(box.path("elsewhere"));
    auto script = link._resolveEngine();
    QCOMPARE(script->executable, "/bin/sh");
    QCOMPARE(script->arguments, QStringList{kFakeEngine});
    QCOMPARE(*script->workingDirectory, QFileInfo(kFakeEngine).absolutePath());
    QVERIFY(!EngineDownloader::isEngineMissing(box.path("elsewhere")));

    // The variable wins over everything else once it names a file.
    const QString named = box.write("bin/engine");
    qputenv("KOVELA_ENGINE_EXE", named.toUtf8());
    QCOMPARE(link._resolveEngine()->executable, named);
    // Unlike a script engine, a named executable gets no working directory of its own.
    QVERIFY(!link._resolveEngine()->workingDirectory);
    QVERIFY(!EngineDownloader::isEngineMissing(box.path("elsewhere")));

    // Without an interpreter setting the bare name is left to the search path.
    qunsetenv("KOVELA_PYTHON");
    QCOMPARE(link._resolvePython(), "python");
    QVERIFY(ProcessCommunicator::_randSuffix().toInt() < 100000);
}

// Pins how far each upward search reaches. With the client in root/l1/.../l8, a script 6 levels up
// lies in l2 and is found by both; 7 levels up, in l1, only the presence test sees it; 8 levels
// up, in root, neither does.
void TestEngineStart::upwardWalks() {
    test::Sandbox box;
    QDir::setCurrent(box.path());
    // client folder: root/l1/l2/.../l8
    QString client = box.path("root");
    for (int i = 1; i <= 8; ++i) client += QStringLiteral("/l%1").arg(i);
    QDir().mkpath(client);
    auto ancestor = [&](int up) {
        QDir d(client);
        // cdUp moves only to a folder that exists, so the client path must have been created
        // before this runs.
        for (int i = 0; i < up; ++i) d.cdUp();
        return d.path();
    };
    ProcessCommunicator link;
    link.setClientDir(client);

    struct Case { int up; bool started; bool present; };
    const Case cases[] = {{3, true, true}, {6, true, true}, {7, false, true}, {8, false, false}};
    for (const Case& c : cases) {
        const QString script = ancestor(c.up) + "/kovela_engine/main.py";
        QDir().mkpath(QFileInfo(script).path());
        // The temporary QFile closes at the end of the statement and leaves an empty file, which
        // is enough for the search.
        QFile(script).open(QIODevice::WriteOnly);
        QCOMPARE(bool(link._resolveEngine()), c.started);
        QCOMPARE(!EngineDownloader::isEngineMissing(client), c.present);
        if (c.started) QCOMPARE(*link._resolveEngine()->workingDirectory, QFileInfo(script).absolutePath());
        // A script left here would be nearer than the next case's and would answer for it. The
        // empty kovela_engine folders stay and must not count.
        QFile::remove(script);
    }
    // The same walk from the current folder.
    const QString script = ancestor(2) + "/kovela_engine/main.py";
    QDir().mkpath(QFileInfo(script).path());
    QFile(script).open(QIODevice::WriteOnly);
    // The sandbox root lies above the script, so a walk up from the client folder cannot meet it;
    // only the walk from the current folder, l8, reaches l6.
    link.setClientDir(box.path());
    QDir::setCurrent(client);
    QCOMPARE(link._resolveEngine()->arguments, QStringList{QFileInfo(script).absoluteFilePath()});
}

void TestEngineStart::startsAndStops_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("port at once") << "ok";
    QTest::newRow("port written late") << "late";
    // An empty port file means the engine is still writing, so the start must go on waiting; text
    // that is no number fails, as the failures test shows.
    QTest::newRow("empty file first") << "empty_first";
    QTest::newRow("blanks around the number") << "blanks";
}

void TestEngineStart::startsAndStops() {
    QFETCH(QString, mode);
    test::Sandbox box;
    qputenv("KOVELA_ENGINE_PY", kFakeEngine.toUtf8());
    qputenv("KOVELA_PYTHON", "/usr/bin/python3");
    qputenv("FAKE_ENGINE_MODE", mode.toUtf8());
    ProcessCommunicator link;
    link.setClientDir(box.path());
    QCOMPARE(startFailure(link), QString());
    QVERIFY(link.isStarted());
    QVERIFY(link.baseUrl().startsWith("http://127.0.0.1:"));
    const auto health = test::wait(link.fetchHealth());
    QVERIFY(health);
    // Comparing with a filled optional tells a reported false from a field absent in the reply.
    QCOMPARE(health->swapEnabled, std::optional<bool>(false));
    // Taken before the stop, since the process object may be deleted by it; the QPointer then
    // turns null instead of dangling.
    QPointer<QProcess> process = link.process();
    test::wait(link.stopBackend());
    QVERIFY(!link.isStarted());
    QCOMPARE(link.baseUrl(), QString());
    QVERIFY(!test::wait(link.fetchHealth()));
    QTRY_VERIFY(!process || process->state() == QProcess::NotRunning);
}

void TestEngineStart::failures_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbage in the port file") << "garbage" << ProcessCommunicator::noPortMessage();
    QTest::newRow("never healthy") << "no_health" << ProcessCommunicator::healthFailedMessage();
    QTest::newRow("exits before the port") << "exit_early" << ProcessCommunicator::exitedMessage();
    QTest::newRow("nothing found") << "none" << ProcessCommunicator::missingEngineMessage();
}

void TestEngineStart::failures() {
    QFETCH(QString, mode);
    QFETCH(QString, message);
    test::Sandbox box;
    QDir::setCurrent(box.path());
    // For "none" the variables stay unset and both search folders are the empty sandbox, so no
    // engine is found.
    if (mode != "none") {
        qputenv("KOVELA_ENGINE_PY", kFakeEngine.toUtf8());
        qputenv("KOVELA_PYTHON", "/usr/bin/python3");
        qputenv("FAKE_ENGINE_MODE", mode.toUtf8());
    }
    ProcessCommunicator link;
    link.setClientDir(box.path());
    EngineTimings t;
    // Shorter deadlines keep the rows that wait for something that never comes down to seconds.
    // They must be set before the start.
    t.portDeadline = 3000;
    t.healthDeadline = 1500;
    link.setTimings(t);
    QCOMPARE(startFailure(link), message);
    QVERIFY(!link.isStarted());
    QCOMPARE(link.baseUrl(), QString());
}

// A file in the engine's place that cannot be run fails the start with the
// system's reason, at once instead of after the port file's whole wait.
void TestEngineStart::programThatCannotStartFailsAtOnce() {
    test::Sandbox box;
    const QString exe = box.write("kovela_core", "not a program");
    // Without execute permission the file still exists, so the search accepts it and the failure
    // comes from starting the process.
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("KOVELA_ENGINE_EXE", exe.toUtf8());
    ProcessCommunicator link;
    link.setClientDir(box.path());
    EngineTimings t;
    t.portDeadline = 60000;
    link.setTimings(t);
    QElapsedTimer clock;
    clock.start();
    const QString failure = startFailure(link);
    // The reason comes from the system and its wording varies, so only its presence is checked.
    QVERIFY2(!failure.isEmpty(), "the start must fail");
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!link.isStarted());
}

void TestEngineStart::exitIsNoticedAtOnce() {
    test::Sandbox box;
    const QString marker = box.path("marker.txt");
    qputenv("KOVELA_ENGINE_PY", kFakeEngine.toUtf8());
    qputenv("KOVELA_PYTHON", "/usr/bin/python3");
    qputenv("FAKE_ENGINE_MODE", "exit_early");
    qputenv("FAKE_ENGINE_MARKER", marker.toUtf8());
    ProcessCommunicator link;
    link.setClientDir(box.path());
    QCOMPARE(startFailure(link), ProcessCommunicator::exitedMessage());
    // The time is taken before the marker file is read, so that reading does not count as delay.
    const qint64 noticed = QDateTime::currentMSecsSinceEpoch();
    QString exitLine;
    for (const QString& l : markerLines(marker)) if (l.startsWith("exit ")) exitLine = l;
    QVERIFY(!exitLine.isEmpty());
    // Drops the five characters of "exit " and turns seconds into milliseconds: "exit 12.5"
    // becomes 12500, comparable with the epoch time above.
    const qint64 exited = qint64(exitLine.mid(5).toDouble() * 1000);
    // About one poll interval after the exit, not the 30-second port deadline.
    QVERIFY2(noticed - exited < 1000, qPrintable(QString::number(noticed - exited)));
}

void TestEngineStart::healthyEngineIsReused() {
    test::Sandbox box;
    const QString marker = box.path("marker.txt");
    qputenv("KOVELA_ENGINE_PY", kFakeEngine.toUtf8());
    qputenv("KOVELA_PYTHON", "/usr/bin/python3");
    qputenv("FAKE_ENGINE_MARKER", marker.toUtf8());
    ProcessCommunicator link;
    link.setClientDir(box.path());
    QCOMPARE(startFailure(link), QString());
    const int before = int(markerLines(marker).size());
    QCOMPARE(startFailure(link), QString());
    // Only lines written during the second start remain: a single health request and no new
    // "started".
    const QStringList after = markerLines(marker).mid(before);
    QCOMPARE(after, QStringList{"GET /api/health"});
    QCOMPARE(markerLines(marker).count("started"), 1);
    test::wait(link.stopBackend());
}

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// at the end.
QTEST_MAIN(TestEngineStart)
#include "tst_engine_start.moc"
