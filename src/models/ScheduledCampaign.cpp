/*
 * Carries a planned send through its status changes, decides whether it is due, and converts it to
 * a map or a database row. The mark methods set the status together with the fields that depend on
 * it, and is_due reads the status, the active flag and the scheduled time. Text passed to the
 * setters is checked against the enumerations, while load_columns fills the fields directly.
 */
#include "models/ScheduledCampaign.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

namespace brevlon {

ScheduledCampaign::ScheduledCampaign(qint64 campaign_id, const QDateTime& scheduled_time, const QString& timezone,
                                     RecurrenceType recurrence, ScheduleStatus status)
    : campaign_id_(campaign_id), scheduled_time_(scheduled_time), timezone_(timezone) {
    set_recurrence_type(recurrence);
    set_status(status);
}

// The check comes before the assignment, so a rejected text leaves the previous recurrence in
// place.
void ScheduledCampaign::set_recurrence_type(const QString& value) {
    if (!enum_from_value<RecurrenceType>(value))
        throw ValidationError(QStringLiteral("Invalid recurrence type: %1").arg(value));
    recurrence_type_ = value;
}

void ScheduledCampaign::set_status(const QString& value) {
    if (!enum_from_value<ScheduleStatus>(value))
        throw ValidationError(QStringLiteral("Invalid status: %1").arg(value));
    status_ = value;
}

// Stamps the start of the run. The later completed or failed step leaves last_executed_at as set
// here.
void ScheduledCampaign::mark_executing() {
    set_status(ScheduleStatus::EXECUTING);
    last_executed_at_ = utc_now();
}

// Clears the error as well, so a message from an earlier failure does not stay on a completed row.
void ScheduledCampaign::mark_completed() {
    set_status(ScheduleStatus::COMPLETED);
    error_message_ = QString();
}

void ScheduledCampaign::mark_failed(const QString& error) {
    set_status(ScheduleStatus::FAILED);
    error_message_ = error;
}

// Also switches the row off, so is_due stays false even if the status is later put back to
// pending.
void ScheduledCampaign::mark_cancelled() {
    set_status(ScheduleStatus::CANCELLED);
    is_active_ = false;
}

void ScheduledCampaign::mark_missed() {
    set_status(ScheduleStatus::MISSED);
}

// An inactive row, a status other than pending or an invalid time gives false. The bound is
// inclusive: a send planned for 10:00:00.000 UTC is due at exactly that moment.
bool ScheduledCampaign::is_due() const {
    return is_active_ && is_pending() && scheduled_time_.isValid() && utc_now() >= scheduled_time_;
}

QVariantMap ScheduledCampaign::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("campaign_id"), campaign_id_);
    map.insert(QStringLiteral("scheduled_time"), iso_or_null(scheduled_time_));
    map.insert(QStringLiteral("timezone"), timezone_);
    map.insert(QStringLiteral("recurrence_type"), recurrence_type_);
    map.insert(QStringLiteral("status"), status_);
    map.insert(QStringLiteral("last_executed_at"), iso_or_null(last_executed_at_));
    map.insert(QStringLiteral("next_run_at"), iso_or_null(next_run_at_));
    map.insert(QStringLiteral("error_message"), text_or_null(error_message_));
    map.insert(QStringLiteral("is_active"), is_active_);
    return map;
}

const QStringList& ScheduledCampaign::columns() {
    static const QStringList cols{
        QStringLiteral("campaign_id"),     QStringLiteral("scheduled_time"), QStringLiteral("timezone"),
        QStringLiteral("recurrence_type"), QStringLiteral("status"),         QStringLiteral("last_executed_at"),
        QStringLiteral("next_run_at"),     QStringLiteral("error_message"),  QStringLiteral("is_active")};
    return cols;
}

// Values stand in the order of columns(), and load_columns reads them back by the same offsets, so
// a new column must be added at the same place in all three.
QVariantList ScheduledCampaign::column_values() const {
    return {campaign_id_,
            time_or_null(scheduled_time_),
            timezone_,
            recurrence_type_,
            status_,
            time_or_null(last_executed_at_),
            time_or_null(next_run_at_),
            text_or_null(error_message_),
            is_active_ ? 1 : 0};
}

void ScheduledCampaign::load_columns(const Statement& row, int first) {
    campaign_id_ = row.int64(first);
    // The field is not optional, so a missing time becomes an invalid QDateTime, which is_due
    // rejects.
    scheduled_time_ = time_at(row, first + 1).value_or(QDateTime());
    timezone_ = row.text(first + 2);
    recurrence_type_ = row.text(first + 3);
    // Stored text skips set_status, so an unknown status loads without an exception and is simply
    // not pending.
    status_ = row.text(first + 4);
    last_executed_at_ = time_at(row, first + 5);
    next_run_at_ = time_at(row, first + 6);
    error_message_ = text_at(row, first + 7);
    is_active_ = row.int64(first + 8) != 0;
}

} // namespace brevlon
