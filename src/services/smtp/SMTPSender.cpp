#include "services/smtp/SMTPSender.h"

#include "services/EmailAddressRule.h"
#include "services/TokenSyntax.h"
#include "services/smtp/MailLibraries.h"
#include "services/smtp/MimeComposer.h"
#include "services/smtp/SmtpTransfer.h"
#include "utils/Logger.h"

#include <QUuid>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("services.smtp.smtp_sender"));
}

SMTPSender::SMTPSender(SMTPConfig config) : config_(std::move(config)) {
    MailLibraries::initialize();
}

bool SMTPSender::validate_email(const QString& address) const {
    return EmailAddressRule::matches(address);
}

QString SMTPSender::replace_tokens(const QString& text, const QMap<QString, QString>& values) {
    return TokenSyntax::replace(text, values);
}

std::string SMTPSender::compose(const EmailMessage& message) {
    MimeContent content;
    content.subject = replace_tokens(message.subject(), message.personalizations());
    content.html = replace_tokens(message.html_content(), message.personalizations());
    content.plain = replace_tokens(message.plain_content(), message.personalizations());
    return MimeComposer::compose(message, content);
}

QString SMTPSender::new_message_id() {
    return QStringLiteral("smtp-") + QUuid::createUuid().toString(QUuid::Id128).left(16).toLower();
}

SendResult SMTPSender::send(const EmailMessage& message) {
    if (std::optional<SendResult> refused = refuse_invalid_addresses(message, logger))
        return *refused;
    try {
        const std::string data = compose(message);
        const SmtpTransfer::Outcome outcome =
            SmtpTransfer(config_).send(message.from_email(), message.to_email(), data);
        if (outcome.ok()) {
            const QString message_id = new_message_id();
            logger.info(
                QStringLiteral("Email sent via SMTP to %1, message_id: %2").arg(message.to_email(), message_id));
            return SendResult::success_result(message_id, 250);
        }
        const QString reply = outcome.failed_reply.isEmpty() ? outcome.curl_error : outcome.failed_reply;
        SendResult result;
        if (outcome.timed_out()) {
            result = SendResult::failure_result(SendStatus::TIMEOUT, QStringLiteral("SMTP connection timeout"));
        } else if (outcome.login_denied() || outcome.failed_command == QLatin1String("AUTH")) {
            result = SendResult::failure_result(SendStatus::UNAUTHORIZED,
                                                QStringLiteral("SMTP authentication failed: ") + reply);
        } else if (outcome.failed_command == QLatin1String("MAIL")) {
            result =
                SendResult::failure_result(SendStatus::INVALID_REQUEST, QStringLiteral("Sender refused: ") + reply);
        } else if (outcome.failed_command == QLatin1String("RCPT")) {
            result =
                SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                           QStringLiteral("Recipients refused: %1: %2").arg(message.to_email(), reply));
        } else if (outcome.connection_failed()) {
            result = SendResult::failure_result(SendStatus::FAILED,
                                                QStringLiteral("Unexpected error: ") + outcome.curl_error);
        } else {
            result = SendResult::failure_result(SendStatus::FAILED, QStringLiteral("SMTP error: ") + reply);
        }
        logger.warning(QStringLiteral("SMTP send to %1 failed: %2").arg(message.to_email(), result.error_message));
        return result;
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Unexpected error sending to %1: %2").arg(message.to_email(), QString::fromUtf8(e.what())));
        return SendResult::failure_result(SendStatus::FAILED,
                                          QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what()));
    }
}

SendResult SMTPSender::send_test_email(const QString& to_email, const QString& from_email, const QString& from_name) {
    return send_test_message(to_email, from_email, from_name, QStringLiteral("SMTP"));
}

std::pair<bool, QString> SMTPSender::test_connection() const {
    const SmtpTransfer::Outcome outcome = SmtpTransfer(config_).login_only();
    if (outcome.ok())
        return {true, QStringLiteral("Successfully connected to %1:%2").arg(config_.host).arg(config_.port)};
    if (outcome.timed_out())
        return {false, QStringLiteral("Connection timed out")};
    const QString reply = outcome.failed_reply.isEmpty() ? outcome.curl_error : outcome.failed_reply;
    if (outcome.login_denied() || outcome.failed_command == QLatin1String("AUTH"))
        return {false, QStringLiteral("Authentication failed: ") + reply};
    if (!outcome.failed_reply.isEmpty())
        return {false, QStringLiteral("SMTP error: ") + outcome.failed_reply};
    return {false, outcome.curl_error};
}

} // namespace brevlon
