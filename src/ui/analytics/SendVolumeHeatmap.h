#pragma once

#include "ui/analytics/EngagementHeatmap.h"

namespace brevlon {

// Messages sent by weekday and hour, from light (few) to dark blue (many).
class SendVolumeHeatmap : public EngagementHeatmap {
    Q_OBJECT

  public:
    explicit SendVolumeHeatmap(QWidget* parent = nullptr);
};

} // namespace brevlon
