/*
 * Checks the dashboard figures, the rate trend, the recipient pages and the heatmap grid against
 * small seeded databases. Each database test fills its own TestDatabase through AnalyticsSeed,
 * runs a query and compares the results with figures worked out by hand. Events are stored in UTC,
 * and the tests of local days and hours switch the process time zone after seeding, so only the
 * reading side sees the new zone.
 */
#include "analytics/CampaignRateTrend.h"
#include "analytics/DashboardQuery.h"
#include "analytics/HeatmapData.h"
#include "analytics/RecipientPageQuery.h"
#include "support/AnalyticsSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <ctime>
#include <tuple>

using namespace brevlon;
using test::AnalyticsSeed;

namespace {

// The zone belongs to the whole process. tzset makes the C library read TZ again; without it,
// local conversions could keep the former zone.
void use_time_zone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

} // namespace

// The dashboard's figures come from grouped statements over the range's
// sent campaigns; rates are pooled over the sums, days and hours are local.
class TestDashboardQuery : public QObject {
    Q_OBJECT

    const QDate day = AnalyticsSeed::T0.date(); // Monday 2025-06-02

    // Written straight to the table, so a test can choose any sending time.
    static void mark_sent(Session& session, qint64 id, const QDateTime& at) {
        session.execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?"), {at, id});
    }

  private slots:
    // Qt Test runs init before and cleanup after each test, even a failed one, so a zone set by
    // one test does not reach the next.
    void init() { use_time_zone("UTC"); }
    void cleanup() { use_time_zone("UTC"); }

    void rates_are_pooled_over_the_campaigns_of_the_range() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 small = seed.base().campaign(QStringLiteral("Small"));
        const qint64 large = seed.base().campaign(QStringLiteral("Large"));
        const qint64 old = seed.base().campaign(QStringLiteral("Old"));
        const qint64 draft = seed.base().campaign(QStringLiteral("Draft"));
        mark_sent(db.session(), small, AnalyticsSeed::T0);
        mark_sent(db.session(), large, AnalyticsSeed::T0.addSecs(3600));
        // Forty days back lies outside the two-day range asked for below, so its 10 deliveries
        // must not show up in the sums.
        mark_sent(db.session(), old, AnalyticsSeed::T0.addDays(-40));
        seed.logs(small, QStringLiteral("delivered"), 100, QStringLiteral("s"));
        seed.logs(large, QStringLiteral("delivered"), 300, QStringLiteral("l"));
        seed.logs(old, QStringLiteral("delivered"), 10, QStringLiteral("o"));
        // Never marked as sent, so its logs stay out of the figures; set to scheduled further
        // down, it becomes the one active campaign.
        seed.logs(draft, QStringLiteral("sent"), 5, QStringLiteral("d"));
        seed.events(small, QStringLiteral("open"), 50, QStringLiteral("poll_"));
        seed.events(large, QStringLiteral("open"), 30, QStringLiteral("poll_"));
        seed.events(large, QStringLiteral("click"), 8, QStringLiteral("poll_"));
        // Seven consenting; one given without a date is not.
        db.session().execute(QStringLiteral("UPDATE subscribers SET consent_given = 0, consent_date = NULL"));
        db.session().execute(QStringLiteral("UPDATE subscribers SET consent_given = 1, consent_date = ? WHERE id <= 7"),
                             {AnalyticsSeed::T0});
        db.session().execute(QStringLiteral("UPDATE subscribers SET consent_given = 1 WHERE id = 8"));
        db.session().execute(QStringLiteral("UPDATE campaigns SET status = 'scheduled' WHERE id = ?"), {draft});

