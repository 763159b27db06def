/*
 * Builds the header values that let a mail client offer unsubscribing. The constructor cleans the
 * base address and the mailbox once; each generate_headers call then cleans the token and combines
 * the three. The overloads for a token record and the dictionary form all end in the same
 * text-based method, so their results cannot differ.
 */
#include "services/UnsubscribeHeaderService.h"

#include "models/UnsubscribeToken.h"
#include "services/UnsubscribeLink.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.unsubscribe_headers"));

QString without_trailing_slashes(QString url) {
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

// Cleaning comes before the slashes are cut, so that a slash followed by a line break is also
// found at the end.
UnsubscribeHeaderService::UnsubscribeHeaderService(const QString& base_url, const QString& unsubscribe_email)
    : base_url_(without_trailing_slashes(UnsubscribeLink::clean_address(base_url))),
      unsubscribe_email_(UnsubscribeLink::clean_address(unsubscribe_email)) {}

QString UnsubscribeHeaderService::unsubscribe_url(const QString& token) const {
    // The constructor has removed trailing slashes, so exactly one separates the base from the
    // path.
    return base_url_ + QStringLiteral("/unsubscribe/") + UnsubscribeLink::clean_address(token);
}

UnsubscribeHeaders UnsubscribeHeaderService::generate_headers(const QString& token) const {
    const QString clean_token = UnsubscribeLink::clean_address(token);
    QStringList options;
    // The two-argument arg fills both places in one pass, so a "%2" inside the mailbox is not
    // taken for a placeholder.
    if (!unsubscribe_email_.isEmpty())
        options << QStringLiteral("<mailto:%1?subject=Unsubscribe&body=Token:%2>").arg(unsubscribe_email_, clean_token);
    // The web address is added with or without a mailbox; the one-click header set below depends
    // on it.
    options << QLatin1Char('<') + unsubscribe_url(clean_token) + QLatin1Char('>');

    UnsubscribeHeaders headers;
    headers.list_unsubscribe = options.join(QStringLiteral(", "));
    headers.list_unsubscribe_post = QString::fromLatin1(ONE_CLICK);
    // The full token is a credential: the log only ever shows its start.
    logger.debug(QStringLiteral("Generated unsubscribe headers for token %1... (%2/unsubscribe/%1...)")
                     .arg(clean_token.left(8), base_url_));
    return headers;
}

UnsubscribeHeaders UnsubscribeHeaderService::generate_headers(const UnsubscribeToken& token) const {
    return generate_headers(token.token());
}

QMap<QString, QString> UnsubscribeHeaderService::generate_headers_dict(const UnsubscribeToken& token) const {
    return generate_headers(token.token()).to_dict();
}

UnsubscribeHeaderService create_unsubscribe_header_service(const QString& base_url, const QString& unsubscribe_email) {
    return UnsubscribeHeaderService(base_url, unsubscribe_email);
}

} // namespace brevlon
