#pragma once

#include <QString>

#include <stdexcept>

namespace brevlon {

// A request that got no usable answer: a time-out, a network failure, or,
// for calls that want a success status, an error status.
class HttpRequestError : public std::runtime_error {
  public:
    enum class Kind { Timeout, Network, Status };

    HttpRequestError(Kind kind, const QString& message, int status_code = 0, bool handed_over = false)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message), status_code_(status_code),
          handed_over_(handed_over) {}

    Kind kind() const { return kind_; }
    bool is_timeout() const { return kind_ == Kind::Timeout; }
    const QString& message() const { return message_; }
    int status_code() const { return status_code_; }
    // The whole request had gone out before the answer failed to come: the
    // server may have acted on it.
    bool handed_over() const { return handed_over_; }

  private:
    Kind kind_;
    QString message_;
    int status_code_;
    bool handed_over_;
};

} // namespace brevlon
