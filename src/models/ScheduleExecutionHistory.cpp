/*
 * Records the outcome of one run of a scheduled campaign and maps it to a dictionary and to table
 * columns. Both constructors stamp the current UTC time, which a setter or a loaded row can
 * replace. The status is stored as given, without a check here. Column names, values and loading
 * rely on one shared order.
 */
#include "models/ScheduleExecutionHistory.h"

#include "utils/DateTimeText.h"

namespace brevlon {

ScheduleExecutionHistory::ScheduleExecutionHistory() : executed_at_(utc_now()) {}

ScheduleExecutionHistory::ScheduleExecutionHistory(qint64 scheduled_campaign_id, const QString& status)
    : scheduled_campaign_id_(scheduled_campaign_id), executed_at_(utc_now()), status_(status) {}

QVariantMap ScheduleExecutionHistory::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("scheduled_campaign_id"), scheduled_campaign_id_);
    map.insert(QStringLiteral("executed_at"), iso_or_null(executed_at_));
    map.insert(QStringLiteral("status"), status_);
    // A duration of 0 is kept as 0; only an unset one becomes null.
    map.insert(QStringLiteral("duration_ms"), duration_ms_ ? QVariant(*duration_ms_) : QVariant());
    map.insert(QStringLiteral("error_message"), text_or_null(error_message_));
    map.insert(QStringLiteral("emails_sent"), emails_sent_);
    return map;
}

const QStringList& ScheduleExecutionHistory::columns() {
    static const QStringList cols{
        QStringLiteral("scheduled_campaign_id"), QStringLiteral("executed_at"),   QStringLiteral("status"),
        QStringLiteral("duration_ms"),           QStringLiteral("error_message"), QStringLiteral("emails_sent")};
    return cols;
}

QVariantList ScheduleExecutionHistory::column_values() const {
    // id_or_null() serves here as a general helper for optional integers, so an unset duration is
    // saved as NULL.
    return {scheduled_campaign_id_,   time_or_null(executed_at_),   status_,
            id_or_null(duration_ms_), text_or_null(error_message_), emails_sent_};
}

void ScheduleExecutionHistory::load_columns(const Statement& row, int first) {
    scheduled_campaign_id_ = row.int64(first);
    // A NULL time replaces the constructor's current time with an invalid one, so a loaded row
    // does not appear to have just run.
    executed_at_ = time_at(row, first + 1).value_or(QDateTime());
    status_ = row.text(first + 2);
    duration_ms_ = id_at(row, first + 3);
    error_message_ = text_at(row, first + 4);
    emails_sent_ = row.int64(first + 5);
}

} // namespace brevlon
