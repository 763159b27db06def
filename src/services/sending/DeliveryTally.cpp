/*
 * Counts each delivery log of a campaign under exactly one status, and lists subscribers whose
 * message is owed or in doubt.
 */
#include "services/sending/DeliveryTally.h"

#include "models/DeliveryLog.h"
#include "repositories/DeliveryLogRepository.h"
#include "services/sending/OutcomeUnknown.h"

namespace brevlon {

DeliveryTally DeliveryTally::of_campaign(Session& session, qint64 campaign_id) {
    DeliveryTally tally;
    for (const DeliveryLog& log : DeliveryLogRepository(session).get_by_campaign(campaign_id)) {
        const QString& status = log.status();
        if (status == QLatin1String("queued")) {
            ++tally.queued;
            tally.owed_ids << log.subscriber_id();
        } else if (status == QLatin1String("failed") && is_outcome_unknown(log.error_message())) {
            // Tested before the plain failed case, which would otherwise put a subscriber who may
            // have the message into owed_ids.
            ++tally.unknown;
            tally.unknown_ids << log.subscriber_id();
        } else if (status == QLatin1String("failed")) {
            ++tally.failed;
            tally.owed_ids << log.subscriber_id();
        } else if (status == QLatin1String("bounced")) {
            // A bounce joins no id list, so failed can exceed the failures in owed_ids.
            ++tally.failed;
        } else {
            ++tally.sent;
        }
    }
    return tally;
}

} // namespace brevlon
