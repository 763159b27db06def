#include "analytics/EventAggregator.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;
using Seed = test::AnalyticsSeed;

namespace {

struct Fixture {
    test::TestDatabase db;
    Seed seed{db.session()};
    EventAggregator aggregator{db.session()};
    qint64 campaign = seed.base().campaign("main");
    qint64 other = seed.base().campaign("other");
};

} // namespace

class TestEventAggregator : public QObject {
    Q_OBJECT
  private slots:
    void empty_campaign_is_all_zero() {
        Fixture f;
        const CampaignMetrics m = f.aggregator.get_campaign_metrics(f.campaign);
        CampaignMetrics zero;
        zero.campaign_id = f.campaign;
        QCOMPARE(m, zero);
        for (double rate :
             {m.delivery_rate(), m.open_rate(), m.click_rate(), m.bounce_rate(), m.spam_rate(), m.unsubscribe_rate()})
            QCOMPARE(rate, 0.0);
    }

    void counts_from_logs() {
        Fixture f;
        f.seed.logs(f.campaign, "sent", 10, "s");
        f.seed.logs(f.campaign, "delivered", 40, "d");
        f.seed.logs(f.campaign, "opened", 30, "o");
        f.seed.logs(f.campaign, "clicked", 10, "c");
        f.seed.logs(f.campaign, "bounced", 5, "b");
        f.seed.logs(f.campaign, "failed", 3, "f");
        f.seed.logs(f.campaign, "queued", 4, "q");
        f.seed.logs(f.campaign, "unsubscribed", 2, "u");
        f.seed.logs(f.other, "delivered", 7, "x");
        const CampaignMetrics m = f.aggregator.get_campaign_metrics(f.campaign);
        // Unsubscribed logs were delivered first, so they count as delivered.
        QCOMPARE(m.delivered, 82);
        QCOMPARE(m.bounces, 5);
        QCOMPARE(m.processed, 97);
        QVERIFY(qAbs(m.delivery_rate() - 82.0 / 97.0 * 100.0) < 1e-9);
        QVERIFY(qAbs(m.bounce_rate() - 5.0 / 97.0 * 100.0) < 1e-9);
    }

    void larger_source_wins_and_messages_count_once() {
        Fixture f;
        f.seed.logs(f.campaign, "delivered", 80, "d");
        f.seed.events(f.campaign, "delivered", 120);
        QCOMPARE(f.aggregator.get_campaign_metrics(f.campaign).delivered, 120);

        Fixture g;
        g.seed.logs(g.campaign, "delivered", 1, "d");
        // One message reported by the summary and again as an event, and a
        // second message known only by its unsubscribe: two delivered messages.
        for (const QString& id : {QStringLiteral("poll_m1_delivered"), QStringLiteral("poll_m1_delivered_t")})
            g.seed.event(g.campaign, {"delivered", "a@example.org", Seed::T0, id, "m1"});
        g.seed.event(g.campaign, {"unsubscribe", "b@example.org", Seed::T0, "u1", "m2"});
        for (const QString& id : {QStringLiteral("b1"), QStringLiteral("b2")})
            g.seed.event(g.campaign, {"bounce", "c@example.org", Seed::T0, id, "m3"});
        const CampaignMetrics m = g.aggregator.get_campaign_metrics(g.campaign);
        QCOMPARE(m.delivered, 2);
        QCOMPARE(m.bounces, 1);
        QCOMPARE(m.unsubscribes, 1);
        QCOMPARE(m.unsubscribe_rate(), 50.0);
    }

