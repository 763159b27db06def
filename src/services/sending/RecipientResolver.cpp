/*
 * Turns an optional segment id into the list of subscribers to send to. A segment that is found
 * decides the list alone, its matches filtered by consent. Without an id, or when the segment is
 * gone, the list holds all consenting subscribers, and the source field tells these cases apart.
 */
#include "services/sending/RecipientResolver.h"

#include "repositories/SubscriberRepository.h"
#include "services/segmentation/SegmentService.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.recipient_resolver"));

} // namespace

ResolvedRecipients RecipientResolver::resolve(const std::optional<qint64>& segment_id) {
    ResolvedRecipients recipients;
    if (segment_id) {
        SegmentService segments(session_);
        if (const std::optional<Segment> segment = segments.get(*segment_id)) {
            recipients.source = ResolvedRecipients::Source::SEGMENT;
            recipients.segment_name = segment->name();
            for (const Subscriber& subscriber : segments.engine().get_matching_subscribers(*segment))
                if (subscriber.has_consent())
                    recipients.subscriber_ids << *subscriber.id();
            logger.info(QStringLiteral("Segment %1 gives %2 consenting recipients")
                            .arg(*segment_id)
                            .arg(recipients.subscriber_ids.size()));
            // Returns even when the list is empty: a segment without consenting matches must not
            // widen into a send to everyone.
            return recipients;
        }
        logger.warning(QStringLiteral("Segment %1 not found, sending to all consenting subscribers").arg(*segment_id));
        // Marks the fallback, so the caller can tell it from a send where no segment was chosen.
        recipients.source = ResolvedRecipients::Source::SEGMENT_MISSING;
    }
    for (const Subscriber& subscriber : SubscriberRepository(session_).get_consented_subscribers())
        recipients.subscriber_ids << *subscriber.id();
    return recipients;
}

} // namespace brevlon
