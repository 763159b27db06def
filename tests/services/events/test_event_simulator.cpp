/*
 * Runs the simulator against a test database and reads the results back with SQL. Each test seeds
 * delivery logs, lets the simulator invent events for those still "sent", then compares the
 * returned counters with the log statuses and the rows in email_events. Rates are set to 0 or 1
 * throughout, so the expected numbers are exact although the simulator works with rates. The last
 * test mixes simulated and real events to show which of them a reset may remove.
 */
#include "services/events/EventSimulator.h"
#include "support/AnalyticsSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;
using Seed = test::AnalyticsSeed;

namespace {

// Callers pass the rates in the order delivery, open, click, bounce. Spam comes last and defaults
// to 0, so only the tests that need reports have to name it.
SimulationConfig quick(double delivery, double open, double click, double bounce, double spam = 0.0) {
    SimulationConfig c;
    c.delivery_rate = delivery;
    c.open_rate = open;
    c.click_rate = click;
    c.bounce_rate = bounce;
    c.spam_report_rate = spam;
    c.event_delay_ms = 0;
    return c;
}

// Member order matters: the seed and the simulator take their session from db, and the campaign is
// created through the seed, so db has to be constructed first and destroyed last.
struct Fixture {
    test::TestDatabase db;
    Seed seed{db.session()};
    qint64 campaign = seed.base().campaign("main");
    EventSimulator simulator{db.session(), quick(1, 1, 1, 0)};

    // Returns the id of the new log row, which the tests later hand to status_of().
    qint64 log(const QString& status, const QString& message_id, const QString& email) {
        return seed.log(campaign, seed.base().subscriber(email), status, message_id);
    }
    // The argument is placed in the query as an SQL condition; the default "1 = 1" is true for
    // each row and so counts the whole table.
    qint64 events(const QString& where = "1 = 1") { return seed.base().rows("email_events", where); }
};

} // namespace

class TestEventSimulator : public QObject {
    Q_OBJECT
  private slots:
    void every_sent_log_is_followed_to_its_end() {
        Fixture f;
        const qint64 a = f.log("sent", "m-a", "a@example.org");
        const qint64 b = f.log("sent", "m-b", "b@example.org");
        const qint64 done = f.log("delivered", "m-c", "c@example.org");
        QList<QPair<qint64, qint64>> progress;
        f.simulator.set_progress_callback([&](qint64 at, qint64 total) { progress.append({at, total}); });
        const SimulationResult r = f.simulator.simulate_campaign_events(f.campaign);
        // Only the two "sent" logs count. With rates of 1 each gets a delivery, an open and a
        // click, so 2 logs make 2 * 3 = 6 events.
        QCOMPARE(r.total_emails, 2);
        QCOMPARE(r.delivered, 2);
        QCOMPARE(r.opened, 2);
        QCOMPARE(r.clicked, 2);
        QCOMPARE(r.events_created, 6);
        QCOMPARE(r.sync_result->created, 6);
        // Progress is reported once per log and counts from 1, so the last call has both numbers
        // equal.
        QCOMPARE(progress, (QList<QPair<qint64, qint64>>{{1, 2}, {2, 2}}));
        QCOMPARE(f.seed.status_of(a), "clicked");
        QCOMPARE(f.seed.status_of(b), "clicked");
        QCOMPARE(f.seed.status_of(done), "delivered");
        // An underscore is a wildcard in LIKE, hence the escape. The length of 20 includes the
        // four characters of "sim_", leaving 16 for the rest.
        QCOMPARE(f.events("sg_event_id LIKE 'sim\\_%' ESCAPE '\\' AND length(sg_event_id) = 20"), 6);
        QCOMPARE(f.events("event_type = 'click' AND url LIKE 'https://www.example.org/%' AND ip LIKE '192.168.%'"), 2);
        // Opens lie minutes to hours after delivery.
        QCOMPARE(f.events("event_type = 'open' AND event_timestamp <= (SELECT MAX(event_timestamp) FROM email_events "
                          "WHERE event_type = 'delivered')"),
                 0);
    }

