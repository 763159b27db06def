#pragma once

#include "services/scheduler/OverdueCampaignDecision.h"
#include "services/scheduler/OverdueEntry.h"
#include "services/scheduler/ScheduleExecutor.h"

#include <QString>

#include <vector>

namespace brevlon {

class CampaignScheduler;
class Session;

// Finds the schedules missed while the application was closed and carries
// out the user's decision for each.
class OverdueCampaigns {
  public:
    struct Counts {
        int sent = 0;
        int cancelled = 0;
        int deferred = 0;
        // "Overdue campaigns: 1 sent, 1 cancelled"; empty when all are 0.
        QString status_text() const;
    };

    // send: the send operation, for a campaign that has no schedule row.
    OverdueCampaigns(Session& session, CampaignScheduler& scheduler, ScheduleExecutor::SendCallback send);

    // Overdue rows whose campaign exists, then scheduled campaigns past their
    // time without a row; earliest first within each.
    std::vector<OverdueEntry> find();
    // Each decision acts only on a row still pending, so a decision applied
    // after the scheduler took the row cannot undo that send.
    Counts apply(const std::vector<OverdueCampaignDecision>& decisions);

  private:
    void apply_one(const OverdueCampaignDecision& decision);

    Session& session_;
    CampaignScheduler& scheduler_;
    ScheduleExecutor::SendCallback send_;
};

} // namespace brevlon
