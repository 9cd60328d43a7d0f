// The API key against a real Secret Service (gnome-keyring in a private D-Bus
// session, see with-secret-service), read back with secret-tool.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "services/config_manager.h"
#include "services/credential_store.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

// secret-tool, an independent reader of the keyring: the key as the store holds it.
QString keyringValue() {
    QProcess tool;
    tool.start("secret-tool", {"lookup", "server", "CADKovela", "user", "aiApiKey"});
    if (!tool.waitForFinished(10000)) return "<secret-tool hung>";
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The real store, with its reads optionally failing and its writes counted.
class ObservedStore : public CredentialStore {
public:
    std::unique_ptr<CredentialStore> real = makeSystemCredentialStore();
    bool failReads = false;
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (failReads) co_return std::nullopt;
        co_return co_await real->read(key);
    }
    QCoro::Task<bool> write(QString key, QString secret) override {
        ++writes;
        co_return co_await real->write(key, secret);
    }
};

// A fresh start of the program: the record and the key read again.
ObservedStore* restart(ConfigManager& cm, bool failReads = false) {
    auto owned = std::make_unique<ObservedStore>();
    ObservedStore* store = owned.get();
    store->failReads = failReads;
    cm.setCredentialStore(std::move(owned));
    cm.config = AppConfig();
    test::wait(cm.load());
    test::wait(cm.apiKeyReady());
    return store;
}

}  // namespace

class TestCredentials : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("KOVELA_SECRET_SERVICE"))
            QSKIP("no Secret Service in this session: run under tests/client/with-secret-service "
                  "(needs dbus-daemon, gnome-keyring, libsecret-tools)");
        qunsetenv("KOVELA_NO_KEYCHAIN");
        QVERIFY2(makeSystemCredentialStore(), "this build has no credential store");
    }
    void keyLivesInTheKeyring();
    void failedReadNeverDeletes();
};

void TestCredentials::keyLivesInTheKeyring() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    ObservedStore* store = restart(cm);
    cm.config.aiApiKey = "sk-real-密钥";
    test::wait(cm.save());
    QCOMPARE(keyringValue(), "sk-real-密钥");
    QVERIFY(!cm.storedText().contains("sk-real"));
    QCOMPARE(QJsonDocument::fromJson(cm.storedText().toUtf8()).object().value("aiApiKey").toString(), QString());

    store = restart(cm);
    QCOMPARE(cm.config.aiApiKey, "sk-real-密钥");
    cm.config.taskSeq = 5;  // any other setting: the keyring is left alone
    test::wait(cm.save());
    test::wait(cm.save());
    QCOMPARE(store->writes, 0);

    cm.config.aiApiKey = "sk-second";
    test::wait(cm.save());
    QCOMPARE(store->writes, 1);
    QCOMPARE(keyringValue(), "sk-second");
}

// A read that fails (a locked or slow keyring) followed by saves of other
// settings must leave the stored key in place.
void TestCredentials::failedReadNeverDeletes() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    restart(cm);
    cm.config.aiApiKey = "sk-precious";
    test::wait(cm.save());
    QCOMPARE(keyringValue(), "sk-precious");

    ObservedStore* store = restart(cm, /*failReads=*/true);
    QCOMPARE(cm.config.aiApiKey, QString());
    cm.config.enableBom = true;
    test::wait(cm.save());
    QCOMPARE(store->writes, 0);
    QCOMPARE(keyringValue(), "sk-precious");

    restart(cm);
    QCOMPARE(cm.config.aiApiKey, "sk-precious");
}

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
