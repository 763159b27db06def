#pragma once

#include "services/smtp/SMTPConfig.h"

#include <QString>

#include <string>

namespace brevlon {

class SmtpConnectionPool;

// One SMTP connection through libcurl: connect (implicit TLS, STARTTLS or
// plain), log in, optionally hand over one message, QUIT. Certificates are
// always verified.
class SmtpTransfer {
  public:
    struct Outcome {
        int curl_code = 0;      // CURLcode; 0 is success
        QString curl_error;     // libcurl's error text
        QString failed_command; // verb of the first command the server refused ("MAIL", "RCPT", ...)
        QString failed_reply;   // that refusal, e.g. "550 5.1.1 No such user"
        // The message went out and its answer never came: it may have been
        // accepted, so it must not be sent again unasked.
        bool handed_over = false;
        // Credentials were set, the server offered no login on this
        // connection (only after STARTTLS), none was made, and the mail was
        // refused for it.
        bool login_needs_tls = false;
        bool ok() const { return curl_code == 0; }
        bool timed_out() const;
        bool login_denied() const;
        // A temporary refusal: a 4xx reply to a command.
        bool deferred() const { return failed_reply.startsWith(QLatin1Char('4')); }
        // Connection set-up problems: refused, unknown host, TLS failure.
        bool connection_failed() const;
    };

    explicit SmtpTransfer(const SMTPConfig& config) : config_(config) {}

    // The data must be a complete message with CRLF line ends; it goes out
    // byte for byte (libcurl adds only the dot-stuffing of the protocol).
    Outcome send(const QString& from, const QString& to, const std::string& data) const;
    // The same over a connection of the pool, left open for the next message
    // when this one went through.
    Outcome send(const QString& from, const QString& to, const std::string& data, SmtpConnectionPool& pool) const;
    // Connects and logs in without sending anything.
    Outcome login_only() const;

  private:
    Outcome run(const QString* from, const QString* to, const std::string* data, SmtpConnectionPool* pool) const;

    SMTPConfig config_;
};

} // namespace brevlon
