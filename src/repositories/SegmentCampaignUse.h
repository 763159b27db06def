#pragma once

#include <QString>

namespace brevlon {

// A campaign whose recipients are a segment.
struct SegmentCampaignUse {
    qint64 campaign_id = 0;
    QString name;
    QString status;
    // Scheduled or sending: it still depends on the segment.
    bool busy = false;
};

} // namespace brevlon