        const DashboardFigures f = DashboardQuery(db.session()).compute(day.addDays(-1), day);
        QCOMPARE(f.campaigns.size(), 2);
        QCOMPARE(f.campaigns.first().name, QStringLiteral("Large")); // newest first
        // 100 from Small plus 300 from Large.
        QCOMPARE(f.delivered, 400);
        QCOMPARE(f.unique_opens, 80);
        // 80 opens over 400 deliveries; the mean of the two rates would give 30.
        QCOMPARE(f.open_rate(), 20.0); // not the mean of 50% and 10%
        // 8 clicks over the same 400.
        QCOMPARE(f.click_rate(), 2.0);
        QCOMPARE(f.bounce_rate(), 0.0);
        QCOMPARE(f.consenting_subscribers, 7);
        QCOMPARE(f.active_campaigns, 1);
        // All opens fall on one day, yet both days of the range have an entry.
        QCOMPARE(f.daily.size(), 2);
        QCOMPARE(f.daily.value(day).opens, 80);
        QCOMPARE(f.daily.value(day).clicks, 8);
        // Row 0 is Monday, and column 9 is the hour of T0 in UTC.
        QCOMPARE(f.open_heatmap.get_value(0, 9), 80.0);

        // A range with no campaigns has a base of zero, and its rates must come out as 0.0 instead
        // of a division by zero.
        const DashboardFigures empty = DashboardQuery(db.session()).compute(day.addDays(5), day.addDays(6));
        QVERIFY(empty.campaigns.isEmpty());
        QCOMPARE(empty.processed, 0);
        QCOMPARE(empty.open_rate(), 0.0);
        QCOMPARE(empty.bounce_rate(), 0.0);
        QVERIFY(empty.open_heatmap.is_empty());
    }

    void without_deliveries_processed_is_the_base() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        mark_sent(db.session(), id, AnalyticsSeed::T0);
        seed.logs(id, QStringLiteral("sent"), 40, QStringLiteral("p"));
        seed.events(id, QStringLiteral("open"), 4, QStringLiteral("poll_"));
        const DashboardFigures f = DashboardQuery(db.session()).compute(day, day);
        QCOMPARE(f.delivered, 0);
        QCOMPARE(f.processed, 40);
        // Nothing was delivered, so the 40 processed messages are the base: 4 of 40 is 10%.
        QCOMPARE(f.open_rate(), 10.0);
    }

    void simulated_events_count_only_when_asked() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        mark_sent(db.session(), id, AnalyticsSeed::T0);
        seed.logs(id, QStringLiteral("delivered"), 10, QStringLiteral("r"));
        seed.events(id, QStringLiteral("open"), 2, QStringLiteral("poll_"));
        // The id prefix tells the two kinds apart: the three "sim_" opens are left out by default,
        // and the two "poll_" opens count.
        seed.events(id, QStringLiteral("open"), 3, QStringLiteral("sim_"));
        DashboardQuery query(db.session());
        QCOMPARE(query.compute(day, day).unique_opens, 2);
        // The heatmap must leave out the same events as the totals.
        QCOMPARE(query.compute(day, day).open_heatmap.get_max(), 2.0);
        // With the flag set, 2 and 3 add up to 5.
        QCOMPARE(query.compute(day, day, true).unique_opens, 5);
        QVERIFY(query.has_simulated_events(id));
    }

    // Sends count the messages the provider took, by their log's local hour; clicks have their own grid.
    void click_and_send_grids_by_local_hour() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        mark_sent(db.session(), id, AnalyticsSeed::T0);
        seed.logs(id, QStringLiteral("delivered"), 3, QStringLiteral("d"));
        seed.logs(id, QStringLiteral("bounced"), 1, QStringLiteral("b"));
        seed.logs(id, QStringLiteral("queued"), 2, QStringLiteral("q")); // never left
        seed.logs(id, QStringLiteral("failed"), 2, QStringLiteral("f")); // refused before sending
        seed.log(id, seed.base().subscriber(QStringLiteral("dropped@example.org")), QStringLiteral("failed"),
                 QStringLiteral("msg-dropped"), AnalyticsSeed::T0.addSecs(3600)); // taken, then dropped
        seed.events(id, QStringLiteral("click"), 2, QStringLiteral("poll_"));
        seed.events(id, QStringLiteral("open"), 1, QStringLiteral("poll_"));

        // Tokyo is nine hours ahead of UTC, so T0 at 09:00 is read as 18:00 on the same Monday.
        use_time_zone("Asia/Tokyo");
        const DashboardFigures f = DashboardQuery(db.session()).compute(day, day);
        // Three delivered and one bounced make 4; the queued logs and the two failed ones from
        // seed.logs add nothing.
        QCOMPARE(f.send_heatmap.get_value(0, 18), 4.0);
        // The dropped message, logged an hour after T0, counts in its own hour although its status
        // is also failed.
        QCOMPARE(f.send_heatmap.get_value(0, 19), 1.0);
        QCOMPARE(f.send_heatmap.get_max(), 4.0);
        QCOMPARE(f.click_heatmap.get_value(0, 18), 2.0);
        QCOMPARE(f.open_heatmap.get_value(0, 18), 1.0);
        QVERIFY(DashboardQuery(db.session()).compute(day.addDays(3), day.addDays(4)).send_heatmap.is_empty());
    }

    // A reader counts once, on the local day of their first open; every day between is present.
    void report_rate_trend_by_local_day() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        // Builds a UTC time counted in days from the date of T0.
        const auto at = [](int day_offset, int hour, int minute = 0) {
            return QDateTime(AnalyticsSeed::T0.date().addDays(day_offset), QTime(hour, minute), Qt::UTC);
        };
        // Gives each event its own id, poll_1 to poll_4.
        int n = 0;
        // Reader a opens and clicks on 2 June and opens again on 3 June, which must not count
        // twice. Reader b opens at 23:30 UTC on 4 June, which is 08:30 on 5 June in Tokyo.
        for (const auto& [type, email, time] :
             {std::tuple{"open", "a@example.org", at(0, 10)}, std::tuple{"click", "a@example.org", at(0, 10, 5)},
              std::tuple{"open", "a@example.org", at(1, 9)}, std::tuple{"open", "b@example.org", at(2, 23, 30)}}) {
            AnalyticsSeed::Event event{QString::fromLatin1(type), QString::fromLatin1(email), time};
            event.event_id = QStringLiteral("poll_%1").arg(++n);
            seed.event(id, event);
        }
        use_time_zone("Asia/Tokyo");
        // The 4 is the base of the rates, so each new reader adds 25 points.
        const QList<CampaignRateTrend::Day> trend = CampaignRateTrend(db.session()).compute(id, 4);
        QStringList got;
        for (const CampaignRateTrend::Day& d : trend)
            got << QStringLiteral("%1 %2 %3").arg(d.day.toString(Qt::ISODate)).arg(d.open_rate).arg(d.click_rate);
        // Rates are running totals: a's 25% carries through the two days without new readers, and
        // b lifts opens to 50% on 5 June while clicks stay at 25%.
        QCOMPARE(got, (QStringList{"2025-06-02 25 25", "2025-06-03 25 25", "2025-06-04 25 25", "2025-06-05 50 25"}));
        // A base of zero gives no trend, and neither does a campaign without events.
        QVERIFY(CampaignRateTrend(db.session()).compute(id, 0).isEmpty());
        QVERIFY(CampaignRateTrend(db.session()).compute(id + 1, 4).isEmpty());
    }

    // Monday 09:00 UTC is Monday 18:00 in Tokyo and Monday 05:00 in New York (summer).
    void days_and_hours_are_local() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        mark_sent(db.session(), id, AnalyticsSeed::T0);
        seed.events(id, QStringLiteral("open"), 1, QStringLiteral("poll_"));
        AnalyticsSeed::Event late{QStringLiteral("open")};
        late.event_id = QStringLiteral("poll_late");
        // Late enough to fall on Tuesday in Tokyo but still on Monday, at 19:30, in New York.
        late.at = QDateTime(day, QTime(23, 30), Qt::UTC);
        seed.event(id, late);

        use_time_zone("Asia/Tokyo");
        // Two local days are needed here, because the late open belongs to the second one.
        DashboardFigures f = DashboardQuery(db.session()).compute(day, day.addDays(1));
        QCOMPARE(f.open_heatmap.get_value(0, 18), 1.0);
        QCOMPARE(f.open_heatmap.get_value(1, 8), 1.0); // 23:30 UTC is Tuesday 08:30 there
        QCOMPARE(f.daily.value(day).opens, 1);
        QCOMPARE(f.daily.value(day.addDays(1)).opens, 1);
        // Local midnight of 2 June in Tokyo is 15:00 UTC on 1 June.
        QCOMPARE(DashboardQuery::range_start(day), QDateTime(day.addDays(-1), QTime(15, 0), Qt::UTC));

        use_time_zone("America/New_York");
        // The same stored rows now fit in a single day, with opens in hours 5 and 19.
        f = DashboardQuery(db.session()).compute(day, day);
        QCOMPARE(f.open_heatmap.get_value(0, 5), 1.0);
        QCOMPARE(f.open_heatmap.get_value(0, 19), 1.0);
        QCOMPARE(DashboardQuery(db.session()).campaign_open_heatmap(id).get_value(0, 5), 1.0);
    }

    void recipients_page_by_fifty_without_deleted_subscribers() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        seed.logs(id, QStringLiteral("delivered"), 121, QStringLiteral("r"));
        // With enforcement off, the delete can leave the subscriber's log row behind, which is the
        // case under test.
        db.session().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        db.session().execute(QStringLiteral("DELETE FROM subscribers WHERE email = 'r1@example.org'"));
        RecipientPageQuery query(db.session());
        // 121 logs less the one whose subscriber is gone.
        QCOMPARE(query.count(id), 120);
        // 120 rows at 50 a page need three pages.
        QCOMPARE(RecipientPageQuery::page_count(120), 3);
        // Even an empty list has one page.
        QCOMPARE(RecipientPageQuery::page_count(0), 1);
        QCOMPARE(query.page(id, 0).size(), 50);
        // Page numbers start at 0, so page 2 is the third and holds the 20 rows left after 100.
        const QList<RecipientRow> last = query.page(id, 2);
        QCOMPARE(last.size(), 20);
        QCOMPARE(last.first().status, QStringLiteral("delivered"));
        QVERIFY(last.first().timestamp.has_value());
    }

    void heatmap_grid_ignores_cells_outside_the_week() {
        // Created first so that it catches the message logged by the refused set_value.
        test::LogCapture log;
        HeatmapData data;
        // Valid days run from 0 to 6 and hours from 0 to 23, so this and the next call each miss
        // by one and must store nothing.
        data.set_value(7, 0, 5.0);
        data.set_value(0, 24, 5.0);
        QVERIFY(data.is_empty());
        QVERIFY(log.contains(QStringLiteral("Invalid day 7 or hour 0")));
        // Reading outside the grid gives 0.0.
        QCOMPARE(data.get_value(-1, 3), 0.0);
        // The last valid cell, at the far corner of the grid.
        data.set_value(6, 23, 2.5);
        QCOMPARE(data.get_max(), 2.5);
        QCOMPARE(data.matrix().size(), 7);
        QCOMPARE(data.matrix().at(6).at(23), 2.5);
        // 09:00 and 09:10 share an hour, so their values are added: 1 and 2 make 3.
        const HeatmapData summed =
            HeatmapData::from_events({{AnalyticsSeed::T0, 1.0}, {AnalyticsSeed::T0.addSecs(600), 2.0}});
        QCOMPARE(summed.get_value(0, 9), 3.0);
    }
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDashboardQuery)
#include "test_dashboard_query.moc"
