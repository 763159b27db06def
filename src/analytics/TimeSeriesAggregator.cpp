/*
 * Counts a campaign's email events per UTC hour, day, week or month. The public getters lead to
 * query(), which lets SQLite group the events by the text that bucket_sql() produces and returns
 * only buckets that contain events. fill_gaps() is a separate step for callers that want an
 * unbroken series: it walks the range with bucket_start() and step() and looks up each bucket's
 * value. For that to work, bucket_sql() and bucket_start() must place a time in the same bucket,
 * so a change to one needs the same change in the other.
 */
#include "analytics/TimeSeriesAggregator.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QHash>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("analytics.time_series"));

// The bucket's start as stored text. Weeks start on Monday: 'weekday 1' moves
// forward to a Monday, so stepping back six days first lands on the Monday on
// or before the event.
QString bucket_sql(TimeInterval interval) {
    switch (interval) {
    case TimeInterval::HOURLY:
        return QStringLiteral("strftime('%Y-%m-%d %H:00:00', event_timestamp)");
    case TimeInterval::DAILY:
        return QStringLiteral("date(event_timestamp) || ' 00:00:00'");
    case TimeInterval::WEEKLY:
        // An event on Thursday the 16th goes back to Friday the 10th and then forward to Monday
        // the 13th. One on Monday the 13th goes back to Tuesday the 7th and returns to the 13th.
        return QStringLiteral("date(event_timestamp, '-6 days', 'weekday 1') || ' 00:00:00'");
    case TimeInterval::MONTHLY:
        return QStringLiteral("strftime('%Y-%m-01 00:00:00', event_timestamp)");
    }
    return {};
}

QDateTime step(const QDateTime& time, TimeInterval interval) {
    switch (interval) {
    case TimeInterval::HOURLY:
        return time.addSecs(3600);
    case TimeInterval::DAILY:
        return time.addDays(1);
    case TimeInterval::WEEKLY:
        return time.addDays(7);
    case TimeInterval::MONTHLY:
        // Bucket starts fall on the 1st, which every month has, so adding a month never shortens
        // the day.
        return time.addMonths(1);
    }
    return time.addDays(1);
}

} // namespace

// Rounds down to the start of the bucket in UTC, whatever time zone the argument carries, matching
// the grouping done in SQL.
QDateTime TimeSeriesAggregator::bucket_start(const QDateTime& time, TimeInterval interval) {
    const QDateTime utc = time.toUTC();
    const QDate day = utc.date();
    switch (interval) {
    case TimeInterval::HOURLY:
        return QDateTime(day, QTime(utc.time().hour(), 0), Qt::UTC);
    case TimeInterval::DAILY:
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    case TimeInterval::WEEKLY:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday moves back 2 days,
        // Sunday 6 and Monday none.
        return QDateTime(day.addDays(1 - day.dayOfWeek()), QTime(0, 0), Qt::UTC);
    case TimeInterval::MONTHLY:
        return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0), Qt::UTC);
    }
    return utc;
}

TimeSeries TimeSeriesAggregator::query(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                       const QDateTime& end, TimeInterval interval) {
    TimeSeries series;
    series.interval = interval;
    series.start_date = start;
    series.end_date = end;
    series.event_type = event_type;
    series.campaign_id = campaign_id;
    // Only the fixed bucket expression is inserted into the text; the values are bound. Both ends
    // of the range are inclusive. The bucket text is zero-padded from year to second, so sorting
    // it as text gives time order. The first bucket may begin before start: with hourly buckets
    // and a start of 10:25, events from 10:25 on are counted under 10:00.
    Statement row = session_.query(QStringLiteral("SELECT %1 AS bucket, COUNT(*) FROM email_events "
                                                  "WHERE campaign_id = ? AND event_type = ? AND event_timestamp >= ? "
                                                  "AND event_timestamp <= ? GROUP BY bucket ORDER BY bucket")
                                       .arg(bucket_sql(interval)),
                                   {campaign_id, event_type, start, end});
    while (row.next()) {
        // A bucket that cannot be read as a time is left out, so its events are missing from the
        // total as well.
        if (const std::optional<QDateTime> bucket = from_db_text(row.text(0)))
            series.add_point(*bucket, row.int64(1));
    }
    logger.info(QStringLiteral("%1 series for campaign %2: %3 buckets, %4 events")
                    .arg(enum_value(interval))
                    .arg(campaign_id)
                    .arg(series.points.size())
                    .arg(series.total()));
    return series;
}

TimeSeries TimeSeriesAggregator::get_hourly_series(qint64 campaign_id, const QString& event_type,
                                                   const QDateTime& start, const QDateTime& end) {
    return query(campaign_id, event_type, start, end, TimeInterval::HOURLY);
}

TimeSeries TimeSeriesAggregator::get_daily_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                                  const QDateTime& end) {
    return query(campaign_id, event_type, start, end, TimeInterval::DAILY);
}

TimeSeries TimeSeriesAggregator::get_weekly_series(qint64 campaign_id, const QString& event_type,
                                                   const QDateTime& start, const QDateTime& end) {
    return query(campaign_id, event_type, start, end, TimeInterval::WEEKLY);
}

TimeSeries TimeSeriesAggregator::get_monthly_series(qint64 campaign_id, const QString& event_type,
                                                    const QDateTime& start, const QDateTime& end) {
    return query(campaign_id, event_type, start, end, TimeInterval::MONTHLY);
}

TimeSeries TimeSeriesAggregator::get_series(qint64 campaign_id, const QString& event_type, const QDateTime& start,
                                            const QDateTime& end, TimeInterval interval) {
    return query(campaign_id, event_type, start, end, interval);
}

QMap<QString, TimeSeries> TimeSeriesAggregator::get_multi_event_series(qint64 campaign_id,
                                                                       const QStringList& event_types,
                                                                       const QDateTime& start, const QDateTime& end,
                                                                       TimeInterval interval) {
    // Runs one query per type. The map is ordered by type name, not by the order of the list, and
    // a type given twice appears once.
    QMap<QString, TimeSeries> out;
    for (const QString& type : event_types)
        out.insert(type, query(campaign_id, type, start, end, interval));
    return out;
}

QMap<QString, TimeSeries> TimeSeriesAggregator::get_engagement_trend(qint64 campaign_id, const QDateTime& start,
                                                                     const QDateTime& end, TimeInterval interval) {
    return get_multi_event_series(campaign_id, {QStringLiteral("open"), QStringLiteral("click")}, start, end, interval);
}

TimeSeries TimeSeriesAggregator::fill_gaps(const TimeSeries& series, qint64 fill_value) {
    // An empty series comes back empty instead of being filled, so a caller cannot count on one
    // point per bucket.
    if (series.points.isEmpty())
        return series;
    // Values are matched by their formatted time, which the probe below produces in the same way.
    // If two points share that text, the later one wins.
    QHash<QString, qint64> values;
    for (const TimeSeriesPoint& point : series.points)
        values.insert(point.datetime_str(), point.value);
    TimeSeries filled = series;
    filled.points.clear();
    const QDateTime end = series.end_date.toUTC();
    // Starts at the bucket containing start_date and includes the one containing end_date. A daily
    // series from the 3rd at 15:00 to the 5th at 09:00 gives points for the 3rd, 4th and 5th, and
    // a day without a value gets fill_value. Points outside that range are not carried over.
    for (QDateTime at = bucket_start(series.start_date, series.interval); at <= end; at = step(at, series.interval)) {
        const TimeSeriesPoint probe{at, 0, {}};
        filled.add_point(at, values.value(probe.datetime_str(), fill_value));
    }
    return filled;
}

} // namespace brevlon
