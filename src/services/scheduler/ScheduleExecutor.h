#pragma once

#include "models/ScheduledCampaign.h"
#include "services/scheduler/ScheduledSendOutcome.h"
#include "services/scheduler/ScheduledSendRequest.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace brevlon {

class Session;

// Runs one schedule row: takes it (pending -> executing, once), calls the
// send operation, records one history row and creates the next row of a
// recurring series. Each call works in a database session of its own, so it
// may run on any thread.
class ScheduleExecutor {
  public:
    using SendCallback = std::function<ScheduledSendOutcome(const ScheduledSendRequest&)>;
    using Clock = std::function<QDateTime()>;

    ScheduleExecutor(SendCallback send, Clock clock);

    // The next row of the series when one was created.
    std::optional<ScheduledCampaign> execute(qint64 schedule_id);
    // Rows left executing by a run that died: failed, recorded, continued.
    std::vector<ScheduledCampaign> recover_interrupted();
    // Inserts the series' next row after `row`, at its first occurrence later
    // than now, counted from the series' first row. Does not commit.
    ScheduledCampaign create_next_occurrence(Session& session, const ScheduledCampaign& row);

    const SendCallback& send_callback() const { return send_; }
    QDateTime now() const { return clock_(); }

  private:
    QDateTime series_anchor(Session& session, const ScheduledCampaign& row);

    SendCallback send_;
    Clock clock_;
};

} // namespace brevlon
