#pragma once

#include "services/CredentialType.h"
#include "services/KeychainBackend.h"
#include "services/StorageResult.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace brevlon {

// Keeps the three secrets in the operating system's credential store, or in
// memory for this process when no usable store exists. Secrets never reach a
// log line, the settings or any file of the application. Safe to call from
// any thread; calls that reach the system store block for at most its
// time-out (see QtKeychainBackend).
class CredentialStore {
  public:
    static constexpr const char* SERVICE_NAME = "NonProfitBrevlon";
    static constexpr const char* MEMORY_BACKEND = "memory (temporary)";

    // Chooses the platform's store, or memory only when none is usable.
    CredentialStore();
    // Uses the given store after the same usability check; null means
    // memory only, as on a machine without any credential store.
    explicit CredentialStore(std::unique_ptr<KeychainBackend> backend);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    StorageResult store(CredentialType type, const QString& value);
    std::optional<QString> retrieve(CredentialType type);
    // Removes the secret wherever it is held.
    StorageResult delete_credential(CredentialType type);
    bool exists(CredentialType type);

    // True while the system store is in use (secrets persist across runs).
    bool is_secure() const;
    // "is_secure", "is_encrypted", "backend", "keyring_available".
    QVariantMap get_storage_info() const;

    // How long after a store that did not answer in time it is asked again;
    // tests set 0.
    void set_retry_interval(qint64 milliseconds);

  private:
    void choose_backend(std::unique_ptr<KeychainBackend> candidate);
    // Asks a store that timed out again, when the interval has passed; on
    // an answer it becomes the store in use and takes over the secrets held
    // in memory meanwhile. Called with the mutex held.
    void retry_slow_backend();

    mutable QMutex mutex_;
    // The store chosen at construction. Kept after a failed write so that
    // secrets already in it stay readable.
    std::unique_ptr<KeychainBackend> backend_;
    bool use_keyring_ = false;
    bool keyring_available_ = false;
    QHash<QString, QString> memory_;
    // A store that did not answer in time at start-up, asked again later.
    std::unique_ptr<KeychainBackend> slow_backend_;
    QElapsedTimer since_last_try_;
    qint64 retry_interval_ms_ = 60000;
};

// The process-wide instance, created on first call.
CredentialStore& get_credential_store();

} // namespace brevlon