    void draws_data() {
        QTest::addColumn<double>("bounce");
        QTest::addColumn<double>("spam");
        QTest::addColumn<double>("delivery");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("events");
        // Three logs with one event each give 3. Delivery is also 1.0 here, so the row shows that
        // a bounce replaces the delivery, open and click instead of adding to them.
        QTest::newRow("all bounce") << 1.0 << 0.0 << 1.0 << "bounced" << qint64(3);
        QTest::newRow("all reported") << 0.0 << 1.0 << 1.0 << "failed" << qint64(3);
        QTest::newRow("nothing happens") << 0.0 << 0.0 << 0.0 << "sent" << qint64(0);
    }
    void draws() {
        QFETCH(double, bounce);
        QFETCH(double, spam);
        QFETCH(double, delivery);
        QFETCH(QString, status);
        QFETCH(qint64, events);
        Fixture f;
        QList<qint64> logs;
        for (const char* email : {"a@example.org", "b@example.org", "c@example.org"})
            logs << f.log("sent", QStringLiteral("m-") + email, email);
        // The configuration passed here applies in place of the one the fixture gave the
        // simulator.
        const SimulationResult r =
            f.simulator.simulate_campaign_events(f.campaign, quick(delivery, 1, 1, bounce, spam));
        QCOMPARE(r.events_created, events);
        // Bounces and failures must account for all events, so a stray delivery or open would
        // break the equality.
        QCOMPARE(r.bounced + r.failed, events);
        for (qint64 log : logs)
            QCOMPARE(f.seed.status_of(log), status);
        if (status == "bounced")
            QCOMPARE(f.events("bounce_type IN ('hard', 'soft', 'blocked') AND bounce_reason LIKE '55%'"), 3);
    }

    void logs_without_their_own_id_are_told_apart() {
        Fixture f;
        // Two sends answered without a message id share the stored "unknown".
        const qint64 a = f.log("sent", "unknown", "a@example.org");
        const qint64 b = f.log("sent", "unknown", "b@example.org");
        const SimulationResult r = f.simulator.simulate_campaign_events(f.campaign);
        QVERIFY(r.sync_result->errors.isEmpty());
        QCOMPARE(f.seed.status_of(a), "clicked");
        QCOMPARE(f.seed.status_of(b), "clicked");
        // Such a log gets a message id built from its own row id: log 7 would use "sim_7". That
        // keeps the three events of each log apart from those of the other.
        QCOMPARE(f.events("sg_message_id = 'sim_" + QString::number(a) + "' AND email = 'a@example.org'"), 3);
    }

    void nothing_to_simulate() {
        Fixture f;
        f.log("delivered", "m1", "a@example.org");
        const SimulationResult r = f.simulator.simulate_campaign_events(f.campaign);
        QCOMPARE(r.total_emails, 0);
        // With no "sent" log there is no sync and the optional result stays empty, so callers must
        // check it before dereferencing.
        QVERIFY(!r.sync_result);

        test::LogCapture capture;
        const DeliveryLog log = *DeliveryLogRepository(f.db.session()).get_by_id(f.log("sent", "m2", "b@example.org"));
        // An unsupported type is logged and yields an empty result; it neither throws nor stores a
        // row.
        QCOMPARE(f.simulator.simulate_single_event(log, "spamreport").processed, 0);
        QVERIFY(capture.contains("Unknown event type: spamreport"));
        QCOMPARE(f.events(), 0);
        const EventSyncResult one = f.simulator.simulate_single_event(log, "bounce");
        QCOMPARE(one.created, 1);
        QCOMPARE(f.seed.status_of(*log.id()), "bounced");
    }

    void reset_touches_only_what_the_simulation_made() {
        Fixture f;
        const qint64 simulated = f.log("sent", "m-sim", "a@example.org");
        const qint64 real = f.log("sent", "m-real", "b@example.org");
        const qint64 failed_at_send = f.log("failed", QString(), "c@example.org");
        f.simulator.simulate_campaign_events(f.campaign);
        // Simulated events alone do not make a campaign count as having real ones.
        QVERIFY(!f.simulator.has_real_events(f.campaign));
        // A real event of the provider, reported with its per-recipient suffix.
        f.seed.event(f.campaign, {"delivered", "b@example.org", Seed::T0, "poll_x", "m-real.filter1"});
        QVERIFY(f.simulator.has_real_events(f.campaign));

        const SimulationReset reset = f.simulator.reset_simulation(f.campaign);
        // Both logs were simulated, 2 * 3 = 6 events, and all six go. Only m-sim returns to
        // "sent": m-real keeps "clicked" because a real event refers to it, and the log that
        // failed at sending was never simulated.
        QCOMPARE(reset.events_removed, 6);
        QCOMPARE(reset.logs_reset, 1);
        QCOMPARE(f.seed.status_of(simulated), "sent");
        QCOMPARE(f.seed.status_of(real), "clicked");
        QCOMPARE(f.seed.status_of(failed_at_send), "failed");
        QCOMPARE(f.events(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEventSimulator)
#include "test_event_simulator.moc"
