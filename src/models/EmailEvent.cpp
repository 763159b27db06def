/*
 * Turns provider webhook payloads into event records and maps those records to a dictionary and to
 * table columns. The constructor and the webhook factory both send type and address through the
 * checking string setters, so a failed check throws before a caller gets an event. Loading from a
 * row assigns the members directly, so stored text comes back as it is, even if a setter would
 * refuse it. The column list, the value list and the loader share one fixed order, which must be
 * changed in all three together.
 */
#include "models/EmailEvent.h"

#include "models/JsonText.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <cmath>

namespace brevlon {

EmailEvent::EmailEvent(qint64 campaign_id, const QString& email, const QString& event_type,
                       const QDateTime& event_timestamp)
    : campaign_id_(campaign_id), event_timestamp_(event_timestamp) {
    // The type is checked before the address, so when both are bad the error reports the type.
    set_event_type(event_type);
    set_email(email);
}

// The match is exact and case-sensitive: "open" is accepted, "Open" throws. The member is assigned
// only after the check, so a throw leaves the old type in place.
void EmailEvent::set_event_type(const QString& value) {
    if (!enum_from_value<EmailEventType>(value))
        throw ValidationError(QStringLiteral("Invalid event type: %1. Valid values: %2")
                                  .arg(value, quoted_list(enum_values<EmailEventType>())));
    event_type_ = value;
}

void EmailEvent::set_email(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        throw ValidationError(QStringLiteral("Email address is required"));
    email_ = trimmed.toLower();
}

// Null skips the lookup and clears the field; an empty but non-null string is still looked up like
// other text.
void EmailEvent::set_bounce_type(const QString& value) {
    if (!value.isNull() && !enum_from_value<BounceType>(value))
        throw ValidationError(QStringLiteral("Invalid bounce type: %1. Valid values: %2")
                                  .arg(value, quoted_list(enum_values<BounceType>())));
    bounce_type_ = value;
}

// Compares the stored text with the name of each engagement type, so a null type or unknown text
// loaded from a row gives false instead of an error.
bool EmailEvent::is_engagement() const {
    for (EmailEventType type : engagement_events())
        if (event_type_ == enum_value(type))
            return true;
    return false;
}

bool EmailEvent::is_negative() const {
    for (EmailEventType type : negative_events())
        if (event_type_ == enum_value(type))
            return true;
    return false;
}

namespace {

// Seconds since the epoch (UTC); a missing key is the epoch itself and any
// value that is not a number is the moment of processing.
QDateTime payload_time(const nlohmann::ordered_json& payload) {
    const auto it = payload.find("timestamp");
    if (it == payload.end())
        return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    if (!it->is_number())
        return utc_now();
    const double seconds = it->get<double>();
    // NaN compares false with both bounds below and would pass the range check, and rounding it to
    // an integer has no defined result, so it is caught here.
    if (!std::isfinite(seconds))
        return utc_now();
    // Years 1 to 9999, the range a stored time can hold.
    if (seconds < -62135596800.0 || seconds > 253402300799.0)
        throw ValidationError(QStringLiteral("Event timestamp out of range: %1").arg(seconds, 0, 'f', 0));
    // Rounds to whole milliseconds: 1700000000.25 becomes 1700000000250. The range check above
    // keeps the product far inside what a qint64 can hold.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

// The fallback applies only when the key is absent. A key holding JSON null gives a null QString
// even if a fallback was passed, and a number gives its JSON text, so 5 becomes "5".
QString payload_text(const nlohmann::ordered_json& payload, const char* key, const QString& missing = QString()) {
    const auto it = payload.find(key);
    return it == payload.end() ? missing : JsonText::text_of(*it);
}

} // namespace

EmailEvent EmailEvent::from_sendgrid_webhook(const nlohmann::ordered_json& payload, qint64 campaign_id,
                                             std::optional<qint64> subscriber_id) {
    // find() on a JSON value that is not an object returns end(), so without this check an array
    // would be reported as an invalid event type instead.
    if (!payload.is_object())
        throw ValidationError(QStringLiteral("Event payload must be a JSON object"));
    EmailEvent event;
    event.campaign_id_ = campaign_id;
    event.subscriber_id_ = subscriber_id;
    event.event_timestamp_ = payload_time(payload);
    // "unknown" is not one of the type names, so a payload without "event" is rejected with a
    // message that shows that word. This has to run before the bounce test below, which reads the
    // stored type.
    event.set_event_type(payload_text(payload, "event", QStringLiteral("unknown")));
    event.set_email(payload_text(payload, "email", QStringLiteral("")));
    event.sg_event_id_ = payload_text(payload, "sg_event_id");
    event.sg_message_id_ = payload_text(payload, "sg_message_id");
    event.url_ = payload_text(payload, "url");
    event.user_agent_ = payload_text(payload, "useragent");
    event.ip_ = payload_text(payload, "ip");
    // "type" is read and checked only for bounces. Other events keep a null bounce type, whatever
    // their payload holds under that key.
    if (event.event_type_ == enum_value(EmailEventType::BOUNCE))
        event.set_bounce_type(payload_text(payload, "type"));
    event.bounce_reason_ = payload_text(payload, "reason");
    // Keeps the whole payload, including keys that have no member of their own.
    event.raw_payload_ = JsonText::dump(payload);
    return event;
}

// Null texts become null variants while empty texts stay empty. Times use the ISO form here,
// unlike column_values(), which uses the database form.
QVariantMap EmailEvent::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("campaign_id"), campaign_id_);
    map.insert(QStringLiteral("subscriber_id"), id_or_null(subscriber_id_));
    map.insert(QStringLiteral("event_type"), event_type_);
    map.insert(QStringLiteral("event_timestamp"), iso_or_null(event_timestamp_));
    map.insert(QStringLiteral("email"), email_);
    map.insert(QStringLiteral("sg_event_id"), text_or_null(sg_event_id_));
    map.insert(QStringLiteral("sg_message_id"), text_or_null(sg_message_id_));
    map.insert(QStringLiteral("url"), text_or_null(url_));
    map.insert(QStringLiteral("user_agent"), text_or_null(user_agent_));
    map.insert(QStringLiteral("ip"), text_or_null(ip_));
    map.insert(QStringLiteral("bounce_type"), text_or_null(bounce_type_));
    map.insert(QStringLiteral("bounce_reason"), text_or_null(bounce_reason_));
    map.insert(QStringLiteral("raw_payload"), text_or_null(raw_payload_));
    return map;
}

