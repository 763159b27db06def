#pragma once

#include <QString>

#include <stdexcept>

namespace brevlon {

// A record field check failed; message() is the text shown to the user.
class ValidationError : public std::runtime_error {
  public:
    explicit ValidationError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

  private:
    QString message_;
};

} // namespace brevlon
