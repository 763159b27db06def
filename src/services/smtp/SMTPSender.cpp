/*
 * Sends mail over SMTP in two steps. prepare() checks the addresses and the login rule and
 * composes the bytes without opening a connection, and deliver() transfers them with libcurl
 * through a pool of connections kept by the sender. A refusal found while preparing travels inside
 * the prepared message and is returned by deliver(), so callers read one kind of result.
 * failure_of() sorts a failed transfer into a status, and connection_problem() words the cases
 * where no connection came about.
 */
#include "services/smtp/SMTPSender.h"

#include "services/TokenSyntax.h"
#include "services/sending/PlainTextFromHtml.h"
#include "services/sending/SendTimeTokens.h"
#include "services/smtp/MailLibraries.h"
#include "services/smtp/MimeComposer.h"
#include "services/smtp/PreparedSmtpMessage.h"
#include "services/smtp/SmtpTransfer.h"
#include "utils/EmailAddressRule.h"
#include "utils/Logger.h"

#include <QDateTime>
#include <QHostAddress>
#include <QUuid>

#include <curl/curl.h>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.smtp.smtp_sender"));

const QString LOGIN_HINT = QStringLiteral("Check the SMTP username and password in Settings.");
constexpr const char* TLS_FOR_LOGIN_HINT = "The server accepts the login only over an encrypted connection, and the "
                                           "password is never sent unencrypted. Turn on TLS in Settings.";
constexpr const char* NO_CLEAR_TEXT_LOGIN = "The password is never sent unencrypted. Turn on TLS in Settings.";

// A relay on this machine: the login never crosses a network.
bool is_loopback(const QString& host) {
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           (!address.isNull() && address.isLoopback());
}

// Why a connection could not be made, and what to look at, instead of the
// library's own words.
QString connection_problem(const SmtpTransfer::Outcome& outcome, const QString& host, int port) {
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    // Lower-cased once so that the searches below match whatever capitals the library's message
    // uses.
    const QString detail = outcome.curl_error.toLower();
    switch (outcome.curl_code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Could not find the server %1 — check the SMTP host in Settings").arg(host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to %1 — check the SMTP host and port in Settings").arg(where);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: {
        // Stands when no known wording is found. The code alone does not tell the reasons apart,
        // so the text is searched: "no alternative certificate subject name matches target host
        // name" contains both "name" and "match" and is reported as issued for another name.
        QString reason = QStringLiteral("not signed by an authority this computer knows");
        if (detail.contains(QLatin1String("self-signed")) || detail.contains(QLatin1String("self signed")))
            reason = QStringLiteral("self-signed");
        else if (detail.contains(QLatin1String("name")) && detail.contains(QLatin1String("match")))
            reason = QStringLiteral("issued for another name than %1").arg(host);
        else if (detail.contains(QLatin1String("expired")))
            reason = QStringLiteral("expired");
        return QStringLiteral("The server's certificate is not trusted (%1) — check the SMTP host in Settings, or ask "
                              "your mail provider for the server name to use")
            .arg(reason);
    }
    default:
        // TLS trouble can come with other codes too, so the message text is searched as well
        // before the general wording is used.
        if (outcome.curl_code == CURLE_SSL_CONNECT_ERROR || detail.contains(QLatin1String("ssl")) ||
            detail.contains(QLatin1String("tls")))
            return QStringLiteral("No secure connection could be made with %1 — check the SMTP port and the TLS "
                                  "setting in Settings")
                .arg(where);
        return QStringLiteral("Could not reach %1 (%2) — check the SMTP settings in Settings")
            .arg(where, outcome.curl_error);
    }
}

} // namespace

// Gives a refusal only when all three hold: TLS is off, a username is set and the host is not this
// machine. Without a username there is no login to protect, so an open relay connection is
// allowed.
std::optional<SendResult> SMTPSender::refuse_clear_text_login() const {
    if (config_.use_tls || config_.username.isEmpty() || is_loopback(config_.host))
        return std::nullopt;
    logger.warning(QStringLiteral("Not logging in to %1 without TLS").arg(config_.host));
    return SendResult::failure_result(SendStatus::INSECURE, QString::fromLatin1(NO_CLEAR_TEXT_LOGIN));
}

