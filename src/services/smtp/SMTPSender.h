#pragma once

#include "services/sending/EmailSenderProtocol.h"
#include "services/smtp/SMTPConfig.h"
#include "services/smtp/SmtpConnectionPool.h"
#include "services/smtp/SmtpTransfer.h"

#include <QMap>

#include <memory>
#include <optional>
#include <utility>

namespace brevlon {

// Sends through an SMTP server, keeping its connection (and login) open
// from one message to the next.
// The server does not substitute tokens, so this sender does before it
// composes the MIME message.
class SMTPSender : public EmailSenderProtocol {
  public:
    explicit SMTPSender(SMTPConfig config);

    const SMTPConfig& config() const { return config_; }

    bool validate_email(const QString& address) const override;
    SendResult send(const EmailMessage& message) override;
    // Checks and composes here; deliver() only talks to the server, so a
    // queue can compose the next message while this one is on the wire.
    std::unique_ptr<PreparedSend> prepare(const EmailMessage& message, const HeaderList& additional_headers) override;
    SendResult deliver(const PreparedSend& prepared) override;
    bool transfers_in_background() const override { return true; }
    SendResult send_test_email(const QString& to_email, const QString& from_email, const QString& from_name) override;
    bool is_subscription_tracking_enabled() override { return false; }

    // Connects, logs in and closes; (success, message for the user).
    std::pair<bool, QString> test_connection() const;

    // Replaces every token whose name is in the map; the rest stay as written.
    static QString replace_tokens(const QString& text, const QMap<QString, QString>& values);
    // The bytes send() hands to the server for this message (the Date aside):
    // Message-ID "<message_id@sender's domain>" when an id is given.
    static std::string compose(const EmailMessage& message, const QString& message_id = QString());

    static QString new_message_id();

  private:
    // Credentials without TLS to a server elsewhere: refused before connecting.
    std::optional<SendResult> refuse_clear_text_login() const;
    SendResult failure_of(const SmtpTransfer::Outcome& outcome, const QString& to_email) const;

    SMTPConfig config_;
    // Connections kept open from one message to the next of a run.
    std::shared_ptr<SmtpConnectionPool> connections_;
};

} // namespace brevlon
