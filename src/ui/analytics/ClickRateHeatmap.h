#pragma once

#include "ui/analytics/EngagementHeatmap.h"

namespace brevlon {

// Click rates by weekday and hour, from light purple (low) to blue (high).
class ClickRateHeatmap : public EngagementHeatmap {
    Q_OBJECT

  public:
    explicit ClickRateHeatmap(QWidget* parent = nullptr);
};

} // namespace brevlon
