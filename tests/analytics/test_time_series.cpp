/*
 * Checks how stored events become time series: grouping into hour, day, week and month buckets,
 * filling empty buckets, computing summary values and writing the dictionary form. The database
 * cases seed events through AnalyticsSeed and read them with TimeSeriesAggregator, while the gap
 * and summary cases work on series built by hand. Bucket results are compared as lists of text,
 * which fixes their order as well as their values.
 */
#include "analytics/TimeSeriesAggregator.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;
using Seed = test::AnalyticsSeed;

namespace {

// Times are built in UTC so that the bucket limits do not move with the time zone of the machine
// running the test.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Writes each point as "bucket start=value" in series order, so one comparison covers starts,
// values, order and the absence of extra points.
QStringList stamps(const TimeSeries& series) {
    QStringList out;
    for (const TimeSeriesPoint& p : series.points)
        out << QStringLiteral("%1=%2").arg(p.datetime_str()).arg(p.value);
    return out;
}

} // namespace

class TestTimeSeries : public QObject {
    Q_OBJECT
  private slots:
    // The rows group the same four events. Buckets without events are left out, so the days from
    // January 2 to 4 do not appear in the daily row.
    void buckets_data() {
        QTest::addColumn<TimeInterval>("interval");
        QTest::addColumn<QStringList>("expected");
        // Events: Wed 2025-12-31 23:59, Thu 2026-01-01 00:01, 00:30, Mon 2026-01-05 10:00.
        QTest::newRow("hourly") << TimeInterval::HOURLY
                                << QStringList{"2025-12-31 23:00:00=1", "2026-01-01 00:00:00=2",
                                               "2026-01-05 10:00:00=1"};
        QTest::newRow("daily: 23:59 and 00:01 are different days")
            << TimeInterval::DAILY
            << QStringList{"2025-12-31 00:00:00=1", "2026-01-01 00:00:00=2", "2026-01-05 00:00:00=1"};
        // Wednesday December 31 and Thursday January 1 share the week that starts on Monday
        // 2025-12-29, giving 3. January 5 is itself a Monday and opens the next bucket.
        QTest::newRow("weekly: Monday buckets, New Year's week is one")
            << TimeInterval::WEEKLY << QStringList{"2025-12-29 00:00:00=3", "2026-01-05 00:00:00=1"};
        QTest::newRow("monthly") << TimeInterval::MONTHLY
                                 << QStringList{"2025-12-01 00:00:00=1", "2026-01-01 00:00:00=3"};
    }
    void buckets() {
        QFETCH(TimeInterval, interval);
        QFETCH(QStringList, expected);
        test::TestDatabase db;
        Seed seed(db.session());
        const qint64 campaign = seed.base().campaign();
        for (const QDateTime& t :
             {at(2025, 12, 31, 23, 59), at(2026, 1, 1, 0, 1), at(2026, 1, 1, 0, 30), at(2026, 1, 5, 10)})
            seed.event(campaign, {"open", "a@example.org", t});
        // This click shares its minute with an open, so a query that ignored the event type would
        // return a total of 5 instead of 4.
        seed.event(campaign, {"click", "a@example.org", at(2026, 1, 1, 0, 1)});
        seed.event(campaign, {"open", "a@example.org", at(2026, 2, 1)}); // after the end bound
        TimeSeriesAggregator series(db.session());
        const TimeSeries s = series.get_series(campaign, "open", at(2025, 12, 1), at(2026, 1, 31), interval);
        QCOMPARE(stamps(s), expected);
        QCOMPARE(s.total(), 4);
        QCOMPARE(s.event_type, QStringLiteral("open"));
    }

