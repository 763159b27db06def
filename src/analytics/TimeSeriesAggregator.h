#pragma once

#include "analytics/TimeSeries.h"

#include <QMap>
#include <QStringList>

namespace brevlon {

class Session;

// A campaign's events of one type counted per UTC hour, day, week (starting
// Monday 00:00) or month. Only buckets with events are returned; fill_gaps
// adds the empty ones. Reads only.
class TimeSeriesAggregator {
  public:
    explicit TimeSeriesAggregator(Session& session) : session_(session) {}

    TimeSeries get_hourly_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                 const QDateTime& end);
    TimeSeries get_daily_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                const QDateTime& end);
    TimeSeries get_weekly_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                 const QDateTime& end);
    TimeSeries get_monthly_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                  const QDateTime& end);
    TimeSeries get_series(qint64 campaign_id, const QString& event_type, const QDateTime& start, const QDateTime& end,
                          TimeInterval interval = TimeInterval::DAILY);
    QMap<QString, TimeSeries> get_multi_event_series(qint64 campaign_id, const QStringList& event_types,
                                                     const QDateTime& start, const QDateTime& end,
                                                     TimeInterval interval = TimeInterval::DAILY);
    // Series for "open" and "click".
    QMap<QString, TimeSeries> get_engagement_trend(qint64 campaign_id, const QDateTime& start, const QDateTime& end,
                                                   TimeInterval interval = TimeInterval::DAILY);

    // A copy with a point for every bucket from the one holding the start
    // bound to the end bound; a series without points is returned as it is.
    static TimeSeries fill_gaps(const TimeSeries& series, qint64 fill_value = 0);
    // Start of the bucket holding `time`.
    static QDateTime bucket_start(const QDateTime& time, TimeInterval interval);

  private:
    TimeSeries query(qint64 campaign_id, const QString& event_type, const QDateTime& start, const QDateTime& end,
                     TimeInterval interval);

    Session& session_;
};

} // namespace brevlon
