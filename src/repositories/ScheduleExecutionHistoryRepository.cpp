/*
 * Appends one history row per call and reads back the latest rows of a schedule through the base
 * repository's helpers.
 */
#include "repositories/ScheduleExecutionHistoryRepository.h"

namespace brevlon {

// Rows with the same executed_at are ordered by id, highest first, so the cut made by limit falls
// at a definite place.
std::vector<ScheduleExecutionHistory> ScheduleExecutionHistoryRepository::get_for_schedule(qint64 schedule_id,
                                                                                           qint64 limit) {
    return list_where(QStringLiteral("scheduled_campaign_id = ?"), {schedule_id},
                      QStringLiteral("executed_at DESC, id DESC"), limit);
}

// The execution time is not a parameter and is not set here.
ScheduleExecutionHistory ScheduleExecutionHistoryRepository::record(qint64 schedule_id, const QString& status,
                                                                    qint64 duration_ms, qint64 emails_sent,
                                                                    const QString& error) {
    ScheduleExecutionHistory row(schedule_id, status);
    row.set_duration_ms(duration_ms);
    row.set_emails_sent(emails_sent);
    row.set_error_message(error);
    create(row);
    return row;
}

} // namespace brevlon
