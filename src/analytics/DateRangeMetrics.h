#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

namespace brevlon {

// A campaign's events per UTC day ("YYYY-MM-DD") and stored event type.
struct DateRangeMetrics {
    QDateTime start_date;
    QDateTime end_date;
    QMap<QString, QMap<QString, qint64>> daily_metrics;
    qint64 total_processed = 0;
    qint64 total_delivered = 0;
    qint64 total_opens = 0;
    qint64 total_clicks = 0;
    qint64 total_bounces = 0;

    // Sets (replaces) the count of that day and type.
    void add_daily_event(const QString& day, const QString& event_type, qint64 count) {
        daily_metrics[day][event_type] = count;
    }
};

} // namespace brevlon
