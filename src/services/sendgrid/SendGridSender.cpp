/*
 * Translates an email message into the provider's mail-send JSON, posts it through the client and
 * maps the answer to a send result. Tokens are filled in two places: the provider fills the
 * subject and the text part from the substitutions, while the HTML part is filled here with
 * escaped values. Text bound for a header line is reduced to a single line first. Failures derived
 * from std::exception while building or posting come back as results rather than leaving send(),
 * and a request that may already have been accepted gets a status of its own.
 */
#include "services/sendgrid/SendGridSender.h"

#include "services/HeaderText.h"
#include "services/TokenSyntax.h"
#include "services/sendgrid/HttpRequestError.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sending/PlainTextFromHtml.h"
#include "services/sending/SendTimeTokens.h"
#include "utils/EmailAddressRule.h"
#include "utils/Logger.h"

#include <QJsonDocument>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.sendgrid.email_sender"));

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The answer's body as an object: the JSON object itself, else {"raw": text}.
QJsonObject parsed_body(const HttpResponse& response) {
    QJsonParseError error;
    // A body that parses but is not an object, such as a JSON array, also ends up under "raw", so
    // callers can rely on getting an object.
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    QJsonObject raw;
    raw.insert(QStringLiteral("raw"), response.text());
    return raw;
}

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

SendGridSender::SendGridSender(std::shared_ptr<SendGridClient> client) : client_(std::move(client)) {}

bool SendGridSender::validate_email(const QString& address) const {
    return EmailAddressRule::matches(address);
}

// Makes no request and changes no state. An unusable reply-to or header is logged and left out, so
// it does not stop the message.
nlohmann::ordered_json SendGridSender::build_payload(const EmailMessage& message) const {
    using json = nlohmann::ordered_json;
    // The provider builds the header lines from these values, so none of
    // them may carry a line break: the subject, the names, and every token
    // value the provider puts into the subject.
    const QStringList subject_tokens = TokenSyntax::extract(message.subject());

    json to = json::object();
    to["email"] = utf8(message.to_email());
    if (!message.to_name().isEmpty())
        to["name"] = utf8(HeaderText::single_line(message.to_name()));

    json personalization = json::object();
    // The explicit array() keeps the one recipient as a list element; the API expects a list here
    // even for a single address.
    personalization["to"] = json::array({to});
    const QMap<QString, QString> text_values = SendTimeTokens::for_text(message.personalizations(), false);
    if (!message.personalizations().isEmpty()) {
        json substitutions = json::object();
        for (auto it = message.personalizations().cbegin(); it != message.personalizations().cend(); ++it) {
            // The provider fills these into the subject and the text part
            // only: the HTML part is filled here, with escaped values.
            const QString value = subject_tokens.contains(it.key()) ? HeaderText::single_line(text_values[it.key()])
                                                                    : text_values[it.key()];
            // The key is wrapped to match the token as written in the text: first_name becomes
            // {{first_name}}. A value goes on a single line only if its token occurs in the
            // subject; other values keep their line breaks for the text part.
            substitutions[utf8(QStringLiteral("{{") + it.key() + QStringLiteral("}}"))] = utf8(value);
        }
        personalization["substitutions"] = substitutions;
    }
    // The subject leaves with its tokens still in place; the substitutions above fill them on the
    // provider's side.
    personalization["subject"] = utf8(HeaderText::single_line(message.subject()));

    json body = json::object();
    body["personalizations"] = json::array({personalization});
    // A braced list made up only of pairs that start with a string becomes a JSON object, not an
    // array of arrays.
    body["from"] = {{"email", utf8(message.from_email())},
                    {"name", utf8(HeaderText::single_line(message.from_name()))}};

    // The text part must come before the HTML part: alternatives are ordered from the plainest to
    // the richest.
    json content = json::array();
    // An HTML-only message gets a text alternative made from it.
    const QString plain = message.plain_content().isEmpty() ? PlainTextFromHtml::convert(message.html_content())
                                                            : message.plain_content();
    if (!plain.isEmpty())
        content.push_back({{"type", "text/plain"}, {"value", utf8(plain)}});
    // Filling the HTML here lets its values be escaped for markup, while the same values stay
    // unescaped in the substitutions. With no personalizations the HTML goes out untouched.
    const QString html =
        message.personalizations().isEmpty()
            ? message.html_content()
            : TokenSyntax::replace(message.html_content(), SendTimeTokens::for_html(message.personalizations()));
    content.push_back({{"type", "text/html"}, {"value", utf8(html)}});
    body["content"] = content;

    if (!message.reply_to().isEmpty()) {
        // A bad reply-to costs only the reply-to: the message is still sent, and the warning shows
        // the address on a single line so that it cannot break up the log.
        if (EmailAddressRule::matches(message.reply_to()))
            body["reply_to"] = {{"email", utf8(message.reply_to())}};
        else
            logger.warning(QStringLiteral("Ignoring invalid reply-to address: %1")
                               .arg(HeaderText::single_line(message.reply_to())));
    }

    json headers = json::object();
    for (const auto& [name, value] : message.headers()) {
        if (!HeaderText::is_valid_name(name) || HeaderText::is_reserved_name(name)) {
            logger.warning(QStringLiteral("Ignoring header with unusable name: %1").arg(HeaderText::single_line(name)));
            continue;
        }
        // Assignment by key means that a name given twice in the same spelling keeps its last
        // value.
        headers[utf8(name)] = utf8(HeaderText::single_line(value));
    }
    if (!headers.empty())
        body["headers"] = headers;

    // With no tracking choice in the message the whole block is left out and the account's own
    // settings apply. With clicks on and opens off, both click flags are true and open tracking is
    // sent as an explicit false. An empty unsubscribe tag leaves subscription tracking out.
    if (const std::optional<EmailMessage::Tracking>& tracking = message.tracking()) {
        json settings = json::object();
        settings["click_tracking"] = {{"enable", tracking->clicks}, {"enable_text", tracking->clicks}};
        settings["open_tracking"] = {{"enable", tracking->opens}};
        if (!tracking->unsubscribe_tag.isEmpty())
            settings["subscription_tracking"] = {{"enable", true},
                                                 {"substitution_tag", utf8(tracking->unsubscribe_tag)}};
        body["tracking_settings"] = settings;
    }
    return body;
}

