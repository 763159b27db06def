/*
 * Stores, reads and deletes secrets through a system keychain backend, with an in-memory table as
 * the fallback. Construction probes the backend with one read and adopts it, drops it, or sets it
 * aside when it timed out; store() and retrieve() probe a set-aside backend again once the
 * interval has passed. A failed write moves later writes to memory, while the backend stays in
 * place for reads and deletes. Memory is therefore looked up first when reading, and both places
 * are tried on deletion. One mutex guards the shared state after construction.
 */
#include "services/CredentialStore.h"

#include "services/QtKeychainBackend.h"
#include "utils/Logger.h"

#include <QMutexLocker>

#include <exception>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.credential_store"));

namespace {

// Read once at start to learn whether the store answers without a prompt.
const QString PROBE_ACCOUNT = QStringLiteral("availability_check");

const QString NO_SUITABLE_BACKEND = QStringLiteral("No suitable keyring backend. Using memory-only storage.");

QString service_name() {
    return QString::fromLatin1(CredentialStore::SERVICE_NAME);
}

QString store_name(const KeychainBackend& backend) {
    const QString name = backend.name();
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

} // namespace

CredentialStore::CredentialStore() {
    try {
        if (!QtKeychainBackend::facility_available()) {
            logger.warning(QStringLiteral("Keyring package not available. Credentials will be stored in memory only."));
            return;
        }
        // Set before the probe and left true even if the probe fails: it records that a keyring
        // facility exists, while use_keyring_ records that it is in use.
        keyring_available_ = true;
        choose_backend(std::make_unique<QtKeychainBackend>());
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Failed to configure keyring backend: %1").arg(QString::fromUtf8(e.what())));
        logger.info(NO_SUITABLE_BACKEND);
    }
}

CredentialStore::CredentialStore(std::unique_ptr<KeychainBackend> backend) {
    if (!backend) {
        logger.warning(QStringLiteral("Keyring package not available. Credentials will be stored in memory only."));
        return;
    }
    keyring_available_ = true;
    choose_backend(std::move(backend));
}

CredentialStore::~CredentialStore() = default;

void CredentialStore::choose_backend(std::unique_ptr<KeychainBackend> candidate) {
    const QString name = store_name(*candidate);
    logger.info(QStringLiteral("Using system keyring: %1").arg(name));
    KeychainResult probe;
    try {
        probe = candidate->read(service_name(), PROBE_ACCOUNT);
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Keyring initialization failed: %1").arg(QString::fromUtf8(e.what())));
        logger.info(NO_SUITABLE_BACKEND);
        return;
    }
    switch (probe.status) {
    // Nothing here writes the probe account, so NOT_FOUND is the usual good answer: it shows that
    // the store can be queried, even without an entry.
    case KeychainResult::Status::OK:
    case KeychainResult::Status::NOT_FOUND:
        logger.info(QStringLiteral("Credential store initialized: %1").arg(name));
        backend_ = std::move(candidate);
        use_keyring_ = true;
        return;
    // Returning without moving the candidate destroys it, and with slow_backend_ null no later
    // call asks again: memory serves for the rest of the process.
    case KeychainResult::Status::NO_BACKEND:
    case KeychainResult::Status::FAILED:
        logger.debug(QStringLiteral("Keyring check failed: %1").arg(probe.error));
        logger.info(QStringLiteral("No keyring service available. Credentials will be stored in memory only."));
        return;
    case KeychainResult::Status::ACCESS_DENIED:
    case KeychainResult::Status::TIMED_OUT:
        logger.debug(QStringLiteral("Keyring check failed: %1").arg(probe.error));
        logger.info(QStringLiteral("Current backend %1 requires password or is unavailable.").arg(name));
        logger.info(NO_SUITABLE_BACKEND);
        if (probe.status == KeychainResult::Status::TIMED_OUT) {
            // A keyring still starting (or waiting for its unlock) answers
            // later: memory until then, and the store is asked again.
            logger.info(QStringLiteral("The keyring will be asked again later."));
            slow_backend_ = std::move(candidate);
            since_last_try_.start();
        }
        return;
    }
}

void CredentialStore::set_retry_interval(qint64 milliseconds) {
    QMutexLocker lock(&mutex_);
    retry_interval_ms_ = milliseconds;
}

void CredentialStore::retry_slow_backend() {
    // With the default interval of 60000 ms, a call 20 seconds after the last try returns here at
    // once, and one after 60 seconds probes again.
    if (!slow_backend_ || since_last_try_.elapsed() < retry_interval_ms_)
        return;
    // Restarted before the read, so calls arriving soon after another time-out do not each block
    // on the store.
    since_last_try_.restart();
    KeychainResult probe;
    try {
        probe = slow_backend_->read(service_name(), PROBE_ACCOUNT);
    } catch (const std::exception& e) {
        probe.error = QString::fromUtf8(e.what());
    }
    if (probe.status == KeychainResult::Status::TIMED_OUT) {
        logger.debug(QStringLiteral("Keyring still not answering: %1").arg(probe.error));
        return;
    }
    if (!probe.ok() && probe.status != KeychainResult::Status::NOT_FOUND) {
        logger.info(QStringLiteral("Keyring %1 is not usable: %2").arg(store_name(*slow_backend_), probe.error));
        // A definite refusal is final: dropping the backend ends the retries, and secrets stay in
        // memory.
        slow_backend_.reset();
        return;
    }
    backend_ = std::move(slow_backend_);
    use_keyring_ = true;
    logger.info(QStringLiteral("System keyring available again: %1").arg(store_name(*backend_)));
    // Secrets saved meanwhile would be lost at exit; the store keeps them now.
    for (auto it = memory_.begin(); it != memory_.end();) {
        KeychainResult written;
        try {
            written = backend_->write(service_name(), it.key(), it.value());
        } catch (const std::exception& e) {
            written.error = QString::fromUtf8(e.what());
        }
        if (written.ok()) {
            logger.info(QStringLiteral("Credential moved to keyring: %1").arg(it.key()));
            it = memory_.erase(it);
        } else {
            // A secret that could not be written stays in memory, where retrieve() finds it before
            // asking the store. No second move follows; it remains until a later successful
            // store() or a deletion of the same credential.
            ++it;
        }
    }
}

// A fallback to memory still returns success; callers tell it from a lasting save by the message
// and the backend name in the result.
StorageResult CredentialStore::store(CredentialType type, const QString& value) {
    if (value.isEmpty())
        return {false, QStringLiteral("Cannot store empty credential"), std::nullopt};
    const QString key = credential_account_name(type);
    QMutexLocker lock(&mutex_);
    // Comes before the use_keyring_ test, so a store that now answers receives this value. Older
    // secrets move over first, and the write below then overwrites the old one.
    retry_slow_backend();
    if (use_keyring_) {
        KeychainResult result;
        try {
            result = backend_->write(service_name(), key, value);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (result.ok()) {
            // A copy held from an earlier fallback would shadow the new value.
            memory_.remove(key);
            logger.info(QStringLiteral("Credential stored securely: %1").arg(key));
            return {true, std::nullopt, store_name(*backend_)};
        }
        logger.error(QStringLiteral("Keyring storage failed: %1").arg(result.error));
        // Nothing sets this back to true later in the process. If writing a new SMTP password
        // fails, it goes to memory, while an API key saved earlier is still read from backend_.
        use_keyring_ = false;
    }
    memory_.insert(key, value);
    logger.warning(QStringLiteral("Credential stored in memory (not persisted): %1").arg(key));
    return {true, QStringLiteral("Keyring unavailable - credential not persisted"),
            QString::fromLatin1(MEMORY_BACKEND)};
}

std::optional<QString> CredentialStore::retrieve(CredentialType type) {
    const QString key = credential_account_name(type);
    QMutexLocker lock(&mutex_);
    retry_slow_backend();
    // Memory holds only secrets stored after the system store failed, so
    // it is newer than anything the system store still has.
    const auto held = memory_.constFind(key);
    if (held != memory_.constEnd()) {
        logger.debug(QStringLiteral("Credential retrieved from memory: %1").arg(key));
        return held.value();
    }
    // Tests the pointer and not use_keyring_, because after a failed write the backend still holds
    // earlier secrets.
    if (!backend_)
        return std::nullopt;
    KeychainResult result;
    try {
        result = backend_->read(service_name(), key);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    // store() refuses empty values, so an empty secret counts as no entry.
    if (result.ok() && !result.secret.isEmpty()) {
        logger.debug(QStringLiteral("Credential retrieved from keyring: %1").arg(key));
        return result.secret;
    }
    if (!result.ok() && result.status != KeychainResult::Status::NOT_FOUND)
        logger.error(QStringLiteral("Keyring retrieval failed: %1").arg(result.error));
    return std::nullopt;
}

StorageResult CredentialStore::delete_credential(CredentialType type) {
    const QString key = credential_account_name(type);
    QMutexLocker lock(&mutex_);
    std::optional<QString> removed_from;
    // After a failed write the store may hold an old copy and memory the new one, so both are
    // tried. If the store's copy was removed, its name is the one reported.
    if (backend_) {
        KeychainResult result;
        try {
            // Some stores report success for an entry that is not there, so
            // absence is checked first.
            result = backend_->read(service_name(), key);
            if (result.ok() && result.secret.isEmpty()) {
                result.status = KeychainResult::Status::NOT_FOUND;
                result.error = QStringLiteral("Entry not found");
            }
            if (result.ok())
                result = backend_->remove(service_name(), key);
        } catch (const std::exception& e) {
            // If remove() throws, result still holds the OK of the read above; it is replaced
            // whole so that the failure is not taken for a deletion.
            result = {KeychainResult::Status::FAILED, {}, QString::fromUtf8(e.what())};
        }
        if (result.ok()) {
            logger.info(QStringLiteral("Credential deleted from keyring: %1").arg(key));
            removed_from = store_name(*backend_);
        } else {
            const QString reason = result.error.isEmpty() ? QStringLiteral("Entry not found") : result.error;
            logger.debug(QStringLiteral("Keyring delete failed (may not exist): %1").arg(reason));
        }
    }
    if (memory_.remove(key) > 0) {
        logger.info(QStringLiteral("Credential deleted from memory: %1").arg(key));
        if (!removed_from)
            removed_from = QString::fromLatin1(MEMORY_BACKEND);
    }
    if (!removed_from)
        return {false, QStringLiteral("Credential not found"), std::nullopt};
    return {true, std::nullopt, removed_from};
}

bool CredentialStore::exists(CredentialType type) {
    return retrieve(type).has_value();
}

bool CredentialStore::is_secure() const {
    QMutexLocker lock(&mutex_);
    return use_keyring_;
}

QVariantMap CredentialStore::get_storage_info() const {
    QMutexLocker lock(&mutex_);
    QVariantMap info;
    info.insert(QStringLiteral("is_secure"), use_keyring_);
    info.insert(QStringLiteral("is_encrypted"), use_keyring_);
    // use_keyring_ becomes true only where backend_ is set too, so the dereference holds. The
    // single lock keeps the four values consistent with each other.
    info.insert(QStringLiteral("backend"), use_keyring_ ? store_name(*backend_) : QString::fromLatin1(MEMORY_BACKEND));
    info.insert(QStringLiteral("keyring_available"), keyring_available_);
    return info;
}

// Initialisation of a local static is thread-safe; the first caller waits for the probe in the
// constructor.
CredentialStore& get_credential_store() {
    static CredentialStore instance;
    return instance;
}

} // namespace brevlon
