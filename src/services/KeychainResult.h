#pragma once

#include <QString>

namespace brevlon {

// Answer of one request to the operating system's credential store.
struct KeychainResult {
    enum class Status {
        OK,
        NOT_FOUND,
        // No store answers at all (no service, placeholder store).
        NO_BACKEND,
        // The store is locked or refused access; it would need a password.
        ACCESS_DENIED,
        // No answer within the time-out, e.g. while a password prompt waits.
        TIMED_OUT,
        FAILED,
    };

    Status status = Status::FAILED;
    QString secret;
    QString error;

    bool ok() const { return status == Status::OK; }
};

} // namespace brevlon
