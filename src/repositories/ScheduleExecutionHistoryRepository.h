/*
 * Declares storage for the outcomes of schedule runs: a row is added after the fact with its
 * figures, and recent rows are read back per schedule.
 */
#pragma once

#include "models/ScheduleExecutionHistory.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

class ScheduleExecutionHistoryRepository : public BaseRepository<ScheduleExecutionHistory> {
  public:
    explicit ScheduleExecutionHistoryRepository(Session& session) : BaseRepository<ScheduleExecutionHistory>(session) {}

    // Newest executed_at first.
    std::vector<ScheduleExecutionHistory> get_for_schedule(qint64 schedule_id, qint64 limit = 10);
    // Stores the row through create and returns the record.
    ScheduleExecutionHistory record(qint64 schedule_id, const QString& status, qint64 duration_ms, qint64 emails_sent,
                                    const QString& error = QString());
};

} // namespace brevlon
