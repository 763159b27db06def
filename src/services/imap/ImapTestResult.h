#pragma once

#include <QString>

namespace brevlon {

// Outcome of an IMAP connection test, with the text the user sees.
struct ImapTestResult {
    enum class Kind {
        CONNECTED,
        FOLDER_NOT_FOUND,
        TIMED_OUT,
        LOGIN_FAILED,
        CONNECTION_FAILED,
        INVALID_INPUT,
        CANCELLED
    };

    Kind kind = Kind::CONNECTION_FAILED;
    QString message;
    int message_count = 0;

    bool success() const { return kind == Kind::CONNECTED; }
};

} // namespace brevlon
