#pragma once
#include <QObject>
#include <memory>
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

Q_SIGNALS:
    void changed();

private:
    ConfigManager();
    std::unique_ptr<QSettings> openSettings() const;
    void notifyAfterNextFrame();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString m_settingsFile;
    std::unique_ptr<CredentialStore> m_credentials;
    bool m_credentialsChosen = false;
    bool m_notifyPending = false;
};

}  // namespace kovela
