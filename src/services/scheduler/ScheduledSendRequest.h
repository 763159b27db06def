#pragma once

#include <QtGlobal>

namespace brevlon {

// What the scheduler asks the send operation to do.
struct ScheduledSendRequest {
    qint64 campaign_id = 0;
    // 0 when the campaign has no schedule row.
    qint64 schedule_id = 0;
    // One occurrence of a series: the campaign may be "sent" or "failed" from
    // an earlier occurrence, and earlier deliveries do not count for this one.
    bool recurring = false;
};

} // namespace brevlon