    void engagement_counts_and_unique_readers() {
        Fixture f;
        f.seed.logs(f.campaign, "delivered", 4, "d");
        for (int i = 0; i < 3; ++i)
            f.seed.event(f.campaign, {"open", "a@example.org"});
        f.seed.event(f.campaign, {"open", "b@example.org"});
        f.seed.event(f.campaign, {"click", "a@example.org", Seed::T0, {}, {}, "https://example.org/donate"});
        f.seed.event(f.campaign, {"click", "a@example.org", Seed::T0, {}, {}, "https://example.org/donate"});
        f.seed.event(f.campaign, {"click", "b@example.org", Seed::T0, {}, {}, "https://example.org/events"});
        f.seed.event(f.campaign, {"click", "c@example.org"}); // no url
        f.seed.event(f.campaign, {"spamreport"});
        f.seed.event(f.campaign, {"dropped"});
        f.seed.event(f.campaign, {"deferred"});
        f.seed.event(f.campaign, {"group_unsubscribe"});
        const CampaignMetrics m = f.aggregator.get_campaign_metrics(f.campaign);
        QCOMPARE(m.opens, 4);
        QCOMPARE(m.unique_opens, 2);
        QCOMPARE(m.clicks, 4);
        QCOMPARE(m.unique_clicks, 3);
        QCOMPARE(m.open_rate(), 50.0);
        QCOMPARE(m.spam_reports, 1);
        QCOMPARE(m.dropped, 1);
        QCOMPARE(m.deferred, 1);
        QCOMPARE(m.unsubscribes, 0);
        QCOMPARE(f.aggregator.get_open_count(f.campaign), 2);
        QCOMPARE(f.aggregator.get_open_count(f.campaign, false), 4);
        QCOMPARE(f.aggregator.get_click_count(f.campaign), 3);
        QCOMPARE(f.aggregator.get_spam_report_count(f.campaign), 1);
        const auto urls = f.aggregator.get_click_urls(f.campaign);
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls[0], qMakePair(QStringLiteral("https://example.org/donate"), qint64(2)));
        QCOMPARE(f.aggregator.get_click_urls(f.campaign, 1).size(), 1);
    }

    void simulated_events_can_be_left_out() {
        Fixture f;
        f.seed.logs(f.campaign, "delivered", 2, "d");
        f.seed.event(f.campaign, {"open", "a@example.org", Seed::T0, "sim_0123abcd"});
        f.seed.event(f.campaign, {"open", "b@example.org", Seed::T0, {}});
        f.seed.event(f.campaign, {"open", "c@example.org", Seed::T0, "poll_m_open_1"});
        f.seed.event(f.campaign, {"open", "d@example.org", Seed::T0, "simple-id"}); // not the simulator's prefix
        QCOMPARE(f.aggregator.get_campaign_metrics(f.campaign).unique_opens, 4);
        const CampaignMetrics real = f.aggregator.get_campaign_metrics(f.campaign, {}, {}, true);
        QCOMPARE(real.unique_opens, 2);
        QCOMPARE(real.delivered, 2); // logs are never reduced
    }

    void bounds_filter_logs_and_events() {
        Fixture f;
        const qint64 sub = f.seed.base().subscriber("a@example.org");
        f.seed.log(f.campaign, sub, "delivered", "m1", Seed::T0);
        f.seed.log(f.campaign, sub, "delivered", "m2", Seed::T0.addDays(2));
        f.seed.event(f.campaign, {"open", "a@example.org", Seed::T0});
        f.seed.event(f.campaign, {"open", "b@example.org", Seed::T0.addDays(1)});
        f.seed.event(f.campaign, {"open", "c@example.org", Seed::T0.addDays(2).addSecs(1)});
        const CampaignMetrics m = f.aggregator.get_campaign_metrics(f.campaign, Seed::T0, Seed::T0.addDays(2));
        QCOMPARE(m.delivered, 2); // both bounds included
        QCOMPARE(m.opens, 2);
        QCOMPARE(f.aggregator.get_open_count(f.campaign, true, Seed::T0.addSecs(1)), 2);
        QCOMPARE(f.aggregator.get_delivery_count(f.campaign, {}, Seed::T0), 1);
    }

    void many_campaigns_in_one_pass_match_single_reads() {
        Fixture f;
        const qint64 third = f.seed.base().campaign("third");
        f.seed.logs(f.campaign, "delivered", 3, "a");
        f.seed.logs(f.other, "bounced", 2, "b");
        f.seed.events(f.other, "open", 2);
        f.seed.events(third, "click", 1);
        const qint64 silent = f.seed.base().campaign("silent");
        const auto all = f.aggregator.get_metrics_for_campaigns({});
        QCOMPARE(all.size(), size_t(3));
        for (qint64 id : {f.campaign, f.other, third})
            QCOMPARE(all.at(id), f.aggregator.get_campaign_metrics(id));
        const auto some = f.aggregator.get_metrics_for_campaigns({f.other, silent});
        QCOMPARE(some.size(), size_t(1));
        QCOMPARE(some.at(f.other).bounces, 2);
    }

    void daily_breakdown_bounces_and_engagement() {
        Fixture f;
        const qint64 sub = f.seed.base().subscriber("reader@example.org");
        f.seed.event(f.campaign, {"delivered", "reader@example.org", Seed::T0.addSecs(-60)});
        f.seed.event(f.campaign, {"open", "reader@example.org", Seed::T0});
        f.seed.event(f.campaign, {"open", "reader@example.org", Seed::T0.addDays(1)});
        f.seed.event(f.campaign, {"bounce", "x@example.org", Seed::T0, {}, {}, {}, "hard"});
        f.seed.event(f.campaign, {"bounce", "y@example.org", Seed::T0, {}, {}, {}, "soft"});
        f.seed.event(f.campaign, {"spamreport", "y@example.org", Seed::T0.addDays(5)});
        f.db.session().execute("UPDATE email_events SET subscriber_id = ? WHERE email = 'reader@example.org'", {sub});
        const DateRangeMetrics daily =
            f.aggregator.get_daily_metrics(f.campaign, Seed::T0.addDays(-1), Seed::T0.addDays(1));
        QCOMPARE(daily.daily_metrics.keys(), QStringList({"2025-06-02", "2025-06-03"}));
        QCOMPARE(daily.daily_metrics["2025-06-02"]["open"], 1);
        QCOMPARE(daily.total_opens, 2);
        QCOMPARE(daily.total_delivered, 1);
        QCOMPARE(daily.total_bounces, 2);
        QCOMPARE(f.aggregator.get_bounce_count(f.campaign), 2);
        QCOMPARE(f.aggregator.get_bounce_count(f.campaign, "hard"), 1);
        QCOMPARE(f.aggregator.get_subscriber_engagement(sub), (QMap<QString, qint64>{{"delivered", 1}, {"open", 2}}));
        QVERIFY(f.aggregator.get_subscriber_engagement(sub, f.other).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEventAggregator)
#include "test_event_aggregator.moc"
