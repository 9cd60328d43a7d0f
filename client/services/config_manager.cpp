#include "config_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

#include "constants.h"
#include "settings_lock.h"

namespace kovela {

namespace {
const QString kConfigKey = QString::fromUtf8("app_config");
const QString kApiKeyCredential = QString::fromUtf8("aiApiKey");
// When nothing is drawn for this long after a save, listeners are told anyway.
constexpr int kNotifyFallbackMs = 250;
}  // namespace

ConfigManager& ConfigManager::instance() {
    static ConfigManager* s_instance = new ConfigManager();  // lives until the process ends
    return *s_instance;
}

ConfigManager::ConfigManager() = default;

void ConfigManager::setSettingsFile(const QString& iniPath) { m_settingsFile = iniPath; }

void ConfigManager::setCredentialStore(std::unique_ptr<CredentialStore> store) {
    m_credentials = std::move(store);
    m_credentialsChosen = true;
    // Nothing is known about the new store; a read still in flight belongs to the old one.
    m_keyInStore.reset();
    m_keyRefused.reset();
    ++m_keyReadGeneration;
    if (m_keyReadPending) {
        m_keyReadPending = false;
        Q_EMIT apiKeyRead();
    }
}

std::unique_ptr<QSettings> ConfigManager::openSettings() const {
    auto settings = !m_settingsFile.isEmpty() ? std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat)
                                              : std::make_unique<QSettings>(kPreferenceOrg, kPreferenceApp);
    // Every writer of the store opens it here.
    removeBrokenSettingsLock(settings->fileName());
    return settings;
}

QString ConfigManager::storedText() const {
    return openSettings()->value(kConfigKey).toString();
}

QCoro::Task<> ConfigManager::load() {
    if (!m_credentialsChosen) setCredentialStore(makeSystemCredentialStore());
    const QVariant stored = openSettings()->value(kConfigKey);
    bool keyFromRecord = false;
    if (stored.isValid() && stored.typeId() == QMetaType::QString) {
        try {
            std::optional<AppConfig> read = AppConfig::fromJsonText(stored.toString());
            if (!read) throw std::runtime_error("stored configuration is not a JSON object");
            AppConfig next = std::move(*read);
            // An obfuscated key: written by a build without a credential store, or a fallback.
            if (!next.aiApiKey.isEmpty()) {
                next.aiApiKey = decryptText(next.aiApiKey);
                keyFromRecord = true;
            }
            config = std::move(next);
        } catch (const std::exception&) {
            // An unusable record leaves the defaults; the next save replaces it.
        }
    }
    notifyListeners();
    // A slow or locked store must not hold the window back: the key follows when it answers.
    if (!keyFromRecord && m_credentials) readStoredApiKey();
    co_return;
}

QCoro::Task<> ConfigManager::readStoredApiKey() {
    const int generation = ++m_keyReadGeneration;
    m_keyReadPending = true;
    const std::shared_ptr<CredentialStore> store = m_credentials;
    const QString before = config.aiApiKey;
    const std::optional<QString> secret = co_await store->read(kApiKeyCredential);
    if (generation != m_keyReadGeneration) co_return;  // the store was replaced meanwhile
    m_keyReadPending = false;
    if (secret) {
        // A save during the read has already told us what the store holds.
        if (!m_keyInStore) m_keyInStore = *secret;
        if (config.aiApiKey == before) config.aiApiKey = *secret;  // not changed by the user meanwhile
    }
    Q_EMIT apiKeyRead();
    notifyListeners();
}

QCoro::Task<> ConfigManager::apiKeyReady() {
    if (m_keyReadPending) co_await qCoro(this, &ConfigManager::apiKeyRead);
}

QCoro::Task<QString> ConfigManager::storeApiKey(QString key) {
    const std::shared_ptr<CredentialStore> store = m_credentials;
    if (!store) co_return encryptText(key);
    if (m_keyInStore && *m_keyInStore == key) co_return QString();  // unchanged: the store keeps it
    // Never delete what could not be read: an empty key over an unknown store
    // is a key that has not arrived (or could not be read), not a wish to remove it.
    if (!m_keyInStore && key.isEmpty()) co_return QString();
    if (m_keyRefused && *m_keyRefused == key) co_return encryptText(key);
    if (co_await store->write(kApiKeyCredential, key)) {
        m_keyInStore = key;
        m_keyRefused.reset();
        co_return QString();
    }
    m_keyRefused = key;
    co_return encryptText(key);  // the store refused it: keep it obfuscated in the record
}

QCoro::Task<> ConfigManager::save() {
    if (!m_credentialsChosen) setCredentialStore(makeSystemCredentialStore());
    const QString storedKey = co_await storeApiKey(config.aiApiKey);
    auto settings = openSettings();
    // The store is written whole to a temporary file, flushed to disk and
    // renamed over the old one; never rewritten in place, which a crash or a
    // kill halfway would leave empty or cut short. (That is the default; it
    // is stated here because the task file list and every setting depend on it.)
    settings->setAtomicSyncRequired(true);
    settings->setValue(kConfigKey, config.toJsonText(storedKey));
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw std::runtime_error("配置保存失败");
    notifyAfterNextFrame();
}

void ConfigManager::notifyListeners() { Q_EMIT changed(); }

void ConfigManager::notifyAfterNextFrame() {
    if (m_notifyPending) return;
    m_notifyPending = true;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(kNotifyFallbackMs, this, [this] {
        if (!m_notifyPending) return;
        m_notifyPending = false;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        notifyListeners();
    });
}

bool ConfigManager::eventFilter(QObject* watched, QEvent* event) {
    if (m_notifyPending && event->type() == QEvent::Paint) {
        m_notifyPending = false;
        QCoreApplication::instance()->removeEventFilter(this);
        // At the end of the frame being drawn.
        QTimer::singleShot(0, this, &ConfigManager::notifyListeners);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kovela
