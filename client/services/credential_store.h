#pragma once
// The system credential store that keeps the AI API key out of the settings file.
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kovela {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, "" when none is stored, or nullopt when the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the store accepted the secret (an empty secret deletes it).
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
};

// The platform's store through QtKeychain, or nullptr when the build has none
// or KOVELA_NO_KEYCHAIN is set (headless machines, CI).
std::unique_ptr<CredentialStore> makeSystemCredentialStore();

}  // namespace kovela
