#pragma once

#include "services/KeychainResult.h"

#include <QString>

namespace brevlon {

// One operating-system credential store. Calls block until the store answers
// or the implementation's time-out passes; they never throw.
class KeychainBackend {
  public:
    virtual ~KeychainBackend() = default;

    // Human-readable name of the store, e.g. "Secret Service".
    virtual QString name() const = 0;
    virtual KeychainResult read(const QString& service, const QString& account) = 0;
    virtual KeychainResult write(const QString& service, const QString& account, const QString& secret) = 0;
    virtual KeychainResult remove(const QString& service, const QString& account) = 0;
};

} // namespace brevlon
