/*
 * Keeps secrets in the platform's credential store by wrapping QtKeychain jobs as coroutines. Each
 * call starts one job, waits for its finished signal or the timeout, and reduces the outcome to
 * the few results callers must tell apart. Without keychain support the factory returns nullptr,
 * and ConfigManager then keeps the key in the settings record.
 */
#include "credential_store.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

#ifdef KOVELA_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace kovela {

#ifdef KOVELA_HAVE_KEYCHAIN
namespace {

// Entries are filed under this name, so changing it makes secrets that are already stored
// unfindable.
constexpr auto kService = "CADKovela";
constexpr std::chrono::seconds kStoreTimeout{5};

class KeychainStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kService));
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
        // A store that never answers counts as unreachable.
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, kStoreTimeoutMs());
        if (!done) co_return std::nullopt;
        // A missing entry is a real answer and must differ from nullopt: ConfigManager notes the
        // empty string as the known content but treats nullopt as unknown.
        if (job->error() == QKeychain::EntryNotFound) co_return QString();
        if (job->error() != QKeychain::NoError) co_return std::nullopt;
        co_return job->textData();
    }

    QCoro::Task<bool> write(QString key, QString secret) override {
        QKeychain::Job* job = nullptr;
        if (secret.isEmpty()) {
            auto* del = new QKeychain::DeletePasswordJob(QLatin1String(kService));
            del->setKey(key);
            job = del;
        } else {
            auto* w = new QKeychain::WritePasswordJob(QLatin1String(kService));
            w->setKey(key);
            w->setTextData(secret);
            job = w;
        }
        job->setAutoDelete(true);
        job->start();
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, kStoreTimeoutMs());
        if (!done) co_return false;
        // Deleting an entry that does not exist counts as success, because the wanted state is
        // already reached.
        co_return job->error() == QKeychain::NoError
            || (secret.isEmpty() && job->error() == QKeychain::EntryNotFound);
    }

private:
    static std::chrono::milliseconds kStoreTimeoutMs() { return kStoreTimeout; }
};

}  // namespace
#endif

std::unique_ptr<CredentialStore> makeSystemCredentialStore() {
#ifdef KOVELA_HAVE_KEYCHAIN
    // Any non-empty value switches the store off, even "0".
    if (!qEnvironmentVariableIsEmpty("KOVELA_NO_KEYCHAIN")) return nullptr;
    return std::make_unique<KeychainStore>();
#else
    return nullptr;
#endif
}

}  // namespace kovela
