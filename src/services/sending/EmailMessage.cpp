/*
 * Validates and holds one outgoing message, and merges headers by name without regard to case.
 * with_headers works on a copy through set_header, so the original stays unchanged.
 */
#include "services/sending/EmailMessage.h"

#include <stdexcept>

namespace brevlon {

namespace {

void require(bool ok, const QString& message) {
    if (!ok)
        throw std::invalid_argument(message.toStdString());
}

} // namespace

EmailMessage::EmailMessage(const QString& to_email, const QString& subject, const QString& html_content,
                           const QString& from_email, const QString& from_name)
    : to_email_(to_email), subject_(subject), html_content_(html_content), from_email_(from_email),
      from_name_(from_name) {
    // Only presence and an @ are tested here, so "a@" passes; senders apply their own
    // validate_email later.
    require(!to_email.isEmpty() && to_email.contains(QLatin1Char('@')),
            QStringLiteral("Invalid recipient email: ") + to_email);
    require(!from_email.isEmpty() && from_email.contains(QLatin1Char('@')),
            QStringLiteral("Invalid sender email: ") + from_email);
    require(!subject.isEmpty(), QStringLiteral("Subject is required"));
    require(!html_content.isEmpty(), QStringLiteral("HTML content is required"));
}

void EmailMessage::set_header(const QString& name, const QString& value) {
    for (auto& header : headers_) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The header keeps its place and the spelling of its first name: setting "x-tag" over
            // "X-Tag" changes only the value.
            header.second = value;
            return;
        }
    }
    headers_.append({name, value});
}

EmailMessage EmailMessage::with_headers(const HeaderList& additional) const {
    EmailMessage copy = *this;
    // Entries are applied in order, so the last of two equal names wins.
    for (const auto& [name, value] : additional)
        copy.set_header(name, value);
    return copy;
}

} // namespace brevlon
