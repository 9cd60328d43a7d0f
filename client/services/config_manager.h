#pragma once
#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app_config.h"
#include "credential_store.h"

#include <QSettings>

namespace kovela {

// Owns the one live AppConfig. Screens change `config` in place and call save();
// listeners (the changed() signal) are told after the next drawn frame.
class ConfigManager : public QObject {
    Q_OBJECT
public:
    static ConfigManager& instance();

    AppConfig config;

    // Reads the stored record. The API key kept in the credential store is read
    // afterwards, off the start-up path: `config.aiApiKey` is filled when the
    // store answers (apiKeyRead), unless the key was changed in the meantime.
    QCoro::Task<> load();
    // Throws std::runtime_error when the preference store refuses the text.
    QCoro::Task<> save();
    bool isDark() const { return config.themeMode == QLatin1String("dark"); }
    void notifyListeners();

    // Seams: where the record lives and which credential store keeps the API key.
    void setSettingsFile(const QString& iniPath);  // empty = the platform's preference store
    void setCredentialStore(std::unique_ptr<CredentialStore> store);
    // The preference store that holds "app_config" and the other stored keys.
    std::unique_ptr<QSettings> preferences() const { return openSettings(); }
    // The text under "app_config" as last written (or read).
    QString storedText() const;
    // Completes once the credential-store read started by load() has answered.
    QCoro::Task<> apiKeyReady();
    bool apiKeyReadPending() const { return m_keyReadPending; }

Q_SIGNALS:
    void changed();
    void apiKeyRead();

private:
    ConfigManager();
    std::unique_ptr<QSettings> openSettings() const;
    void notifyAfterNextFrame();
    bool eventFilter(QObject* watched, QEvent* event) override;
    QCoro::Task<> readStoredApiKey();
    // The text the record keeps under "aiApiKey"; writes the credential store
    // only when the key differs from what it is known to hold.
    QCoro::Task<QString> storeApiKey(QString key);

    QString m_settingsFile;
    // Shared so that a read or write in flight keeps its store alive when a test swaps it.
    std::shared_ptr<CredentialStore> m_credentials;
    // What the credential store is known to hold; unknown until a read or write succeeded.
    std::optional<QString> m_keyInStore;
    // A key the store refused in this run: kept in the record, not offered again.
    std::optional<QString> m_keyRefused;
    bool m_keyReadPending = false;
    int m_keyReadGeneration = 0;
    bool m_credentialsChosen = false;
    bool m_notifyPending = false;
};

}  // namespace kovela
