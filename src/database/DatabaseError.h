/*
 * Exception type for database failures, with tests that sort SQLite result codes by cause.
 */
#pragma once

#include <QString>

#include <stdexcept>

namespace brevlon {

// A failed statement, commit or connection; carries SQLite's extended code.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code) {}

    const QString& message() const { return message_; }
    int code() const { return code_; }
    // The low byte of an extended code is its primary code: 2067 is 8 * 256 + 19, a constraint
    // failure.
    bool is_constraint() const { return (code_ & 0xff) == 19; }
    // 2067 is a UNIQUE violation, 1555 a duplicate primary key.
    bool is_unique() const { return code_ == 2067 || code_ == 1555; }
    bool is_foreign_key() const { return code_ == 787; }
    bool is_busy() const { return (code_ & 0xff) == 5 || (code_ & 0xff) == 6; }

  private:
    QString message_;
    int code_;
};

} // namespace brevlon
