#pragma once

#include "services/sending/EmailMessage.h"
#include "services/sending/PreparedSend.h"
#include "services/sending/SendResult.h"

#include <memory>
#include <optional>

namespace brevlon {

class Logger;

// What the batch queue needs from a sender. Implementations never throw for a
// failed send and may be called from several threads at once.
class EmailSenderProtocol {
  public:
    virtual ~EmailSenderProtocol() = default;

    virtual SendResult send(const EmailMessage& message) = 0;
    // Sends a copy whose headers are overlaid by the additional ones.
    virtual SendResult send_with_headers(const EmailMessage& message, const HeaderList& additional_headers) {
        return send(message.with_headers(additional_headers));
    }
    // A queue's two steps for one message: everything before the transfer
    // (checks, composition), then the transfer itself. By default, prepare
    // overlays the headers and deliver sends the message.
    virtual std::unique_ptr<PreparedSend> prepare(const EmailMessage& message, const HeaderList& additional_headers);
    virtual SendResult deliver(const PreparedSend& prepared);
    // True when deliver() mostly waits on a server, so that a queue gains by
    // running it beside the preparation of the next message.
    virtual bool transfers_in_background() const { return false; }
    virtual bool validate_email(const QString& address) const = 0;
    virtual SendResult send_test_email(const QString& to_email, const QString& from_email,
                                       const QString& from_name) = 0;
    virtual bool is_subscription_tracking_enabled() = 0;

  protected:
    // The refusal, already logged through `logger`, when the recipient or the
    // sender address fails validate_email; nothing when both pass.
    std::optional<SendResult> refuse_invalid_addresses(const EmailMessage& message, const Logger& logger) const;
    // The test message both senders send; `configuration` names what it
    // proves ("email", "SMTP").
    SendResult send_test_message(const QString& to_email, const QString& from_email, const QString& from_name,
                                 const QString& configuration);
};

} // namespace brevlon
