#include "analytics/HeatmapDataAggregator.h"
#include "support/LogCapture.h"

#include <QTest>
#include <QTimeZone>

using namespace brevlon;
using Event = HeatmapDataAggregator::Event;

namespace {

// Monday 2026-01-05.
QDateTime monday(int hour, int minute = 0) {
    return QDateTime(QDate(2026, 1, 5), QTime(hour, minute), Qt::UTC);
}

// One of each type at Monday 09:xx, and a second of each on Sunday 23:59.
QList<Event> fixture() {
    QList<Event> out;
    const QStringList types{"open",      "unique_open", "click",      "unique_click", "processed",
                            "delivered", "bounce",      "spamreport", "OPEN"};
    for (const QString& type : types) {
        out << Event{monday(9, 15), type, 1};
        out << Event{monday(0).addDays(6).addSecs(23 * 3600 + 59 * 60), type, 2};
    }
    out << Event{QDateTime(), QStringLiteral("open"), 3}; // no time: nowhere to count it
    return out;
}

} // namespace

class TestHeatmapAggregator : public QObject {
    Q_OBJECT

  private slots:
    void counts_only_its_two_types_by_weekday_and_hour_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("opens: open and unique_open") << 0;
        QTest::newRow("clicks: click and unique_click") << 1;
        QTest::newRow("sends: processed and delivered") << 2;
    }
    void counts_only_its_two_types_by_weekday_and_hour() {
        QFETCH(int, kind);
        const QList<Event> events = fixture();
        const HeatmapData data = kind == 0   ? HeatmapDataAggregator::aggregate_opens(events)
                                 : kind == 1 ? HeatmapDataAggregator::aggregate_clicks(events)
                                             : HeatmapDataAggregator::aggregate_sends(events);
        QCOMPARE(data.get_value(0, 9), 2.0);
        QCOMPARE(data.get_value(6, 23), 2.0);
        double total = 0;
        for (const QList<double>& row : data.matrix())
            for (double cell : row)
                total += cell;
        QCOMPARE(total, 4.0);
    }

    // The time's own weekday and hour count, whatever its zone says in UTC.
    void times_are_taken_as_given() {
        const QDateTime tokyo(QDate(2026, 1, 6), QTime(8, 30), QTimeZone("Asia/Tokyo")); // Mon 23:30 UTC
        const HeatmapData data = HeatmapDataAggregator::aggregate_opens({{tokyo, QStringLiteral("open"), 1}});
        QCOMPARE(data.get_value(1, 8), 1.0);
        QCOMPARE(data.get_value(0, 23), 0.0);
    }

    void logs_how_many_it_counted() {
        test::LogCapture log;
        HeatmapDataAggregator::aggregate_opens(fixture());
        QVERIFY2(log.contains(QStringLiteral("Aggregated 4 events into heatmap")), qPrintable(log.joined()));
        QVERIFY(HeatmapDataAggregator::aggregate_clicks({}).is_empty());
    }
};

QTEST_GUILESS_MAIN(TestHeatmapAggregator)
#include "test_heatmap_aggregator.moc"
