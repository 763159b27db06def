/*
 * Stores provider events and moves the delivery logs they belong to. A payload passes a duplicate
 * check, a log lookup, the insert of the event and last the status change; stopping at either of
 * the first two counts as skipped. process_event turns validation and database errors into result
 * entries, so a batch goes on after a bad payload. sync_delivery_from_events repeats only the
 * status part over stored events and lets database errors through to its caller.
 */
#include "services/events/EventSyncService.h"

#include "database/DatabaseError.h"
#include "models/JsonText.h"
#include "models/ValidationError.h"
#include "utils/Logger.h"

#include <algorithm>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.events.event_sync"));

// A missing key reads as an empty string, so callers need only test for emptiness.
QString text_of(const EventSyncService::Payload& payload, const char* key) {
    const auto it = payload.find(key);
    return it == payload.end() ? QString() : JsonText::text_of(*it);
}

// The steps a log passes on its way to the event's status.
std::vector<DeliveryStatus> path_to(DeliveryStatus from, DeliveryStatus target) {
    using S = DeliveryStatus;
    // Opens and clicks can arrive before the events that should precede them, so the skipped
    // stages are filled in: SENT to CLICKED gives DELIVERED, OPENED, CLICKED, and DELIVERED to
    // CLICKED gives OPENED, CLICKED.
    static const std::vector<S> engaged{S::SENT, S::DELIVERED, S::OPENED, S::CLICKED};
    if (target == S::OPENED || target == S::CLICKED) {
        std::vector<S> steps;
        bool on_path = false;
        for (S step : engaged) {
            // Adding the step before comparing it with from keeps the starting status out of the
            // path.
            if (on_path)
                steps.push_back(step);
            if (step == from)
                on_path = true;
            if (step == target)
                break;
        }
        // A start outside the chain, or at or past the target, gives no path here. CLICKED to
        // OPENED, for example, ends as the single step OPENED, which update_delivery_log then
        // checks against the transition table.
        if (on_path && !steps.empty() && steps.back() == target)
            return steps;
    }
    // An unsubscribe implies that the mail arrived, so a log still at SENT passes through
    // DELIVERED.
    if (target == S::UNSUBSCRIBED && from == S::SENT)
        return {S::DELIVERED, S::UNSUBSCRIBED};
    return {target};
}

} // namespace

// Event types without an entry are stored as events but leave the log's status alone.
const std::map<EmailEventType, DeliveryStatus>& event_to_delivery_status() {
    static const std::map<EmailEventType, DeliveryStatus> map{
        {EmailEventType::DELIVERED, DeliveryStatus::DELIVERED},
        {EmailEventType::BOUNCE, DeliveryStatus::BOUNCED},
        {EmailEventType::OPEN, DeliveryStatus::OPENED},
        {EmailEventType::CLICK, DeliveryStatus::CLICKED},
        {EmailEventType::SPAM_REPORT, DeliveryStatus::FAILED},
        {EmailEventType::DROPPED, DeliveryStatus::FAILED},
        {EmailEventType::UNSUBSCRIBE, DeliveryStatus::UNSUBSCRIBED},
    };
    return map;
}

EventSyncService::EventSyncService(Session& session)
    : session_(session), events_(session), logs_(session), matcher_(logs_) {}

std::optional<qint64> EventSyncService::subscriber_id_for(const QString& email) {
    const QVariant id = session_.scalar(QStringLiteral("SELECT id FROM subscribers WHERE email = ?"), {email});
    return id.isNull() ? std::nullopt : std::optional<qint64>(id.toLongLong());
}

