/*
 * Turns mail-library exceptions into one line of readable text and tells answers the server gave
 * from other failures. Both functions depend on the same four exception types, the ones whose
 * server response is read here.
 */
#include "services/imap/ImapErrorText.h"

#include <QRegularExpression>

#include <vmime/exception.hpp>

namespace brevlon::ImapErrorText {

namespace {

// "a003 NO [AUTHENTICATIONFAILED] Authentication failed." -> the part after
// the tag and the status word.
QString without_tag(const QString& response) {
    // Anchored at the start and requires a status word after the first token, so "* BYE closing"
    // becomes "closing" while text of another shape is left alone.
    static const QRegularExpression tagged(QStringLiteral("^\\S+\\s+(?:OK|NO|BAD|BYE|PREAUTH)\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = response.trimmed();
    text.remove(tagged);
    return text;
}

} // namespace

// Prefers the server's own words and falls back to what() when there are none.
QString reason(const vmime::exception& e) {
    QString text;
    if (const auto* command = dynamic_cast<const vmime::exceptions::command_error*>(&e))
        text = QString::fromStdString(command->response());
    else if (const auto* login = dynamic_cast<const vmime::exceptions::authentication_error*>(&e))
        text = QString::fromStdString(login->response());
    else if (const auto* answer = dynamic_cast<const vmime::exceptions::invalid_response*>(&e))
        text = QString::fromStdString(answer->response());
    else if (const auto* greeting = dynamic_cast<const vmime::exceptions::connection_greeting_error*>(&e))
        text = QString::fromStdString(greeting->response());
    text = without_tag(text);
    if (text.isEmpty())
        text = QString::fromUtf8(e.what());
    // Adds the nested exception's text, one level deep, unless it is already contained: "Connect
    // failed" with an inner "Bad certificate" gives "Connect failed: Bad certificate".
    if (const vmime::exception* inner = e.other()) {
        const QString detail = QString::fromUtf8(inner->what());
        if (!detail.isEmpty() && !text.contains(detail))
            text += QStringLiteral(": ") + detail;
    }
    // Checked after the detail is added, so the socket error code is found in either part; the
    // plain sentence then replaces the whole text.
    if (text.contains(QLatin1String("ENOTCONN")))
        return QStringLiteral("the server closed the connection");
    return text.simplified();
}

bool is_protocol_error(const vmime::exception& e) {
    // Add a type here only if it means that the server answered, because the connection tester
    // reports a true result as a failed login.
    return dynamic_cast<const vmime::exceptions::authentication_error*>(&e) ||
           dynamic_cast<const vmime::exceptions::command_error*>(&e) ||
           dynamic_cast<const vmime::exceptions::invalid_response*>(&e) ||
           dynamic_cast<const vmime::exceptions::connection_greeting_error*>(&e);
}

} // namespace brevlon::ImapErrorText
