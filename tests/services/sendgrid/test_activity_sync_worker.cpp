/*
 * Runs ActivitySyncWorker from sent messages to stored events. Fixture sends through the provider
 * fake and logs each message as sent; run() commits, lets the worker poll and save, and collects
 * its signals. The tests then read the delivery logs, the figures of EventAggregator and the
 * collected signals. The worker gets a configuration and campaign ids but no session, so whatever
 * it is to find must be committed before it starts.
 */
#include "analytics/EventAggregator.h"
#include "database/Database.h"
#include "services/sendgrid/ActivitySyncWorker.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "utils/DateTimeText.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

namespace {

// Messages sent through the provider fake, with their delivery logs written
// as the send path writes them.
struct Fixture {
    // Held by reference, so the peers, a member of the test class, must outlive the fixture.
    const test::TestPeers& peers;
    // Has to stay above seed, whose initialiser takes this database's session; members are
    // initialised in the order they are declared.
    test::TestDatabase db;
    test::AnalyticsSeed seed{db.session()};
    QString from = test::TestPeers::unique_address("sync");

    explicit Fixture(const test::TestPeers& p) : peers(p) {}

    ClientConfig config(const QString& key_switch = QString()) const {
        ClientConfig c;
        c.api_key = key_switch.isEmpty() ? peers.api_key : peers.api_key_with(key_switch);
        c.base_url = peers.api_base_url;
        c.timeout = 5;
        return c;
    }
    qint64 campaign(const QString& name, const QString& sender) {
        const qint64 id = seed.base().campaign(name);
        // The sender stored here has to match the one given to send() if the campaign's messages
        // are to be found by sender.
        db.session().execute("UPDATE campaigns SET from_email = ?, status = 'failed' WHERE id = ?", {sender, id});
        return id;
    }
    // Sends to "<local_part>+tag@example.org" and logs it as sent; returns the log id.
    qint64 send(qint64 campaign_id, const QString& local_part, const QString& sender) {
        // The local part decides what becomes of the message at the fake: "bounce" bounces,
        // "not_delivered" is dropped, "open" is delivered and opened, "reader" is just delivered.
        const QString to = test::TestPeers::unique_address(local_part);
        auto client = std::make_shared<SendGridClient>(config());
        const SendResult sent = SendGridSender(client).send(EmailMessage(to, "Hello", "<p>Hi</p>", sender, "Test"));
        const qint64 subscriber = seed.base().subscriber(to);
        // The provider's message id is the link from a polled message back to this log, and the
        // current time makes the send recent enough to be polled.
        return seed.log(campaign_id, subscriber, "sent", sent.message_id, utc_now());
    }
    // What one run signalled. The result is set by finished() alone, so an empty one means that
    // the run did not get that far, and error then holds the reason.
    struct Run {
        std::optional<SyncResult> result;
        QString error;
        QStringList progress;
    };
    // With no ids given, the worker chooses the campaigns itself from the logged sends.
    Run run(const QString& key_switch = QString(), QList<qint64> ids = {}) {
        db.session().commit();
        ActivitySyncWorker worker(config(key_switch), ids);
        Run out;
        // These connections name no receiver object, so Qt calls the lambdas directly in the
        // emitting thread. As run() is called here and not on a thread of its own, out is complete
        // when it returns.
        QObject::connect(&worker, &ActivitySyncWorker::finished, [&](const SyncResult& r) { out.result = r; });
        QObject::connect(&worker, &ActivitySyncWorker::error, [&](const QString& e) { out.error = e; });
        QObject::connect(&worker, &ActivitySyncWorker::progress, [&](const QString& t) { out.progress << t; });
        worker.run();
        return out;
    }
    QString status(qint64 log) { return seed.status_of(log); }
    QString error_of(qint64 log) {
        return db.session().scalar("SELECT error_message FROM delivery_logs WHERE id = ?", {log}).toString();
    }
};

} // namespace

class TestActivitySyncWorker : public QObject {
    Q_OBJECT
    test::TestPeers peers = test::TestPeers::from_env();

  private slots:
    void sync_moves_logs_and_stores_each_event_once() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 c = f.campaign("Appeal", f.from);
        const qint64 open = f.send(c, "open", f.from);
        const qint64 bounce = f.send(c, "bounce", f.from);
        const qint64 dropped = f.send(c, "not_delivered", f.from);
        const qint64 plain = f.send(c, "reader", f.from);

        Fixture::Run first = f.run();
        QVERIFY2(first.result, qPrintable(first.error));
        QCOMPARE(first.result->campaigns_synced, 1);
        QVERIFY(first.result->errors.isEmpty());
        QCOMPARE(first.progress.first(), "Syncing events for: Appeal");
        QCOMPARE(f.status(open), "opened");
        QCOMPARE(f.status(bounce), "bounced");
        QCOMPARE(f.error_of(bounce), "550 5.1.1 The email account does not exist");
        QCOMPARE(f.status(dropped), "failed");
        QCOMPARE(f.error_of(dropped), "Invalid");
        QCOMPARE(f.status(plain), "delivered");

        const CampaignMetrics m = EventAggregator(f.db.session()).get_campaign_metrics(c);
        QCOMPARE(m.processed, 4); // every message, the dropped one too, was processed
        // The opened message and the plain one were delivered, the other two were not. One of the
        // two was opened, so the rate is 1 / 2 = 50%.
        QCOMPARE(m.delivered, 2);
        QCOMPARE(m.bounces, 1);
        QCOMPARE(m.unique_opens, 1);
        QCOMPARE(m.open_rate(), 50.0);