// The pool belongs to the sender, so successive deliveries share it. Library set-up is repeated
// here because libcurl needs its global state before its first use; a call after the first does
// nothing.
SMTPSender::SMTPSender(SMTPConfig config)
    : config_(std::move(config)), connections_(std::make_shared<SmtpConnectionPool>()) {
    MailLibraries::initialize();
}

bool SMTPSender::validate_email(const QString& address) const {
    return EmailAddressRule::matches(address);
}

QString SMTPSender::replace_tokens(const QString& text, const QMap<QString, QString>& values) {
    return TokenSyntax::replace(text, values);
}

// Fills the tokens separately for the subject, the HTML and the plain text, then stamps the
// current UTC time and hands everything to MimeComposer. The time is therefore that of composing,
// which may be earlier than the delivery.
std::string SMTPSender::compose(const EmailMessage& message, const QString& message_id) {
    MimeContent content;
    // Each part gets the values its context can carry: escaped in the HTML,
    // plain text elsewhere, one line in the subject.
    const QMap<QString, QString>& values = message.personalizations();
    content.subject = replace_tokens(message.subject(), SendTimeTokens::for_text(values, true));
    content.html = replace_tokens(message.html_content(), SendTimeTokens::for_html(values));
    const QMap<QString, QString> text_values = SendTimeTokens::for_text(values, false);
    // Mail with HTML alone reads as spam to many filters and as nothing to
    // text-only readers.
    content.plain = replace_tokens(message.plain_content(), text_values);
    // Also reached when a plain text was given but came out empty after replacement. The HTML is
    // converted before its tokens are filled, so a value containing "<" is not read as markup.
    if (content.plain.isEmpty())
        content.plain = replace_tokens(PlainTextFromHtml::convert(message.html_content()), text_values);
    content.message_id = message_id;
    content.date = QDateTime::currentDateTimeUtc();
    return MimeComposer::compose(message, content);
}

QString SMTPSender::new_message_id() {
    // Keeps 16 of the UUID's 32 hex digits, which makes 21 characters with the prefix. This is the
    // left part alone; MimeComposer adds the sender's domain in the header.
    return QStringLiteral("smtp-") + QUuid::createUuid().toString(QUuid::Id128).left(16).toLower();
}

// Maps a failed transfer to a status, where the first matching test wins. The order carries
// meaning: more specific or more consequential causes must stay ahead of the general ones.
SendResult SMTPSender::failure_of(const SmtpTransfer::Outcome& outcome, const QString& to_email) const {
    // The server's own words are preferred; the library's text stands in when no reply was
    // recorded.
    const QString reply = outcome.failed_reply.isEmpty() ? outcome.curl_error : outcome.failed_reply;
    // Must come first: once the message was handed over it may have arrived, so even a timeout at
    // this point is reported as OUTCOME_UNKNOWN and not as a plain failure.
    if (outcome.handed_over)
        return SendResult::failure_result(
            SendStatus::OUTCOME_UNKNOWN,
            QStringLiteral("Outcome unknown: the server took the message but did not confirm it (%1)")
                .arg(outcome.curl_error));
    if (outcome.timed_out())
        return SendResult::failure_result(SendStatus::TIMEOUT, QStringLiteral("SMTP connection timeout"));
    // Tested before deferred(), so a refusal of the AUTH command reads as a login problem whether
    // or not it is temporary.
    if (outcome.login_denied() || outcome.failed_command == QLatin1String("AUTH"))
        return SendResult::failure_result(SendStatus::UNAUTHORIZED,
                                          QStringLiteral("SMTP authentication failed: %1. %2").arg(reply, LOGIN_HINT));
    if (outcome.login_needs_tls && !config_.use_tls)
        return SendResult::failure_result(SendStatus::INSECURE, QString::fromLatin1(TLS_FOR_LOGIN_HINT));
    // Tested before the MAIL and RCPT cases, which mean a lasting refusal: a recipient turned down
    // only for now becomes DEFERRED, not INVALID_REQUEST.
    if (outcome.deferred())
        return SendResult::failure_result(SendStatus::DEFERRED,
                                          QStringLiteral("Temporarily refused: %1: %2").arg(to_email, reply));
    if (outcome.failed_command == QLatin1String("MAIL"))
        return SendResult::failure_result(SendStatus::INVALID_REQUEST, QStringLiteral("Sender refused: ") + reply);
    if (outcome.failed_command == QLatin1String("RCPT"))
        return SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                          QStringLiteral("Recipients refused: %1: %2").arg(to_email, reply));
    if (outcome.connection_failed())
        return SendResult::failure_result(SendStatus::FAILED, connection_problem(outcome, config_.host, config_.port));
    return SendResult::failure_result(SendStatus::FAILED, QStringLiteral("SMTP error: ") + reply);
}

