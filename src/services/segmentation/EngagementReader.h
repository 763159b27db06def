#pragma once

#include "services/segmentation/EngagementStats.h"

#include <utility>
#include <vector>

namespace brevlon {

class Session;

// Reads delivery and engagement figures from delivery_logs and email_events
// with aggregate queries: for one subscriber, or for every subscriber at once
// (one GROUP BY query per table), so that evaluating a whole list does not
// cost queries per subscriber. Database errors propagate.
class EngagementReader {
  public:
    explicit EngagementReader(Session& session) : session_(session) {}

    EngagementStats for_subscriber(qint64 subscriber_id, const EngagementNeeds& needs);
    // Sorted by subscriber id, so a scan in id order walks it alongside;
    // subscribers without deliveries or events are absent.
    using Rows = std::vector<std::pair<qint64, EngagementStats>>;
    Rows for_all(const EngagementNeeds& needs);

  private:
    Session& session_;
};

} // namespace brevlon