SendResult SendGridSender::send(const EmailMessage& message) {
    // Refused addresses end the send here, before a payload is built or a request made.
    if (std::optional<SendResult> refused = refuse_invalid_addresses(message, logger))
        return *refused;
    try {
        const HttpResponse response = client_->send_mail(build_payload(message));
        const int code = response.status_code;
        // Only 202 counts as success: the provider has accepted the message for delivery, not
        // delivered it. Another 2xx code, such as 200, falls through to the "API error: 200"
        // failure below.
        if (code == 202) {
            QString message_id = response.header("X-Message-Id");
            if (message_id.isEmpty())
                message_id = QStringLiteral("unknown");
            logger.info(QStringLiteral("Email sent to %1, message_id: %2").arg(message.to_email(), message_id));
            return SendResult::success_result(message_id, 202);
        }
        // The provider explains a rejected payload in the body, so the body goes into both the
        // message text and the result.
        if (code == 400) {
            const QJsonObject body = parsed_body(response);
            return SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                              QStringLiteral("Validation error: ") + compact(body), code, body);
        }
        if (code == 401)
            return SendResult::failure_result(SendStatus::UNAUTHORIZED,
                                              QStringLiteral("Authentication failed - check API key"), code);
        if (code == 429)
            return SendResult::failure_result(SendStatus::RATE_LIMITED,
                                              QStringLiteral("Rate limit exceeded - try again later"), code);
        return SendResult::failure_result(SendStatus::FAILED, QStringLiteral("API error: %1").arg(code), code,
                                          parsed_body(response));
    } catch (const HttpRequestError& e) {
        // This must be tested before is_timeout(). A time-out after the full upload may hide an
        // accepted message, and reporting it as a plain TIMEOUT would invite a retry that sends
        // the mail twice.
        if (e.handed_over()) {
            logger.warning(QStringLiteral("No answer to the send to %1 after the request went out: %2")
                               .arg(message.to_email(), e.message()));
            return SendResult::failure_result(
                SendStatus::OUTCOME_UNKNOWN,
                QStringLiteral("Outcome unknown: the provider took the request but did not answer (%1)")
                    .arg(e.message()));
        }
        // Reached only when the request was not handed over.
        if (e.is_timeout()) {
            logger.warning(QStringLiteral("Request timeout sending to %1").arg(message.to_email()));
            return SendResult::failure_result(SendStatus::TIMEOUT,
                                              QStringLiteral("Request timeout - check network connection"));
        }
        logger.error(QStringLiteral("Network error sending to %1: %2").arg(message.to_email(), e.message()));
        return SendResult::failure_result(SendStatus::FAILED, QStringLiteral("Network error: ") + e.message());
    } catch (const std::exception& e) {
        // Exceptions from build_payload() end up here too, since it is called inside the try
        // block.
        logger.error(
            QStringLiteral("Unexpected error sending to %1: %2").arg(message.to_email(), QString::fromUtf8(e.what())));
        return SendResult::failure_result(SendStatus::FAILED,
                                          QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what()));
    }
}

SendResult SendGridSender::send_test_email(const QString& to_email, const QString& from_email,
                                           const QString& from_name) {
    return send_test_message(to_email, from_email, from_name, QStringLiteral("email"));
}

bool SendGridSender::is_subscription_tracking_enabled() {
    // The settings object that comes with the flag is dropped, and nothing is cached here.
    return client_->get_subscription_tracking_status().first;
}

} // namespace brevlon
