#pragma once

#include "analytics/TimeInterval.h"
#include "analytics/TimeSeriesPoint.h"

#include <QList>

#include <nlohmann/json.hpp>
#include <optional>

namespace brevlon {

// Counts of one campaign's events per bucket, in time order.
struct TimeSeries {
    TimeInterval interval = TimeInterval::DAILY;
    QDateTime start_date;
    QDateTime end_date;
    QString event_type;
    std::optional<qint64> campaign_id;
    QList<TimeSeriesPoint> points;

    // Appends a point carrying the series' event type.
    void add_point(const QDateTime& timestamp, qint64 value) { points.append({timestamp, value, event_type}); }

    qint64 total() const;
    double average() const;
    qint64 max_value() const;
    qint64 min_value() const;
    nlohmann::ordered_json to_dict() const;
};

} // namespace brevlon