EventSyncResult EventSyncService::process_event(const Payload& payload, qint64 campaign_id,
                                                std::optional<qint64> delivery_log_id) {
    EventSyncResult result;
    result.processed = 1;
    try {
        if (!payload.is_object())
            throw ValidationError(QStringLiteral("Event payload must be a JSON object"));
        const QString event_id = text_of(payload, "sg_event_id");
        // Payloads without an event id skip this check; otherwise they could be taken for
        // duplicates of one another.
        if (!event_id.isEmpty() && events_.exists_by_sg_event_id(event_id)) {
            logger.debug(QStringLiteral("Skipping duplicate event: %1").arg(event_id));
            result.skipped = 1;
            return result;
        }
        const QString message_id = text_of(payload, "sg_message_id");
        // A caller that knows the log passes its id, which bypasses the matcher and so also works
        // for logs without a usable message id.
        std::optional<DeliveryLog> log =
            delivery_log_id ? logs_.get_by_id(*delivery_log_id) : matcher_.find(message_id);
        if (!log) {
            logger.debug(QStringLiteral("No DeliveryLog found for message: %1").arg(message_id));
            result.skipped = 1;
            return result;
        }
        // Only the subscriber lookup uses the lower-case form; the payload goes on unchanged.
        const QString email = text_of(payload, "email").toLower();
        // The event is filed under its log's campaign, and an address without a subscriber passes
        // on nullopt instead of causing a skip.
        EmailEvent event = EmailEvent::from_sendgrid_webhook(payload, log->campaign_id(), subscriber_id_for(email));
        events_.create(event);
        // Set after create returns, so an event that fails to be stored is not counted as created.
        result.created = 1;
        // A refused status change leaves the event stored, so a late or repeated event still
        // appears in the history.
        if (update_delivery_log(*log, event.event_type(), payload.contains("reason"), text_of(payload, "reason")))
            result.updated = 1;
        logger.info(QStringLiteral("Processed event: type=%1, email=%2, campaign=%3")
                        .arg(event.event_type(), event.email())
                        .arg(log->campaign_id()));
    } catch (const ValidationError& e) {
        logger.error(QStringLiteral("Error processing event: %1").arg(e.message()));
        result.errors << e.message();
    } catch (const DatabaseError& e) {
        logger.error(QStringLiteral("Error processing event: %1").arg(e.message()));
        result.errors << e.message();
    }
    Q_UNUSED(campaign_id);
    return result;
}

EventSyncResult EventSyncService::process_events(const std::vector<Payload>& payloads, qint64 campaign_id) {
    EventSyncResult total;
    for (const Payload& payload : payloads)
        total += process_event(payload, campaign_id);
    logger.info(QStringLiteral("Processed %1 events: %2 created, %3 updated, %4 skipped, %5 errors")
                    .arg(total.processed)
                    .arg(total.created)
                    .arg(total.updated)
                    .arg(total.skipped)
                    .arg(total.errors.size()));
    return total;
}

bool EventSyncService::update_delivery_log(DeliveryLog& log, const QString& event_type, bool has_reason,
                                           const QString& reason) {
    const std::optional<EmailEventType> type = enum_from_value<EmailEventType>(event_type);
    // Both branches yield an iterator of the same static map, so an unknown type and an unmapped
    // one meet in one test.
    const auto target_it = type ? event_to_delivery_status().find(*type) : event_to_delivery_status().end();
    if (target_it == event_to_delivery_status().end()) {
        logger.debug(QStringLiteral("Event type %1 does not update delivery status").arg(event_type));
        return false;
    }
    const DeliveryStatus target = target_it->second;
    const std::vector<DeliveryStatus> steps = path_to(log.get_status(), target);
    // Walks the whole path on a copy of the status first. If any step is forbidden, the log has
    // not been touched and needs no undoing.
    DeliveryStatus at = log.get_status();
    for (DeliveryStatus step : steps) {
        const auto allowed = VALID_DELIVERY_TRANSITIONS.at(at);
        if (std::find(allowed.begin(), allowed.end(), step) == allowed.end()) {
            logger.debug(QStringLiteral("Cannot transition from %1 to %2").arg(log.status(), enum_value(target)));
            return false;
        }
        at = step;
    }
    QString message;
    if (target == DeliveryStatus::BOUNCED)
        message = has_reason ? reason : QStringLiteral("Unknown bounce reason");
    else if (target == DeliveryStatus::FAILED)
        message = has_reason ? reason : QStringLiteral("Delivery failed");
    try {
        // Only the last step carries the message, and the log is written once after all steps, so
        // the stages between are not saved separately.
        for (DeliveryStatus step : steps)
            log.transition_to(step, step == target ? message : QString());
        logs_.update(log);
    } catch (const ValidationError& e) {
        logger.error(QStringLiteral("Error updating delivery status: %1").arg(e.message()));
        return false;
    }
    logger.info(QStringLiteral("Updated DeliveryLog %1 status to %2").arg(*log.id()).arg(log.status()));
    return true;
}

qint64 EventSyncService::sync_delivery_from_events(qint64 campaign_id) {
    qint64 changed = 0;
    // Oldest first, so a delivered event is applied before the open that follows it.
    std::vector<EmailEvent> events = events_.get_by_campaign(campaign_id);
    std::reverse(events.begin(), events.end());
    for (const EmailEvent& event : events) {
        // The log is read anew for each event, so an open sees the status that the delivered event
        // before it has just saved.
        std::optional<DeliveryLog> log = matcher_.find(event.sg_message_id());
        // Counts applied changes: a log moved first by a delivered event and then by an open adds
        // two.
        if (log && update_delivery_log(*log, event.event_type(), true, event.bounce_reason()))
            ++changed;
    }
    logger.info(QStringLiteral("Synced %1 DeliveryLog records for campaign %2").arg(changed).arg(campaign_id));
    return changed;
}

} // namespace brevlon
