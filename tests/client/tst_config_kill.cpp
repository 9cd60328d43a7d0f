// The client killed while it saves: a child process saves the configuration
// (or the task file list, which is saved with it) generation after
// generation and is SIGKILLed at a random point. The next start must find the
// last save it finished or the one it was writing, whole, never an empty or
// broken record.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "config_generation.h"
#include "services/config_manager.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

constexpr int kRounds = 20;

// Takes the generations the child reported as saved; false on a failed save.
bool readSaved(QProcess& child, qint64& lastSaved, int& saves) {
    while (child.canReadLine()) {
        const QByteArray line = child.readLine().trimmed();
        if (line.startsWith("failed")) {
            qWarning("%s", line.constData());
            return false;
        }
        if (line.startsWith("saved ")) {
            lastSaved = line.mid(6).toLongLong();
            ++saves;
        }
    }
    return true;
}

}  // namespace

class TestConfigKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWhileSaving_data();
    void killedWhileSaving();
    void emptyLockLeftBehind();
};

void TestConfigKill::killedWhileSaving_data() {
    QTest::addColumn<int>("part");
    QTest::newRow("configuration") << int(test::SavedPart::Config);
    QTest::newRow("task file list") << int(test::SavedPart::FileList);
}

void TestConfigKill::killedWhileSaving() {
    QFETCH(int, part);
    const auto savedPart = test::SavedPart(part);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath("settings/cadkovela.ini");
    const QString saver = QStringLiteral(KOVELA_BIN_DIR "/config_saver");
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator rng(seed);
    qInfo("seed %u", seed);

    qint64 stored = 0;  // what the last start found (0: nothing saved yet)
    int caughtMidSave = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess child;
        child.start(saver, {ini, savedPart == test::SavedPart::FileList ? "files" : "config",
                            QString::number(stored + 1)});
        QVERIFY(child.waitForStarted());
        // Let it finish a few saves, then kill it somewhere in a later one.
        const int wantSaves = int(rng.bounded(1, 20));
        qint64 lastSaved = stored;
        int saves = 0;
        while (saves < wantSaves) {
            QVERIFY2(child.waitForReadyRead(20000), "no save finished for 20 s (a save is stuck)");
            QVERIFY(readSaved(child, lastSaved, saves));
        }
        QThread::usleep(rng.bounded(0, 3000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QVERIFY(readSaved(child, lastSaved, saves));  // saves reported before the kill landed

        ConfigManager& manager = ConfigManager::instance();
        manager.setSettingsFile(ini);
        manager.setCredentialStore(nullptr);
        manager.config = AppConfig();
        test::wait(manager.load());
        const qint64 found = manager.config.taskSeq;
        QVERIFY2(found == lastSaved || found == lastSaved + 1,
                 qPrintable(QStringLiteral("round %1: found generation %2 after generation %3 was saved")
                                .arg(round).arg(found).arg(lastSaved)));
        QCOMPARE(manager.config.toJsonText(), test::configGeneration(savedPart, found).toJsonText());
        if (found == lastSaved + 1) ++caughtMidSave;
        stored = found;
    }
    qInfo("%d rounds, %d found the save in progress complete, the rest the one before", kRounds, caughtMidSave);
}

// A kill between creating the store's lock file and writing its owner into it
// leaves the lock empty; the next save goes ahead at once instead of waiting
// for the lock to go stale.
void TestConfigKill::emptyLockLeftBehind() {
    test::Sandbox box;
    ConfigManager& manager = ConfigManager::instance();
    manager.config = test::configGeneration(test::SavedPart::FileList, 7);
    test::wait(manager.save());
    QFile lock(box.settingsFile() + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();

    manager.config = test::configGeneration(test::SavedPart::FileList, 8);
    QElapsedTimer clock;
    clock.start();
    test::wait(manager.save());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("the save waited %1 ms").arg(clock.elapsed())));
    QVERIFY(!lock.exists());
    manager.config = AppConfig();
    test::wait(manager.load());
    QCOMPARE(manager.config.taskSeq, 8);
}

QTEST_GUILESS_MAIN(TestConfigKill)
#include "tst_config_kill.moc"
