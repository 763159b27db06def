/*
 * Tracks one delivery through its statuses and maps it to and from a database row. The mark_
 * helpers all go through transition_to(), which checks VALID_DELIVERY_TRANSITIONS, then updates
 * status, time and error text together. Status is kept as text and loaded unchecked, so a value
 * outside the enumeration blocks further moves and makes get_status() throw.
 */
#include "models/DeliveryLog.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <algorithm>

namespace brevlon {

namespace {

// A stored value outside the enumeration allows no move at all.
std::vector<DeliveryStatus> allowed_from(const QString& stored) {
    const std::optional<DeliveryStatus> current = enum_from_value<DeliveryStatus>(stored);
    // Each enumerator needs a row in the table, since at() throws std::out_of_range for a missing
    // key.
    return current ? VALID_DELIVERY_TRANSITIONS.at(*current) : std::vector<DeliveryStatus>{};
}

QString invalid_status_message(const QString& value) {
    return QStringLiteral("Invalid delivery status: %1. Valid values: %2")
        .arg(value, quoted_list(enum_values<DeliveryStatus>()));
}

} // namespace

DeliveryLog::DeliveryLog() : timestamp_(utc_now()) {}

DeliveryLog::DeliveryLog(qint64 campaign_id, qint64 subscriber_id)
    : campaign_id_(campaign_id), subscriber_id_(subscriber_id), timestamp_(utc_now()) {}

void DeliveryLog::set_status(const QString& value) {
    if (!enum_from_value<DeliveryStatus>(value))
        throw ValidationError(invalid_status_message(value));
    // Reached only after the check, so a rejected value leaves the old status. The timestamp is
    // not renewed here.
    status_ = value;
}

DeliveryStatus DeliveryLog::get_status() const {
    const std::optional<DeliveryStatus> status = enum_from_value<DeliveryStatus>(status_);
    if (!status)
        throw ValidationError(invalid_status_message(status_));
    return *status;
}

bool DeliveryLog::can_transition_to(DeliveryStatus target) const {
    // One named copy supplies both iterators; two calls would give iterators into different
    // vectors.
    const std::vector<DeliveryStatus> allowed = allowed_from(status_);
    return std::find(allowed.begin(), allowed.end(), target) != allowed.end();
}

void DeliveryLog::transition_to(DeliveryStatus target, const QString& error_message) {
    // Steps cannot be skipped or repeated: a sent delivery must become delivered before opened,
    // and a second move to delivered throws.
    if (!can_transition_to(target)) {
        QStringList allowed;
        for (DeliveryStatus s : allowed_from(status_))
            allowed << enum_value(s);
        throw ValidationError(QStringLiteral("Cannot transition from %1 to %2. Valid transitions: %3")
                                  .arg(status_, enum_value(target), quoted_list(allowed)));
    }
    status_ = enum_value(target);
    // The timestamp holds the time of the latest move, so the time of the earlier status is
    // overwritten.
    timestamp_ = utc_now();
    // An empty message means none was given, so a text stored earlier is kept.
    if (!error_message.isEmpty())
        error_message_ = error_message;
}

void DeliveryLog::mark_sent(const QString& message_id) {
    sendgrid_message_id_ = message_id;
    // Allowed only from queued; in another status this throws.
    transition_to(DeliveryStatus::SENT);
}

bool DeliveryLog::is_terminal() const {
    // Derived from the table, so a status given an empty row becomes terminal without a change
    // here. Text outside the enumeration also counts, as it allows no move.
    return allowed_from(status_).empty();
}

bool DeliveryLog::is_successful() const {
    // Opened and clicked count because the table reaches them only by way of delivered. Sent does
    // not, since it may still bounce or fail.
    return status_ == enum_value(DeliveryStatus::DELIVERED) || status_ == enum_value(DeliveryStatus::OPENED) ||
           status_ == enum_value(DeliveryStatus::CLICKED);
}

QString DeliveryLog::display_text() const {
    // An unsaved log has no id and reads "Delivery #: queued".
    const QString id = id_ ? QString::number(*id_) : QString();
    return QStringLiteral("Delivery #%1: %2").arg(id, status_);
}

QVariantMap DeliveryLog::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("campaign_id"), campaign_id_);
    map.insert(QStringLiteral("subscriber_id"), subscriber_id_);
    map.insert(QStringLiteral("sendgrid_message_id"), text_or_null(sendgrid_message_id_));
    map.insert(QStringLiteral("status"), status_);
    map.insert(QStringLiteral("timestamp"), iso_or_null(timestamp_));
    map.insert(QStringLiteral("error_message"), text_or_null(error_message_));
    return map;
}

const QStringList& DeliveryLog::columns() {
    // Fixes the order that column_values() and load_columns() must follow.
    static const QStringList cols{QStringLiteral("campaign_id"),         QStringLiteral("subscriber_id"),
                                  QStringLiteral("sendgrid_message_id"), QStringLiteral("status"),
                                  QStringLiteral("timestamp"),           QStringLiteral("error_message")};
    return cols;
}

QVariantList DeliveryLog::column_values() const {
    return {campaign_id_, subscriber_id_,           text_or_null(sendgrid_message_id_),
            status_,      time_or_null(timestamp_), text_or_null(error_message_)};
}

void DeliveryLog::load_columns(const Statement& row, int first) {
    // Six cells are read from first onwards: with first = 2, the status is cell 5.
    campaign_id_ = row.int64(first);
    subscriber_id_ = row.int64(first + 1);
    sendgrid_message_id_ = text_at(row, first + 2);
    status_ = row.text(first + 3);
    // A missing time gives an invalid QDateTime, replacing the stamp set by the constructor.
    timestamp_ = time_at(row, first + 4).value_or(QDateTime());
    error_message_ = text_at(row, first + 5);
}

} // namespace brevlon