        // The same answers give the same event ids and the statuses already stand, so a second run
        // has nothing to store or to move.
        const Fixture::Run again = f.run();
        QVERIFY(again.result);
        QCOMPARE(again.result->events_created, 0);
        QCOMPARE(again.result->deliveries_updated, 0);
    }

    void list_answer_and_advancing_messages() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 c = f.campaign("List", f.from);
        const qint64 click = f.send(c, "click", f.from);
        const qint64 advancing = f.send(c, "advancing", f.from);
        QStringList seen;
        // The "advancing" message moves on one step at the fake between polls; the first poll
        // still finds it as sent.
        for (int poll = 0; poll < 4; ++poll) {
            const Fixture::Run run = f.run("listshape");
            QVERIFY2(run.result, qPrintable(run.error));
            seen << f.status(advancing);
        }
        QCOMPARE(f.status(click), "clicked");
        QCOMPARE(seen, QStringList({"sent", "delivered", "opened", "clicked"}));
        const CampaignMetrics m = EventAggregator(f.db.session()).get_campaign_metrics(c);
        QCOMPARE(m.delivered, 2);
        // After four polls the two messages have two opens in all, so repeated answers add no
        // further events. Two unique clicks on two delivered messages make 100%.
        QCOMPARE(m.opens, 2);
        QCOMPARE(m.unique_clicks, 2);
        QCOMPARE(m.click_rate(), 100.0);
    }

    void truncated_answers_are_reported() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 c = f.campaign("Big", f.from);
        f.send(c, "reader", f.from);
        const Fixture::Run run = f.run("fill");
        QVERIFY(run.result);
        // A cut-off answer is a warning and not an error: the run still finishes and keeps what it
        // received.
        QCOMPARE(run.result->warnings, QStringList{"Big: more than 500 messages, only the newest 500 synced"});
        QCOMPARE(run.result->events_created, 2); // processed and delivered of our message; fillers match no log of ours
    }

    void refused_key_or_every_campaign_failing_is_an_error() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 c = f.campaign("Appeal", f.from);
        f.send(c, "reader", f.from);
        // There is just one campaign, so its failure means that all have failed. The run then ends
        // with error(), naming the campaign, and gives no result.
        const Fixture::Run refused = f.run("http401");
        QVERIFY(!refused.result);
        QCOMPARE(refused.error, "Appeal: Authentication failed - check API key");
        const Fixture::Run limited = f.run("http429");
        QVERIFY(!limited.result);
        QCOMPARE(limited.error, "Appeal: Rate limited - try again later");
    }

    void campaigns_come_from_recent_sends() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 recent = f.campaign("Recent", f.from); // "failed": stopped by the daily limit
        const qint64 log = f.send(recent, "reader", f.from);
        const qint64 old_one = f.campaign("Old", f.from);
        // A send eight days back is too old for its campaign to be polled.
        f.seed.log(old_one, f.seed.base().subscriber("old@example.org"), "sent", "old-id", utc_now().addDays(-8));
        const qint64 unknown = f.campaign("No ids", f.from);
        // The text "unknown" does not count as a message id, so this campaign is passed over
        // although its send is recent.
        f.seed.log(unknown, f.seed.base().subscriber("u@example.org"), "sent", "unknown", utc_now());
        f.campaign("Never sent", f.from);
        const Fixture::Run run = f.run();
        QVERIFY(run.result);
        // The whole list is compared, so a mention of any of the other three campaigns would fail
        // the test.
        QCOMPARE(run.progress, QStringList({"Syncing events for: Recent", "Saving events"}));
        QCOMPARE(f.status(log), "delivered");
    }

    void no_write_lock_is_held_while_polling() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Fixture f(peers);
        const qint64 a = f.campaign("First", f.from);
        const qint64 b = f.campaign("Second", test::TestPeers::unique_address("sync"));
        f.send(a, "reader", f.from);
        f.send(b, "reader", f.from);
        // This test builds its own worker to hook into its progress, so it must make the commit
        // that Fixture::run() makes elsewhere.
        f.db.session().commit();
        ActivitySyncWorker worker(f.config());
        QStringList writes;
        // The handler runs inside worker.run(), which goes on only after it returns. A write lock
        // held by the worker could not be released meanwhile, so the update below would be held up
        // or fail. The second call comes once the first campaign has been polled, which also
        // covers a lock taken while handling its answer.
        QObject::connect(&worker, &ActivitySyncWorker::progress, [&](const QString& text) {
            if (!text.startsWith("Syncing"))
                return;
            // A send elsewhere writes while the run waits on the network.
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<Session> other = Database::get_session();
            other->execute("UPDATE campaigns SET from_name = 'x' WHERE id = ?", {a});
            other->commit();
            // elapsed() counts milliseconds, and a quick write is noted as "1". Two campaigns give
            // two such marks.
            writes << QString::number(clock.elapsed() < 1000);
        });
        QSignalSpy finished(&worker, &ActivitySyncWorker::finished);
        worker.run();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(writes, QStringList({"1", "1"}));
    }
};

QTEST_GUILESS_MAIN(TestActivitySyncWorker)
#include "test_activity_sync_worker.moc"
