#include "config_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSettings>
#include <QTimer>
#include <stdexcept>

#include "constants.h"
#include "models/json_read.h"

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
}

std::unique_ptr<QSettings> ConfigManager::openSettings() const {
    if (!m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(kPreferenceOrg, kPreferenceApp);
}

QString ConfigManager::storedText() const {
    return openSettings()->value(kConfigKey).toString();
}

QCoro::Task<> ConfigManager::load() {
    if (!m_credentialsChosen) setCredentialStore(makeSystemCredentialStore());
    const QVariant stored = openSettings()->value(kConfigKey);
    if (stored.isValid() && stored.typeId() == QMetaType::QString) {
        try {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &err);
            if (err.error != QJsonParseError::NoError || !doc.isObject())
                throw std::runtime_error("stored configuration is not a JSON object");
            AppConfig next = AppConfig::fromJson(doc.object());
            if (!next.aiApiKey.isEmpty()) {
                // An obfuscated key: written by a build without a credential store, or a fallback.
                next.aiApiKey = decryptText(next.aiApiKey);
            } else if (m_credentials) {
                if (auto secret = co_await m_credentials->read(kApiKeyCredential)) next.aiApiKey = *secret;
            }
            config = std::move(next);
        } catch (const std::exception&) {
            // An unusable record leaves the defaults; the next save replaces it.
        }
    }
    notifyListeners();
}

QCoro::Task<> ConfigManager::save() {
    if (!m_credentialsChosen) setCredentialStore(makeSystemCredentialStore());
    QString storedKey = encryptText(config.aiApiKey);
    if (m_credentials && co_await m_credentials->write(kApiKeyCredential, config.aiApiKey))
        storedKey.clear();  // the credential store holds it
    auto settings = openSettings();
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