    // The first bucket is the start rounded down to its interval and the last is the one
    // containing the end. The lone real point has value 5, and the fill value -1 cannot be
    // mistaken for a count.
    void fill_gaps_data() {
        QTest::addColumn<TimeInterval>("interval");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("daily, only the middle day")
            << TimeInterval::DAILY << at(2025, 6, 1, 8) << at(2025, 6, 3, 8)
            << QStringList{"2025-06-01 00:00:00=-1", "2025-06-02 00:00:00=5", "2025-06-03 00:00:00=-1"};
        QTest::newRow("hourly") << TimeInterval::HOURLY << at(2025, 6, 2, 8, 30) << at(2025, 6, 2, 10)
                                << QStringList{"2025-06-02 08:00:00=-1", "2025-06-02 09:00:00=5",
                                               "2025-06-02 10:00:00=-1"};
        // Thursday May 29 rounds down to Monday May 26, before the requested start. The end,
        // Tuesday June 10, falls in the week of June 9, so that bucket is included.
        QTest::newRow("weekly from a Thursday starts on its Monday")
            << TimeInterval::WEEKLY << at(2025, 5, 29, 15) << at(2025, 6, 10)
            << QStringList{"2025-05-26 00:00:00=-1", "2025-06-02 00:00:00=5", "2025-06-09 00:00:00=-1"};
        QTest::newRow("monthly") << TimeInterval::MONTHLY << at(2025, 5, 20) << at(2025, 7, 1)
                                 << QStringList{"2025-05-01 00:00:00=-1", "2025-06-01 00:00:00=5",
                                                "2025-07-01 00:00:00=-1"};
    }
    void fill_gaps() {
        QFETCH(TimeInterval, interval);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QStringList, expected);
        TimeSeries s;
        s.interval = interval;
        s.start_date = start;
        s.end_date = end;
        // The point must sit exactly on a bucket start to take its place among the filled ones.
        // The expected rows rely on T0 lying in the 09:00 hour of Monday 2025-06-02.
        s.add_point(TimeSeriesAggregator::bucket_start(Seed::T0, interval), 5);
        const TimeSeries filled = TimeSeriesAggregator::fill_gaps(s, -1);
        QCOMPARE(stamps(filled), expected);

        // A series with a date range but no points stays empty; the range alone does not produce
        // filler points.
        TimeSeries empty = s;
        empty.points.clear();
        QVERIFY(TimeSeriesAggregator::fill_gaps(empty).points.isEmpty());
    }

    void derived_values_and_dict() {
        TimeSeries s;
        // With no points the average is 0 rather than a division by zero, and both extremes are 0.
        QCOMPARE(s.average(), 0.0);
        QCOMPARE(s.max_value(), 0);
        QCOMPARE(s.min_value(), 0);
        // The type is set before any point is added because add_point copies it onto the new
        // point, as the check on points[1] shows.
        s.event_type = "click";
        s.campaign_id = 7;
        s.start_date = at(2025, 6, 1);
        s.end_date = at(2025, 6, 2);
        s.add_point(at(2025, 6, 1), 3);
        s.add_point(at(2025, 6, 2), 1);
        QCOMPARE(s.points[1].event_type, QStringLiteral("click"));
        QCOMPARE(s.average(), 2.0);
        QCOMPARE(s.max_value(), 3);
        QCOMPARE(s.min_value(), 1);
        // Comparing dumped JSON also checks the value types: the interval is a quoted name, the
        // total a bare number. The interval was not set above, so "daily" is the default.
        const auto dict = s.to_dict();
        QCOMPARE(QString::fromStdString(dict["interval"].dump()), "\"daily\"");
        QCOMPARE(QString::fromStdString(dict["total"].dump()), "4");
        QCOMPARE(QString::fromStdString(dict["campaign_id"].dump()), "7");
        QCOMPARE(QString::fromStdString(dict["points"][0].dump()), R"({"timestamp":"2025-06-01 00:00:00","value":3})");
    }

    void engagement_trend_has_open_and_click() {
        test::TestDatabase db;
        Seed seed(db.session());
        const qint64 campaign = seed.base().campaign();
        seed.event(campaign, {"click", "a@example.org", Seed::T0});
        // Start and end are the same instant and the click at that instant is counted, so both
        // bounds are inclusive. The "open" key is present even without open events.
        const auto trend = TimeSeriesAggregator(db.session()).get_engagement_trend(campaign, Seed::T0, Seed::T0);
        QCOMPARE(trend.keys(), QStringList({"click", "open"}));
        QCOMPARE(trend["click"].total(), 1);
        QVERIFY(trend["open"].points.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTimeSeries)
#include "test_time_series.moc"
