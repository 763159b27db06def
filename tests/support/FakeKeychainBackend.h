#pragma once

#include "services/KeychainBackend.h"

#include <QHash>
#include <QString>

#include <memory>

namespace brevlon::test {

// A system credential store kept in memory. The entries live in a shared
// state, so a second backend over the same state behaves like the same
// keyring after a restart; writes can be made to fail.
class FakeKeychainBackend : public KeychainBackend {
  public:
    struct State {
        QHash<QString, QString> entries; // "service/account" -> secret
        bool fail_writes = false;
        // Every call answers as a store that did not answer in time.
        bool time_out = false;
    };

    explicit FakeKeychainBackend(std::shared_ptr<State> state) : state_(std::move(state)) {}

    QString name() const override { return QStringLiteral("Fake Keyring"); }
    KeychainResult read(const QString& service, const QString& account) override;
    KeychainResult write(const QString& service, const QString& account, const QString& secret) override;
    KeychainResult remove(const QString& service, const QString& account) override;

  private:
    std::shared_ptr<State> state_;
};

} // namespace brevlon::test
