#pragma once

#include "services/KeychainBackend.h"

#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

namespace brevlon {

// The platform's credential store reached through QtKeychain.
//
// Thread rules: every keychain job of the process runs on one private thread
// with its own event loop (QtKeychain keeps a single job queue on the thread
// that started its first job), and the calling thread waits for the answer
// with a time-out. Calls
// may therefore come from any thread, with or without an event loop; the
// caller is blocked for at most the time-out. A job that does not answer in
// time (for example because the store shows a password prompt) counts as a
// failure; until it finishes, later calls fail at once instead of queueing
// behind it.
class QtKeychainBackend : public KeychainBackend {
  public:
    static constexpr int DEFAULT_TIMEOUT_MS = 5000;

    explicit QtKeychainBackend(int timeout_ms = DEFAULT_TIMEOUT_MS);
    ~QtKeychainBackend() override;

    // Whether this machine offers a credential-store facility at all (on
    // Linux and BSD: a reachable D-Bus session bus).
    static bool facility_available();
    // Which store QtKeychain would use on this machine.
    static QString detect_store_name();

    QString name() const override { return name_; }
    KeychainResult read(const QString& service, const QString& account) override;
    KeychainResult write(const QString& service, const QString& account, const QString& secret) override;
    KeychainResult remove(const QString& service, const QString& account) override;

  private:
    struct Pending;
    class Worker;
    KeychainResult run(const std::function<QKeychain::Job*()>& make_job);

    QString name_;
    int timeout_ms_;
    std::shared_ptr<Worker> worker_;
};

} // namespace brevlon
