/*
 * Stores email events and answers queries about them by campaign, subscriber, address, message and
 * date. Filtered look-ups grow a WHERE string and a parameter list side by side; values bind by
 * position, so each condition and its value must be added in the same order. The lists then go
 * through the base class helpers with one of two shared sort orders, while grouped and distinct
 * counts and the bulk delete run their SQL directly on the session. New events are built as
 * records first and inserted last.
 */
#include "repositories/EmailEventRepository.h"

namespace brevlon {

namespace {

// The id settles ties between events with the same timestamp, so the order stays fixed from one
// query to the next.
const QString NEWEST_FIRST = QStringLiteral("event_timestamp DESC, id DESC");
const QString OLDEST_FIRST = QStringLiteral("event_timestamp ASC, id ASC");

// Adds "AND event_type = ?" when a type is given.
void add_type(QString& where, QVariantList& params, std::optional<EmailEventType> type) {
    // The fragment begins with AND, so `where` must already hold a condition when this is called.
    if (!type)
        return;
    where += QStringLiteral(" AND event_type = ?");
    params << enum_value(*type);
}

} // namespace

std::optional<EmailEvent> EmailEventRepository::get_by_sg_event_id(const QString& sg_event_id) {
    return one_where(QStringLiteral("sg_event_id = ?"), {sg_event_id});
}

std::vector<EmailEvent> EmailEventRepository::get_by_sg_message_id(const QString& sg_message_id) {
    return list_where(QStringLiteral("sg_message_id = ?"), {sg_message_id}, OLDEST_FIRST);
}

std::vector<EmailEvent> EmailEventRepository::get_by_campaign(qint64 campaign_id, std::optional<EmailEventType> type,
                                                              qint64 limit) {
    QString where = QStringLiteral("campaign_id = ?");
    QVariantList params{campaign_id};
    add_type(where, params, type);
    // A limit of 0 or below means no limit; it is not passed on as a LIMIT of zero rows.
    return list_where(where, params, NEWEST_FIRST, limit > 0 ? std::optional<qint64>(limit) : std::nullopt);
}

std::vector<EmailEvent> EmailEventRepository::get_by_subscriber(qint64 subscriber_id,
                                                                std::optional<EmailEventType> type) {
    QString where = QStringLiteral("subscriber_id = ?");
    QVariantList params{subscriber_id};
    add_type(where, params, type);
    return list_where(where, params, NEWEST_FIRST);
}

std::vector<EmailEvent> EmailEventRepository::get_by_email(const QString& email, std::optional<EmailEventType> type) {
    QString where = QStringLiteral("email = ?");
    // Only the argument is lower-cased; the column is compared as stored.
    QVariantList params{email.toLower()};
    add_type(where, params, type);
    return list_where(where, params, NEWEST_FIRST);
}

std::vector<EmailEvent> EmailEventRepository::get_in_date_range(const QDateTime& start, const QDateTime& end,
                                                                std::optional<qint64> campaign_id,
                                                                std::optional<EmailEventType> type) {
    // An event exactly on a shared bound appears in both of two adjoining ranges, and a start
    // later than the end finds nothing.
    QString where = QStringLiteral("event_timestamp >= ? AND event_timestamp <= ?");
    QVariantList params{to_db_text(start), to_db_text(end)};
    if (campaign_id && *campaign_id != 0) {
        where += QStringLiteral(" AND campaign_id = ?");
        params << *campaign_id;
    }
    add_type(where, params, type);
    return list_where(where, params, OLDEST_FIRST);
}

bool EmailEventRepository::exists_by_sg_event_id(const QString& sg_event_id) {
    session_.flush(); // writes reach the database at once; kept so the ordering stays explicit
    return count_where(QStringLiteral("sg_event_id = ?"), {sg_event_id}) > 0;
}

// Types are not seeded with 0 as in the delivery log statistics, so read a count with a default
// for missing keys.
QMap<QString, qint64> EmailEventRepository::get_campaign_event_counts(qint64 campaign_id) {
    QMap<QString, qint64> counts;
    Statement row = session_.query(
        QStringLiteral("SELECT event_type, COUNT(*) FROM email_events WHERE campaign_id = ? GROUP BY event_type"),
        {campaign_id});
    while (row.next())
        counts.insert(row.text(0), row.int64(1));
    return counts;
}

// Counts addresses, not events: opens from a, a and b give 2 here, while get_campaign_event_counts
// reports 3.
qint64 EmailEventRepository::unique_addresses(qint64 campaign_id, EmailEventType type) {
    return session_
        .scalar(
            QStringLiteral("SELECT COUNT(DISTINCT email) FROM email_events WHERE campaign_id = ? AND event_type = ?"),
            {campaign_id, enum_value(type)})
        .toLongLong();
}

qint64 EmailEventRepository::get_unique_opens(qint64 campaign_id) {
    return unique_addresses(campaign_id, EmailEventType::OPEN);
}

qint64 EmailEventRepository::get_unique_clicks(qint64 campaign_id) {
    return unique_addresses(campaign_id, EmailEventType::CLICK);
}

std::vector<EmailEvent> EmailEventRepository::get_bounces(std::optional<qint64> campaign_id,
                                                          std::optional<BounceType> bounce_type) {
    // The event type condition comes first and is unconditional, so both optional filters can be
    // appended with AND.
    QString where = QStringLiteral("event_type = ?");
    QVariantList params{enum_value(EmailEventType::BOUNCE)};
    if (campaign_id && *campaign_id != 0) {
        where += QStringLiteral(" AND campaign_id = ?");
        params << *campaign_id;
    }
    if (bounce_type) {
        where += QStringLiteral(" AND bounce_type = ?");
        params << enum_value(*bounce_type);
    }
    return list_where(where, params, NEWEST_FIRST);
}

// Latest goes by event time, not by arrival: an event stored later but with an earlier timestamp
// does not win.
std::optional<EmailEvent> EmailEventRepository::get_latest_event_for_message(const QString& sg_message_id) {
    return first_where(QStringLiteral("sg_message_id = ?"), {sg_message_id}, NEWEST_FIRST);
}

// The insert comes after the constructor and setters, so a value they reject raises its error
// before anything is written.
EmailEvent EmailEventRepository::create_event(qint64 campaign_id, const QString& email, EmailEventType type,
                                              const QDateTime& event_timestamp, const Extras& extras) {
    EmailEvent event(campaign_id, email, enum_value(type), event_timestamp);
    event.set_subscriber_id(extras.subscriber_id);
    event.set_sg_event_id(extras.sg_event_id);
    event.set_sg_message_id(extras.sg_message_id);
    event.set_url(extras.url);
    event.set_user_agent(extras.user_agent);
    event.set_ip(extras.ip);
    // When no bounce type is given the setter is skipped and the record keeps the value it was
    // constructed with.
    if (extras.bounce_type)
        event.set_bounce_type(*extras.bounce_type);
    event.set_bounce_reason(extras.bounce_reason);
    event.set_raw_payload(extras.raw_payload);
    insert(event);
    // The address and type are read back from the record, so the log shows its values, not the raw
    // arguments. Passing both to one arg call fills %2 and %3 in a single pass, so a percent
    // sequence inside the address is not taken for a marker.
    logger().debug(QStringLiteral("Created email event: campaign=%1, email=%2, type=%3")
                       .arg(campaign_id)
                       .arg(event.email(), event.event_type()));
    return event;
}

// Removes the campaign's events of all types without loading them; a campaign with no events gives
// 0.
qint64 EmailEventRepository::delete_campaign_events(qint64 campaign_id) {
    const qint64 deleted =
        session_.execute(QStringLiteral("DELETE FROM email_events WHERE campaign_id = ?"), {campaign_id});
    logger().info(QStringLiteral("Deleted %1 email events for campaign %2").arg(deleted).arg(campaign_id));
    return deleted;
}

} // namespace brevlon
