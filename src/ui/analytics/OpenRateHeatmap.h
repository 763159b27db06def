#pragma once

#include "ui/analytics/EngagementHeatmap.h"

namespace brevlon {

// Open rates by weekday and hour, from red (low) to green (high).
class OpenRateHeatmap : public EngagementHeatmap {
    Q_OBJECT

  public:
    explicit OpenRateHeatmap(QWidget* parent = nullptr);
};

} // namespace brevlon
