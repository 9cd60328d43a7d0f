/*
 * Checks how the ConfigManager singleton loads, saves and announces the application settings, and
 * where it keeps the AI key. Each test makes a Sandbox first, so that settings land in a private
 * file, then drives the manager's coroutines to their end with test::wait. The manager outlives
 * every test, so the tests assign a fresh AppConfig before a reload to prove that values came from
 * storage and not from memory. For the key tests a MemoryStore is handed over with
 * setCredentialStore, while a raw pointer stays behind to inspect it and switch its failures on.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "services/app_config.h"
#include "services/config_manager.h"
#include "support/test_support.h"

using namespace kovela;

namespace {

// An in-memory credential store standing in for the system one.
class MemoryStore : public CredentialStore {
public:
    // Starts empty; the tests look only at the "aiApiKey" entry, the name under which the manager
    // files the key.
    QMap<QString, QString> secrets;
    // False makes reads and writes fail alike, which should push the manager back to the field in
    // the settings record.
    bool reachable = true;
    bool readable = true;          // false: reads fail (locked, timed out) while writes still work
    // Zero skips the sleep altogether, so a read then finishes without suspending; a positive
    // value keeps the manager's read pending for that long.
    std::chrono::milliseconds readDelay{0};
    // Counts accepted writes, including those that remove an entry. A refused write leaves it
    // unchanged.
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (readDelay.count() > 0) co_await QCoro::sleepFor(readDelay);
        // An empty optional means the store gave no answer. A key that is merely absent yields an
        // optional holding an empty string, and the manager has to tell the two apart.
        if (!reachable || !readable) co_return std::nullopt;
        co_return secrets.value(key);
    }
    QCoro::Task<bool> write(QString key, QString secret) override {
        if (!reachable) co_return false;
        ++writes;
        // An empty secret deletes the entry instead of storing a blank, so a test can check
        // removal with contains().
        if (secret.isEmpty()) secrets.remove(key); else secrets[key] = secret;
        co_return true;
    }
};

// Puts a raw value under "app_config" through its own QSettings, bypassing the manager, so
// malformed records can be planted. The sync writes it to disk before the manager reads the file.
void store(const test::Sandbox& box, const QVariant& text) {
    QSettings s(box.settingsFile(), QSettings::IniFormat);
    s.setValue("app_config", text);
    s.sync();
}

// Text that is not a JSON object gives an empty object here, so later lookups return empty strings
// instead of failing.
QJsonObject storedObject() {
    return QJsonDocument::fromJson(ConfigManager::instance().storedText().toUtf8()).object();
}

}  // namespace

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void load_data();
    void load();
    void keyOrderAndRoundTrip();
    void apiKeyObfuscation_data();
    void apiKeyObfuscation();
    void apiKeyInCredentialStore();
    void apiKeyReadOffTheStartUpPath();
    void apiKeyStoreTouchedOnlyOnChange();
    void listenersToldAfterSave();
};

// Rows with usesDefaults expect the whole record to be dropped; the others expect a usable record,
// with the field named in "check" converted, defaulted or emptied.
void TestAppConfig::load_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("usesDefaults");
    QTest::addColumn<QString>("check");  // field=value expected after load

    QTest::newRow("missing") << QVariant() << true << "";
    QTest::newRow("empty object") << QVariant("{}") << true << "";
    QTest::newRow("not json") << QVariant("{not json") << true << "";
    QTest::newRow("array") << QVariant("[1,2]") << true << "";
    // One field of the wrong type rejects the entire record: themeMode is valid here, yet isDark()
    // must be false afterwards.
    QTest::newRow("string concurrency") << QVariant(R"({"concurrency":"4","themeMode":"dark"})") << true << "";
    QTest::newRow("bool as text") << QVariant(R"({"enableBom":"true"})") << true << "";
    QTest::newRow("map as list") << QVariant(R"({"afterTask":[]})") << true << "";
    QTest::newRow("taskFiles as text") << QVariant(R"({"taskFiles":"a.dxf"})") << true << "";
    QTest::newRow("truncated integer") << QVariant(R"({"odaTimeout":90.9})") << false << "odaTimeout=90";
    // Truncation goes towards zero, so -2.7 becomes -2 and not -3.
    QTest::newRow("negative truncation") << QVariant(R"({"taskSeq":-2.7})") << false << "taskSeq=-2";
    QTest::newRow("integer scale") << QVariant(R"({"ocrScale":3})") << false << "ocrScale=3";
    // A null is not a type error. Only that field takes its default, and the dark theme from the
    // same record still applies, which load() checks too.
    QTest::newRow("null gives default") << QVariant(R"({"ocrLang":null,"themeMode":"dark"})") << false << "ocrLang=chi_sim+eng";
    QTest::newRow("capital Dark") << QVariant(R"({"themeMode":"Dark"})") << false << "isDark=false";
    QTest::newRow("dark") << QVariant(R"({"themeMode":"dark"})") << false << "isDark=true";
    QTest::newRow("file list elements to text") << QVariant(R"({"taskFiles":["a.dxf",12,true]})") << false
                                                << "taskFiles=a.dxf|12|true";
    // Unlike a wrong type, a key that cannot be decoded empties its own field only; aiModel
    // survives.
    QTest::newRow("bad base64 key keeps the rest") << QVariant(R"({"aiApiKey":"%%%not base64","aiModel":"m1"})") << false
                                                   << "aiApiKey=|aiModel=m1";
}

void TestAppConfig::load() {
    QFETCH(QVariant, stored);
    QFETCH(bool, usesDefaults);
    QFETCH(QString, check);
    test::Sandbox box;
    // The "missing" row carries an invalid QVariant, so nothing is written and the manager finds
    // no record at all.
    if (stored.isValid()) store(box, stored);
    ConfigManager& cm = ConfigManager::instance();
    cm.config.themeMode = "leftover";  // proves load replaced or kept something deliberately
    cm.config = AppConfig();
    // Attached just before the load, so it counts that load's signal alone. One is expected even
    // when the record is unusable.
    QSignalSpy told(&cm, &ConfigManager::changed);
    test::wait(cm.load());
    QCOMPARE(told.count(), 1);

    const AppConfig& c = cm.config;
    if (usesDefaults) {
        // Comparing the serialised text covers every field that toJsonText writes in a single
        // check.
        QCOMPARE(c.toJsonText(), AppConfig().toJsonText());
        QVERIFY(!cm.isDark());
        return;
    }
    // The "check" text is a label matched literally, not parsed. A new row that does not use
    // defaults needs its own branch here, or it ends in QFAIL.
    if (check == "odaTimeout=90") QCOMPARE(c.odaTimeout, 90);
    else if (check == "taskSeq=-2") QCOMPARE(c.taskSeq, -2);
    else if (check == "ocrScale=3") QCOMPARE(c.ocrScale, 3.0);
    else if (check == "ocrLang=chi_sim+eng") { QCOMPARE(c.ocrLang, "chi_sim+eng"); QVERIFY(cm.isDark()); }
    else if (check == "isDark=false") QVERIFY(!cm.isDark());
    else if (check == "isDark=true") QVERIFY(cm.isDark());
    else if (check == "taskFiles=a.dxf|12|true") QCOMPARE(c.taskFiles, QStringList({"a.dxf", "12", "true"}));
    else if (check == "aiApiKey=|aiModel=m1") { QCOMPARE(c.aiApiKey, QString()); QCOMPARE(c.aiModel, "m1"); }
    else QFAIL("unknown check");
}

void TestAppConfig::keyOrderAndRoundTrip() {
    test::Sandbox box;
    // The keys are out of their saved order, one is unknown, and the nested map has b before a, so
    // the save has something to reorder, drop and preserve.
    store(box, R"({"taskSeq":7,"unknownKey":1,"themeMode":"dark","hotfolderCfg":{"b":1,"a":[2]},"ocrScale":2.5})");
    ConfigManager& cm = ConfigManager::instance();
    test::wait(cm.load());
    cm.config.taskFiles = {"/d/一.dxf", "/d/b.pdf"};
    test::wait(cm.save());

    const QString text = cm.storedText();
    const QStringList expectedOrder = {"themeMode", "autoExpandLogOnError", "defaultSavePath", "recursiveScan",
        "corruptedPolicy", "enableBom", "bomPickLiveParse", "odaPath", "odaVersion", "odaTimeout", "odaRetries",
        "ocrScale", "ocrLang", "ocrDenoise", "ocrAutoCleanup", "hashCache", "bomPerFileSheet", "concurrency",
        "rememberLastPath", "lastExportPath", "aiApiKey", "aiBaseUrl", "aiModel", "hotfolderCfg", "afterTask",
        "shareDir", "taskSeq", "taskFiles"};
    // Starting at -1 also catches a missing key: indexOf then returns -1, and -1 > -1 fails.
    int last = -1;
    for (const QString& key : expectedOrder) {
        const int at = text.indexOf('"' + key + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
    QVERIFY(!text.contains("unknownKey"));
    QVERIFY(text.contains("\"ocrScale\":2.5"));
    QVERIFY(AppConfig().toJsonText().contains("\"ocrScale\":2.0"));  // a real stays a real

    // Wipes the values in memory, so the comparisons below can only succeed from the stored
    // record.
    cm.config = AppConfig();
    test::wait(cm.load());
    QCOMPARE(cm.config.taskSeq, 7);
    QCOMPARE(cm.config.taskFiles, QStringList({"/d/一.dxf", "/d/b.pdf"}));
    QCOMPARE(cm.config.hotfolderCfg.compactText(), QByteArray(R"({"b":1,"a":[2]})"));  // as stored, in its order
    QCOMPARE(cm.config.toJsonText(), text);
}

void TestAppConfig::apiKeyObfuscation_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("ascii") << "sk-test-0123456789abcdefXYZ";
    QTest::newRow("chinese") << "密钥🔑key";
    QTest::newRow("empty") << "";
}

void TestAppConfig::apiKeyObfuscation() {
    QFETCH(QString, key);
    test::Sandbox box;  // no credential store: the obfuscated field is used
    ConfigManager& cm = ConfigManager::instance();
    cm.config.aiApiKey = key;
    test::wait(cm.save());
    const QString stored = storedObject().value("aiApiKey").toString();
    if (key.isEmpty()) {
        QCOMPARE(stored, QString());
    } else {
        QVERIFY(stored != key);
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), key.toUtf8().size());
        // Equal input must give equal output; the credential store test relies on this when it
        // compares a stored field with encryptText.
        QCOMPARE(stored, encryptText(key));
    }
    cm.config = AppConfig();
    test::wait(cm.load());
    QCOMPARE(cm.config.aiApiKey, key);
    QCOMPARE(decryptText(encryptText(key)), key);
    QCOMPARE(decryptText("bm90IHV0Zjgg/w=="), decryptText("bm90IHV0Zjgg/w=="));  // stable, never throws
}

void TestAppConfig::apiKeyInCredentialStore() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    // A record from a build without a credential store carries an obfuscated key ...
    store(box, QString(R"({"aiApiKey":"%1"})").arg(encryptText("sk-old")));
    auto owned = std::make_unique<MemoryStore>();
    // Ownership moves to the manager on the next line, so this pointer is valid only while the
    // manager keeps that store.
    MemoryStore* memory = owned.get();
    cm.setCredentialStore(std::move(owned));
    test::wait(cm.load());
    QCOMPARE(cm.config.aiApiKey, "sk-old");
    // ... and the next save moves it into the store and clears the field.
    test::wait(cm.save());
    QCOMPARE(memory->secrets.value("aiApiKey"), "sk-old");
    QCOMPARE(storedObject().value("aiApiKey").toString(), QString());
    // The field in the record is empty by now, so the key can only come back from the store. With
    // no read delay it is expected right after load(), without apiKeyReady().
    cm.config = AppConfig();
    test::wait(cm.load());
    QCOMPARE(cm.config.aiApiKey, "sk-old");
    // An unreachable store falls back to the obfuscated field.
    memory->reachable = false;
    cm.config.aiApiKey = "sk-new";
    test::wait(cm.save());
    QCOMPARE(storedObject().value("aiApiKey").toString(), encryptText("sk-new"));
}

// Start-up does not wait for the credential store; the key follows when it answers,
// unless the user has typed another one in the meantime.
void TestAppConfig::apiKeyReadOffTheStartUpPath() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    store(box, R"({"aiApiKey":"","aiModel":"m1"})");
    auto owned = std::make_unique<MemoryStore>();
    MemoryStore* memory = owned.get();
    memory->secrets["aiApiKey"] = "sk-slow";
    // Long enough for load() to return while the read is still asleep, which the pending check
    // below depends on.
    memory->readDelay = std::chrono::milliseconds(300);
    cm.setCredentialStore(std::move(owned));
    test::wait(cm.load());
    QCOMPARE(cm.config.aiModel, "m1");  // the record is there at once ...
    QVERIFY(cm.apiKeyReadPending());    // ... the key is still on its way
    QCOMPARE(cm.config.aiApiKey, QString());
    // Created after load() has returned, so the load's own signal is not counted and what arrives
    // belongs to the late key.
    QSignalSpy told(&cm, &ConfigManager::changed);
    test::wait(cm.apiKeyReady());
    QCOMPARE(cm.config.aiApiKey, "sk-slow");
    QVERIFY(told.count() >= 1);  // screens showing the key hear of it

    // A key typed while the read is under way wins over the stored one.
    cm.config = AppConfig();
    test::wait(cm.load());
    QVERIFY(cm.apiKeyReadPending());
    cm.config.aiApiKey = "sk-typed";
    // Saves while the read is still pending. The typed key must reach the store, and the old
    // answer arriving later must not replace it.
    test::wait(cm.save());
    test::wait(cm.apiKeyReady());
    QCOMPARE(cm.config.aiApiKey, "sk-typed");
    QCOMPARE(memory->secrets.value("aiApiKey"), "sk-typed");
}

// The store is written only when the key changes, and a key that could not be
// read is never deleted by a later save.
void TestAppConfig::apiKeyStoreTouchedOnlyOnChange() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    store(box, R"({"aiApiKey":""})");
    auto owned = std::make_unique<MemoryStore>();
    MemoryStore* memory = owned.get();
    memory->secrets["aiApiKey"] = "sk-kept";
    memory->readable = false;  // a locked store that refuses the read
    cm.setCredentialStore(std::move(owned));
    test::wait(cm.load());
    test::wait(cm.apiKeyReady());
    QCOMPARE(cm.config.aiApiKey, QString());
    // An unrelated change gives the save something to do while the key is empty only because it
    // could not be read.
    cm.config.taskSeq = 3;
    test::wait(cm.save());
    QCOMPARE(memory->secrets.value("aiApiKey"), "sk-kept");
    // Zero writes shows that the empty key was not passed on, which MemoryStore would have treated
    // as a removal.
    QCOMPARE(memory->writes, 0);
    QCOMPARE(storedObject().value("aiApiKey").toString(), QString());

    // Readable again: settings saves leave the store alone; a new key is written once.
    memory->readable = true;
    cm.config = AppConfig();
    test::wait(cm.load());
    test::wait(cm.apiKeyReady());
    QCOMPARE(cm.config.aiApiKey, "sk-kept");
    test::wait(cm.save());
    test::wait(cm.save());
    QCOMPARE(memory->writes, 0);
    cm.config.aiApiKey = "sk-new";
    test::wait(cm.save());
    // The second save repeats the same key, so the count below must stay at one.
    test::wait(cm.save());
    QCOMPARE(memory->writes, 1);
    QCOMPARE(memory->secrets.value("aiApiKey"), "sk-new");
    // Clearing a key that was read is a wish to remove it.
    cm.config.aiApiKey.clear();
    test::wait(cm.save());
    QVERIFY(!memory->secrets.contains("aiApiKey"));
}

void TestAppConfig::listenersToldAfterSave() {
    test::Sandbox box;
    ConfigManager& cm = ConfigManager::instance();
    QSignalSpy told(&cm, &ConfigManager::changed);
    test::wait(cm.save());
    QCOMPARE(told.count(), 0);  // not during the save itself
    // The signal is delivered from the event loop after save() has ended, so the spy has to run
    // the loop, for at most two seconds.
    QVERIFY(told.wait(2000));
    QCOMPARE(told.count(), 1);
}

QTEST_MAIN(TestAppConfig)
#include "tst_app_config.moc"
