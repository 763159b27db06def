/*
 * Picks a link in a fixed order of preference: a personal web link, then the provider's tag, then
 * a mailto link, and failing these an empty link of kind NONE. The first two need the "url"
 * method; mailto serves the other methods and also catches "url" recipients for whom neither
 * worked. The tracking answer is the only state that one call leaves for the next.
 */
#include "services/UnsubscribeLinkChooser.h"

#include "services/UnsubscribeHeaderService.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

namespace {

// The choice is part of the batch queue's run, so it logs under the queue's name.
const Logger logger = Logger::module(QStringLiteral("services.sendgrid.batch_queue"));

} // namespace

UnsubscribeLinkChooser::UnsubscribeLinkChooser(TrackingQuery tracking_query,
                                               const UnsubscribeHeaderService* header_service, bool include_headers)
    : tracking_query_(std::move(tracking_query)), header_service_(header_service), include_headers_(include_headers) {}

bool UnsubscribeLinkChooser::tracking_enabled() {
    // The optional separates "not asked yet" from a stored false, so a negative answer is not
    // asked for again.
    if (!tracking_enabled_) {
        bool enabled = false;
        try {
            // The function is tested before the call, since calling an empty std::function throws.
            // An exception leaves enabled at false, and that result is kept too, so a failing
            // query is not repeated for every recipient.
            enabled = tracking_query_ && tracking_query_();
        } catch (const std::exception& e) {
            logger.warning(
                QStringLiteral("Could not ask for Subscription Tracking: %1").arg(QString::fromUtf8(e.what())));
        }
        tracking_enabled_ = enabled;
        logger.info(QStringLiteral("SendGrid Subscription Tracking: %1")
                        .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    }
    return *tracking_enabled_;
}

UnsubscribeLink UnsubscribeLinkChooser::choose(const UnsubscribeSettings& settings, const QString& campaign_from_email,
                                               const QString& subscriber_email, const QString& subscriber_name,
                                               const TokenFactory& create_token) {
    // Cleaning comes before the empty test, so a mailbox of blanks alone also falls back to the
    // campaign's sender address.
    QString mailbox = UnsubscribeLink::clean_address(settings.mailbox);
    if (mailbox.isEmpty())
        mailbox = UnsubscribeLink::clean_address(campaign_from_email);
    const bool url_method = settings.method == QLatin1String("url");
    // The query comes last, so it runs only for the "url" method with SendGrid. An unset provider
    // compares unequal and counts as no tracking.
    const bool tracking = url_method && settings.provider == ProviderKind::SENDGRID && tracking_enabled();

    UnsubscribeLink link;
    // create_token stores a token, so it is called only once every other condition for a web link
    // holds.
    if (url_method && include_headers_ && header_service_ && create_token) {
        const QString token = create_token();
        if (!token.isEmpty()) {
            link.kind = UnsubscribeLink::Kind::WEB_LINK;
            link.url = header_service_->unsubscribe_url(token);
            link.headers = header_service_->generate_headers_dict(token);
            return link;
        }
        logger.warning(QStringLiteral("No unsubscribe token for %1; choosing another link").arg(subscriber_email));
    }
    if (tracking) {
        link.kind = UnsubscribeLink::Kind::PROVIDER;
        link.url = QString::fromLatin1(UnsubscribeLink::PROVIDER_TAG);
    } else if (!mailbox.isEmpty()) {
        // With an empty mailbox neither branch runs, and the link goes back without a URL, which
        // has_link reports as false.
        link.kind = UnsubscribeLink::Kind::MAILTO;
        link.url = UnsubscribeLink::mailto_url(mailbox, subscriber_email, subscriber_name);
        // Mail programs offer their own unsubscribe button from this header;
        // without an https link there is no one-click (List-Unsubscribe-Post).
        if (include_headers_)
            link.headers.insert(QStringLiteral("List-Unsubscribe"), QLatin1Char('<') + link.url + QLatin1Char('>'));
    }
    return link;
}

} // namespace brevlon
