/*
 * Runs one campaign through the real workers: SendWorker delivers it to six new subscribers,
 * ActivitySyncWorker fetches the provider's activity, and the delivery log and EventAggregator are
 * read to compare the totals. The steps build on each other through one test database, so rows are
 * committed before the workers start and the sync follows the send. A repeated sync at the end
 * must leave the metrics as they were.
 */
#include "analytics/EventAggregator.h"
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/sendgrid/ActivitySyncWorker.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/SendWorker.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

// A campaign sent through the provider fake by the real send path, synced
// from its activity API, and read back by the aggregator.
class TestSyncEndToEnd : public QObject {
    Q_OBJECT
    test::TestPeers peers = test::TestPeers::from_env();

    ClientConfig config() const {
        ClientConfig c;
        c.api_key = peers.api_key;
        c.base_url = peers.api_base_url;
        c.timeout = 10;
        return c;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void sent_campaign_shows_the_providers_counts_and_rates() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        test::TestDatabase db;
        Session& session = db.session();
        const QString sender_address = test::TestPeers::unique_address("appeal");
        Campaign campaign("Winter appeal", "Hello {{first_name}}", "<p>Dear {{first_name}}, thank you.</p>");
        campaign.set_from_email(sender_address);
        CampaignRepository(session).create(campaign);
        QList<qint64> recipients;
        QMap<QString, qint64> by_kind;
        // Each kind seeds an address with its own expected outcome. The kind "reader" appears
        // twice, so unique_address has to return a different address on each call.
        for (const char* kind : {"open", "click", "bounce", "not_delivered", "reader", "reader"}) {
            Subscriber s(test::TestPeers::unique_address(kind), "Ann");
            s.give_consent();
            SubscriberRepository(session).create(s);
            recipients << *s.id();
            by_kind.insert(kind, *s.id());
        }
        // The workers are given ids and no session, so the campaign and subscribers must be
        // committed before they can be looked up.
        session.commit();

        SendWorker send(*campaign.id(), recipients,
                        std::make_shared<SendGridSender>(std::make_shared<SendGridClient>(config())),
                        std::make_shared<RateLimiter>(1000));
        // A spy records only signals emitted after it is built, so it comes before run(). Calling
        // run() directly keeps the work on this thread, and no event loop is needed.
        QSignalSpy sent(&send, &SendWorker::finished);
        send.run();
        QCOMPARE(sent.size(), 1);
        // Right after sending, all six count as sent, including those that the sync later turns
        // into a bounce or a failure.
        QCOMPARE(DeliveryLogRepository(session).get_campaign_stats(*campaign.id())["sent"], 6);

        ActivitySyncWorker sync(config());
        QSignalSpy synced(&sync, &ActivitySyncWorker::finished);
        QSignalSpy failed(&sync, &ActivitySyncWorker::error);
        sync.run();
        // The message is taken from the first error only if there is one, because first() must not
        // be called on an empty list.
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QCOMPARE(synced.size(), 1);
        const SyncResult result = synced.first().first().value<SyncResult>();
        QCOMPARE(result.campaigns_synced, 1);
        QVERIFY(result.errors.isEmpty());

        // The log counts a recipient under one status: 1 opened + 1 clicked + 1 bounced + 1 failed
        // + 2 delivered = 6.
        const QMap<QString, qint64> stats = DeliveryLogRepository(session).get_campaign_stats(*campaign.id());
        QCOMPARE(stats["opened"], 1);
        QCOMPARE(stats["clicked"], 1);
        QCOMPARE(stats["bounced"], 1);
        QCOMPARE(stats["failed"], 1);
        QCOMPARE(stats["delivered"], 2);

        // Metrics count events, so opens reach 2 here although the log shows one recipient as
        // opened. Of 6 processed, 1 bounce and 1 drop leave 4 delivered.
        const CampaignMetrics m = EventAggregator(session).get_campaign_metrics(*campaign.id());
        QCOMPARE(m.processed, 6);
        QCOMPARE(m.delivered, 4);
        QCOMPARE(m.bounces, 1);
        QCOMPARE(m.dropped, 1);
        QCOMPARE(m.opens, 2);
        QCOMPARE(m.unique_opens, 2);
        QCOMPARE(m.unique_clicks, 1);
        // Open and click rates are shares of delivered mail, 2/4 and 1/4. The delivery and bounce
        // rates below are shares of processed mail, 4/6 and 1/6, and are compared as rounded text
        // because they have no exact decimal form.
        QCOMPARE(m.open_rate(), 50.0);
        QCOMPARE(m.click_rate(), 25.0);
        QCOMPARE(QString::number(m.delivery_rate(), 'f', 2), "66.67");
        QCOMPARE(QString::number(m.bounce_rate(), 'f', 2), "16.67");

        // A second sync finds every event stored already.
        ActivitySyncWorker again(config());
        QSignalSpy again_done(&again, &ActivitySyncWorker::finished);
        again.run();
        QCOMPARE(again_done.first().first().value<SyncResult>().events_created, 0);
        QCOMPARE(EventAggregator(session).get_campaign_metrics(*campaign.id()), m);
    }
};

QTEST_GUILESS_MAIN(TestSyncEndToEnd)
#include "test_sync_end_to_end.moc"
