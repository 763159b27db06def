/*
 * Supplies the behaviour that senders share unless they override it. prepare wraps a message with
 * its extra headers already merged, and deliver passes that message to the sender's own send. The
 * address check and the test message are helpers for the concrete senders and rely on their
 * validate_email and send.
 */
#include "services/sending/EmailSenderProtocol.h"

#include "services/HeaderText.h"
#include "utils/Logger.h"

#include <stdexcept>

namespace brevlon {

std::unique_ptr<PreparedSend> EmailSenderProtocol::prepare(const EmailMessage& message,
                                                           const HeaderList& additional_headers) {
    // Without extra headers the overlay copy made by with_headers is skipped.
    return std::make_unique<PreparedSend>(additional_headers.isEmpty() ? message
                                                                       : message.with_headers(additional_headers));
}

SendResult EmailSenderProtocol::deliver(const PreparedSend& prepared) {
    // Uses nothing but the wrapped message, so a sender whose prepare stores composed data must
    // override deliver too, or that data is ignored.
    return send(prepared.message());
}

std::optional<SendResult> EmailSenderProtocol::refuse_invalid_addresses(const EmailMessage& message,
                                                                        const Logger& logger) const {
    // The recipient is checked first, so when both addresses are bad only the recipient is
    // reported. A caller should return the refusal in place of sending.
    if (!validate_email(message.to_email())) {
        logger.warning(QStringLiteral("Invalid recipient email: %1").arg(HeaderText::single_line(message.to_email())));
        return SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                          QStringLiteral("Invalid recipient email address: ") + message.to_email());
    }
    if (!validate_email(message.from_email())) {
        logger.warning(QStringLiteral("Invalid sender email: %1").arg(HeaderText::single_line(message.from_email())));
        return SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                          QStringLiteral("Invalid sender email address: ") + message.from_email());
    }
    return std::nullopt;
}

SendResult EmailSenderProtocol::send_test_message(const QString& to_email, const QString& from_email,
                                                  const QString& from_name, const QString& configuration) {
    try {
        // The constructor throws when an address is empty or lacks an @, which is why it sits
        // inside the try block.
        EmailMessage message(to_email, QStringLiteral("Test Email from Non-Profit Brevlon"),
                             QStringLiteral("<h1>Test Email</h1>"
                                            "<p>This is a test email from Non-Profit Brevlon.</p>"
                                            "<p>If you received this message, your %1 configuration is working "
                                            "correctly.</p>")
                                 .arg(configuration),
                             from_email, from_name);
        message.set_plain_content(QStringLiteral("This is a test email from Non-Profit Brevlon. If you received this "
                                                 "message, your %1 configuration is working correctly.")
                                      .arg(configuration));
        return send(message);
    } catch (const std::invalid_argument& e) {
        // EmailMessage encodes its error text with toStdString, which gives UTF-8, so fromUtf8
        // restores it unchanged.
        return SendResult::failure_result(SendStatus::INVALID_REQUEST, QString::fromUtf8(e.what()));
    }
}

} // namespace brevlon