// The position of a name here is its offset in column_values() and load_columns(): "campaign_id"
// is 0 and "raw_payload" is 12.
const QStringList& EmailEvent::columns() {
    static const QStringList cols{QStringLiteral("campaign_id"),   QStringLiteral("subscriber_id"),
                                  QStringLiteral("event_type"),    QStringLiteral("event_timestamp"),
                                  QStringLiteral("email"),         QStringLiteral("sg_event_id"),
                                  QStringLiteral("sg_message_id"), QStringLiteral("url"),
                                  QStringLiteral("user_agent"),    QStringLiteral("ip"),
                                  QStringLiteral("bounce_type"),   QStringLiteral("bounce_reason"),
                                  QStringLiteral("raw_payload")};
    return cols;
}

QVariantList EmailEvent::column_values() const {
    return {campaign_id_,
            id_or_null(subscriber_id_),
            event_type_,
            time_or_null(event_timestamp_),
            email_,
            text_or_null(sg_event_id_),
            text_or_null(sg_message_id_),
            text_or_null(url_),
            text_or_null(user_agent_),
            text_or_null(ip_),
            text_or_null(bounce_type_),
            text_or_null(bounce_reason_),
            text_or_null(raw_payload_)};
}

// first is the row index of campaign_id. With the three common columns in front it is 3, which
// puts raw_payload at index 15.
void EmailEvent::load_columns(const Statement& row, int first) {
    campaign_id_ = row.int64(first);
    subscriber_id_ = id_at(row, first + 1);
    event_type_ = row.text(first + 2);
    // A missing time becomes an invalid QDateTime, which time_or_null() writes back as NULL.
    event_timestamp_ = time_at(row, first + 3).value_or(QDateTime());
    email_ = row.text(first + 4);
    sg_event_id_ = text_at(row, first + 5);
    sg_message_id_ = text_at(row, first + 6);
    url_ = text_at(row, first + 7);
    user_agent_ = text_at(row, first + 8);
    ip_ = text_at(row, first + 9);
    bounce_type_ = text_at(row, first + 10);
    bounce_reason_ = text_at(row, first + 11);
    raw_payload_ = text_at(row, first + 12);
}

} // namespace brevlon
