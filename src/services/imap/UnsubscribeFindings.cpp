/*
 * Merges the addresses named by each mail into the scan result, keeping one finding per address.
 * The constructor indexes the findings already present, so mails can be added to a result that is
 * partly filled. Each mail then contributes its sender and the addresses in its text; own
 * addresses are set aside, and a repeated address either replaces its earlier finding or is
 * dropped.
 */
#include "services/imap/UnsubscribeFindings.h"

#include "services/imap/UnsubscribeAddresses.h"

namespace brevlon {

namespace {

// A missing date loses to a present one, and equal dates are not later, so on a tie the earlier
// finding stays.
bool later(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    return a && (!b || *a > *b);
}

} // namespace

UnsubscribeFindings::UnsubscribeFindings(UnsubscribeScanResult& result, const UnsubscribeScanRequest& request)
    : result_(result), request_(request) {
    // Lower-cased because the comparison in add is exact and the addresses extracted from a text
    // arrive in lower case.
    for (const QString& address : request.own_addresses)
        own_ << address.trimmed().toLower();
    for (qsizetype i = 0; i < result.findings.size(); ++i)
        found_.insert(result.findings[i].address, i);
}

void UnsubscribeFindings::add(const UnsubscribeMessage& message) {
    QStringList named;
    if (!message.from_address.isEmpty())
        named << message.from_address;
    for (const QString& address : UnsubscribeAddresses::extract(message.text))
        if (!named.contains(address))
            named << address;

    // The count includes the sender and own addresses. With a maximum of 3, a mail naming 4 is
    // crowded, and then even the sender's own address needs confirmation.
    const bool crowded = named.size() > request_.max_addresses_per_message;
    for (const QString& address : named) {
        if (own_.contains(address)) {
            if (!result_.own_addresses_ignored.contains(address))
                result_.own_addresses_ignored << address;
            continue;
        }
        UnsubscribeFinding finding;
        finding.address = address;
        finding.sender = message.from_address;
        finding.date = message.date;
        finding.message_id = message.message_id;
        if (crowded) {
            finding.needs_confirmation = true;
            finding.note = QStringLiteral("The message names %1 addresses").arg(named.size());
        } else if (address != message.from_address) {
            finding.needs_confirmation = true;
            finding.note = message.from_address.isEmpty()
                               ? QStringLiteral("Named in a message without a sender address")
                               : QStringLiteral("Named in a message from %1").arg(message.from_address);
        }
        const auto at = found_.constFind(address);
        if (at == found_.constEnd()) {
            // The size before appending is the index the new finding gets. Findings are only
            // appended or overwritten in place here, so stored indexes stay valid.
            found_.insert(address, result_.findings.size());
            result_.findings << finding;
            continue;
        }
        // A request by the person themself outweighs a mention by others;
        // among equals the latest request stands.
        UnsubscribeFinding& earlier = result_.findings[*at];
        // An unconfirmed mention never replaces a sender's own request, even when it is newer;
        // dates decide only between two findings of the same kind.
        const bool stronger = earlier.needs_confirmation && !finding.needs_confirmation;
        const bool same_kind = earlier.needs_confirmation == finding.needs_confirmation;
        if (stronger || (same_kind && later(finding.date, earlier.date)))
            earlier = finding;
    }
}

} // namespace brevlon
