/*
 * Turns lists of events into heatmaps: each public method passes the two event types it accepts to
 * count, which does all the work. No state is kept between calls.
 */
#include "analytics/HeatmapDataAggregator.h"

#include "utils/Logger.h"

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("analytics.heatmap_aggregator"));
}

HeatmapData HeatmapDataAggregator::aggregate_opens(const QList<Event>& events) {
    return count(events, QStringLiteral("open"), QStringLiteral("unique_open"));
}

HeatmapData HeatmapDataAggregator::aggregate_clicks(const QList<Event>& events) {
    return count(events, QStringLiteral("click"), QStringLiteral("unique_click"));
}

HeatmapData HeatmapDataAggregator::aggregate_sends(const QList<Event>& events) {
    return count(events, QStringLiteral("processed"), QStringLiteral("delivered"));
}

HeatmapData HeatmapDataAggregator::count(const QList<Event>& events, const QString& first_type,
                                         const QString& second_type) {
    HeatmapData data;
    int counted = 0;
    for (const Event& event : events) {
        // A missing time has no weekday or hour to count in.
        if (!event.timestamp.isValid() || (event.event_type != first_type && event.event_type != second_type))
            continue;
        // Each accepted event weighs 1.0, so a cell holds a number of events. Sunday 23:10 has
        // dayOfWeek 7 and lands in row 6, column 23.
        data.add_value(event.timestamp.date().dayOfWeek() - 1, event.timestamp.time().hour(), 1.0);
        // Tallies only the events that passed the test above, for the log line.
        ++counted;
    }
    logger.debug(QStringLiteral("Aggregated %1 events into heatmap").arg(counted));
    return data;
}

} // namespace brevlon
