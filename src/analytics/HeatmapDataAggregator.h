#pragma once

#include "analytics/HeatmapData.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace brevlon {

// Counts events into a week of hours, by the weekday and hour of each time
// exactly as given (no zone conversion: callers pass the times they want shown).
class HeatmapDataAggregator {
  public:
    struct Event {
        QDateTime timestamp;
        QString event_type;
        qint64 campaign_id = 0;
    };

    // "open" and "unique_open".
    static HeatmapData aggregate_opens(const QList<Event>& events);
    // "click" and "unique_click".
    static HeatmapData aggregate_clicks(const QList<Event>& events);
    // "processed" and "delivered".
    static HeatmapData aggregate_sends(const QList<Event>& events);

  private:
    static HeatmapData count(const QList<Event>& events, const QString& first_type, const QString& second_type);
};

} // namespace brevlon