SendResult SMTPSender::send(const EmailMessage& message) {
    // The temporary that owns the prepared message lives until the end of the full expression, so
    // the reference stays valid for the whole delivery.
    return deliver(*prepare(message, {}));
}

// Does the work that needs no connection. It reports trouble through refused instead of throwing
// when a check fails or composing raises a standard exception, and the caller gets an object
// either way.
std::unique_ptr<PreparedSend> SMTPSender::prepare(const EmailMessage& message, const HeaderList& additional_headers) {
    auto prepared = std::make_unique<PreparedSmtpMessage>(
        additional_headers.isEmpty() ? message : message.with_headers(additional_headers));
    // Everything below works on the message held by the prepared object, which already includes
    // the additional headers.
    const EmailMessage& ready = prepared->message();
    // The login rule is looked at only when the addresses pass, so an invalid address is the
    // reason reported when both apply.
    if (std::optional<SendResult> refused = refuse_invalid_addresses(ready, logger))
        prepared->refused = refused;
    else if (std::optional<SendResult> refused = refuse_clear_text_login())
        prepared->refused = refused;
    // A refused message gets neither an id nor any bytes; deliver() returns the refusal before it
    // would read them.
    if (prepared->refused)
        return prepared;
    try {
        // The id the delivery log keeps is the one in the message, so a
        // bounce quoting it finds its delivery.
        prepared->message_id = new_message_id();
        prepared->data = compose(ready, prepared->message_id);
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Unexpected error composing for %1: %2").arg(ready.to_email(), QString::fromUtf8(e.what())));
        // A composing error becomes a refusal, which keeps deliver() from sending the empty data
        // left behind.
        prepared->refused = SendResult::failure_result(SendStatus::FAILED, QStringLiteral("Unexpected error: ") +
                                                                               QString::fromUtf8(e.what()));
    }
    return prepared;
}

SendResult SMTPSender::deliver(const PreparedSend& prepared) {
    // The cast tells whether the object came from this kind of sender. If not, send() prepares the
    // message anew as a PreparedSmtpMessage, so the second call of deliver() passes this test and
    // the detour happens once.
    const auto* ready = dynamic_cast<const PreparedSmtpMessage*>(&prepared);
    if (!ready) // prepared elsewhere: start from the message
        return send(prepared.message());
    if (ready->refused)
        return *ready->refused;
    const EmailMessage& message = ready->message();
    try {
        const SmtpTransfer::Outcome outcome =
            SmtpTransfer(config_).send(message.from_email(), message.to_email(), ready->data, *connections_);
        if (outcome.ok()) {
            logger.info(
                QStringLiteral("Email sent via SMTP to %1, message_id: %2").arg(message.to_email(), ready->message_id));
            // The 250 is SMTP's code for a completed action, entered here as a constant and not
            // read from the server's reply.
            return SendResult::success_result(ready->message_id, 250);
        }
        const SendResult result = failure_of(outcome, message.to_email());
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

// Tries the connection and login without a message and gives a verdict with a text for the user.
// The tests run from timeout through login to other server replies, and the connection wording
// comes last.
std::pair<bool, QString> SMTPSender::test_connection() const {
    const SmtpTransfer::Outcome outcome = SmtpTransfer(config_).login_only();
    if (outcome.ok())
        return {true, QStringLiteral("Successfully connected to %1:%2").arg(config_.host).arg(config_.port)};
    if (outcome.timed_out())
        return {false, QStringLiteral("Connection timed out")};
    const QString reply = outcome.failed_reply.isEmpty() ? outcome.curl_error : outcome.failed_reply;
    if (outcome.login_denied() || outcome.failed_command == QLatin1String("AUTH"))
        return {false, QStringLiteral("Authentication failed: ") + reply};
    // A recorded reply proves the server was reached, so its words are shown; connection_problem()
    // is left for failures without one.
    if (!outcome.failed_reply.isEmpty())
        return {false, QStringLiteral("SMTP error: ") + outcome.failed_reply};
    return {false, connection_problem(outcome, config_.host, config_.port)};
}

} // namespace brevlon
