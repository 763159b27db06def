#include "analytics/CacheInvalidationHandler.h"
#include "analytics/MetricsCache.h"
#include "support/AnalyticsSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;
using Seed = test::AnalyticsSeed;

namespace {

struct Fixture {
    test::TestDatabase db;
    Seed seed{db.session()};
    qint64 campaign = seed.base().campaign("main");
    MetricsCache cache{db.session()};

    Fixture() { db.session().commit(); }

    qint64 rows(const QString& where = "1 = 1") { return seed.base().rows("metrics_cache", where); }
    // Changes the campaign's figures behind the cache's back.
    void add_delivered(int n, const QString& prefix) {
        seed.logs(campaign, "delivered", n, prefix);
        db.session().commit();
    }
};

} // namespace

class TestMetricsCache : public QObject {
    Q_OBJECT
  private slots:
    void campaign_metrics_are_cached_until_invalidated() {
        Fixture f;
        f.add_delivered(2, "a");
        QCOMPARE(f.cache.get_campaign_metrics(f.campaign).delivered, 2);
        f.add_delivered(1, "b");
        QCOMPARE(f.cache.get_campaign_metrics(f.campaign).delivered, 2); // from the cache
        QCOMPARE(
            f.rows("cache_type = 'campaign_metrics' AND cache_key = 'campaign_" + QString::number(f.campaign) + "'"),
            1);
        QCOMPARE(f.cache.get_campaign_metrics(f.campaign, true).delivered, 3);
        QCOMPARE(f.rows(), 1); // rewritten, not added
        f.add_delivered(1, "c");
        f.cache.invalidate_campaign(f.campaign);
        QCOMPARE(f.rows(), 0);
        QCOMPARE(f.cache.get_campaign_metrics(f.campaign).delivered, 4);
    }

    void expired_and_unreadable_entries_are_misses() {
        Fixture f;
        f.add_delivered(1, "a");
        f.cache.get_campaign_metrics(f.campaign);
        f.add_delivered(1, "b");
        const QString past = to_db_text(utc_now().addSecs(-1));
        f.db.session().execute("UPDATE metrics_cache SET expires_at = ?", {past});
        f.db.session().commit();
        QCOMPARE(f.cache.get_campaign_metrics(f.campaign).delivered, 2);

        for (const char* data : {"{not json", R"({"campaign_id": 1})"}) {
            f.db.session().execute("UPDATE metrics_cache SET cache_data = ?", {QString::fromLatin1(data)});
            f.db.session().commit();
            f.add_delivered(1, "c");
            const qint64 expected = f.seed.base().rows("delivery_logs");
            QCOMPARE(f.cache.get_campaign_metrics(f.campaign).delivered, expected);
        }
    }

    void a_miss_never_commits_the_callers_work() {
        Fixture f;
        f.seed.base().subscriber("pending@example.org"); // the caller's unsaved write
        QVERIFY(f.db.session().in_transaction());
        f.cache.get_campaign_metrics(f.campaign);
        f.cache.get_dashboard_summary();
        QCOMPARE(f.rows(), 0); // nothing cached while the caller holds a write
        f.db.session().rollback();
        QCOMPARE(f.seed.base().rows("subscribers"), 0);
        f.cache.get_dashboard_summary();
        QCOMPARE(f.rows(), 1);
    }

    void dashboard_summary_and_invalidation_handler() {
        Fixture f;
        f.seed.base().subscriber("a@example.org");
        f.seed.base().campaign("second");
        f.db.session().execute("UPDATE campaigns SET status = 'sent' WHERE name = 'second'");
        f.db.session().commit();
        const DashboardSummary summary = f.cache.get_dashboard_summary();
        QCOMPARE(summary.total_subscribers, 1);
        QCOMPARE(summary.total_campaigns, 2);
        QCOMPARE(summary.active_campaigns, 1);
        QCOMPARE(f.cache.get_dashboard_summary().calculated_at, summary.calculated_at);

        CacheInvalidationHandler handler(f.cache);
        f.cache.get_campaign_metrics(f.campaign);
        QCOMPARE(f.rows(), 2);
        handler.on_email_event("open", f.campaign);
        QCOMPARE(f.rows("cache_type = 'dashboard_summary'"), 1);
        QCOMPARE(f.rows("cache_type = 'campaign_metrics'"), 0);
        handler.on_email_event("bounce", f.campaign);
        QCOMPARE(f.rows(), 0);
        f.cache.get_dashboard_summary();
        handler.on_campaign_sent(f.campaign);
        QCOMPARE(f.rows("cache_type = 'campaign_metrics'"), 1);
        QCOMPARE(f.rows("cache_type = 'dashboard_summary'"), 0);
    }

    void stats_and_cleanup() {
        Fixture f;
        const QMap<QString, qint64> empty = f.cache.get_cache_stats();
        for (const char* key : {"total_entries", "active_entries", "expired_entries", "campaign_metrics",
                                "dashboard_summary", "date_range_metrics"})
            QCOMPARE(empty.value(key, -1), 0);
        f.cache.get_campaign_metrics(f.campaign);
        f.cache.get_dashboard_summary();
        f.db.session().execute("UPDATE metrics_cache SET expires_at = ? WHERE cache_type = 'dashboard_summary'",
                               {to_db_text(utc_now().addSecs(-5))});
        f.db.session().commit();
        const QMap<QString, qint64> stats = f.cache.get_cache_stats();
        QCOMPARE(stats["total_entries"], 2);
        QCOMPARE(stats["expired_entries"], 1);
        QCOMPARE(stats["active_entries"], 1);
        QCOMPARE(stats["campaign_metrics"], 1);
        QCOMPARE(f.cache.cleanup_expired(), 1);
        QCOMPARE(f.rows(), 1);
        f.cache.invalidate_all();
        QCOMPARE(f.rows(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMetricsCache)
#include "test_metrics_cache.moc"
