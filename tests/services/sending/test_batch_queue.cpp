/*
 * Puts a campaign and its subscribers in a fresh database, sends them through a BatchQueue, and
 * checks what comes back as counts, delivery log rows and recorded messages. Helpers store and
 * commit the rows and build the queue; queue_campaign() then writes one log per recipient, and
 * process_batch() or process_all_pending() works through the logs still queued. Settings, sender
 * and rate limiter are shared between a test and its queue, so a test that replaces one of these
 * objects has to do so before it builds the queue. The last two tests swap the scripted sender for
 * the real SMTP and web API senders.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/EmailTemplateRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/UnsubscribeHeaderService.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/BatchQueue.h"
#include "services/smtp/SMTPSender.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"

#include <QJsonArray>
#include <QTest>

#include <functional>
#include <memory>

using namespace brevlon;
using test::TestPeers;

namespace {

// A sender that answers from a script and remembers what it was given.
class ScriptedSender : public EmailSenderProtocol {
  public:
    // Left empty, each send succeeds. The queue shares this object, so a test can change the
    // script between two runs of the same queue.
    std::function<SendResult(const EmailMessage&)> script;
    // Holds one entry per attempt, not per delivery: a message tried three times is in here three
    // times.
    QList<EmailMessage> sent;
    bool tracking = false;
    // Lets a test see whether the queue keeps the tracking answer or asks again for each message.
    int tracking_queries = 0;

    SendResult send(const EmailMessage& message) override {
        // Recorded before the script answers, so refused and timed-out attempts count too.
        sent << message;
        // Calling an empty std::function throws, hence the check before the call.
        if (script)
            return script(message);
        // The message is already in the list, so the ids start at id-1.
        return SendResult::success_result(QStringLiteral("id-%1").arg(sent.size()));
    }
    bool validate_email(const QString&) const override { return true; }
    SendResult send_test_email(const QString&, const QString&, const QString&) override { return {}; }
    bool is_subscription_tracking_enabled() override {
        ++tracking_queries;
        return tracking;
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so no
// rows, counts or scripts carry over. Queues are locals of the test functions and are gone before
// cleanup() drops the database whose session they were given.
class TestBatchQueue : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Queues get this as a plain pointer, so it has to outlive them; init() replaces it only
    // between tests.
    std::unique_ptr<SettingsManager> settings;
    std::shared_ptr<ScriptedSender> sender;
    // Shared with the queue, so a test can read how much of the daily allowance a run used up.
    std::shared_ptr<RateLimiter> limiter;
    TestPeers peers = TestPeers::from_env();

    Session& session() { return db->session(); }

    // Stores a campaign and returns its id, which create() fills in on the object. The default
    // body places the unsubscribe links itself, so tests about the automatic footer pass a body or
    // template without them. The commit makes the row visible to the second connections some tests
    // open.
    qint64 campaign(const QString& body = QStringLiteral("<p>Hello {{first_name}}</p>{{unsubscribe_links}}"),
                    const QString& from = QStringLiteral("news@example.org")) {
        Campaign c(QStringLiteral("Spring"), QStringLiteral("Hi {{first_name}}"), body);
        c.set_from_email(from);
        c.set_from_name(QStringLiteral("News"));
        CampaignRepository(session()).create(c);
        session().commit();
        return *c.id();
    }

    QList<qint64> subscribers(int count, const QString& prefix = QStringLiteral("person")) {
        QList<qint64> ids;
        SubscriberRepository repo(session());
        for (int i = 0; i < count; ++i) {
            Subscriber s(QStringLiteral("%1%2@example.org").arg(prefix).arg(i), QStringLiteral("Ann Lee %1").arg(i));
            // Consent is given before the row is stored, because the queue fails deliveries to
            // people without it instead of mailing them.
            s.give_consent();
            repo.create(s);
            ids << *s.id();
        }
        session().commit();
        return ids;
    }

    // Builds a queue on the test's session, limiter and settings, with the scripted sender unless
    // another is passed in. A sleeper set by the caller is overwritten here, so a test that
    // measures waits has to construct its queue directly.
    std::unique_ptr<BatchQueue> queue(BatchConfig config = BatchConfig(), RetryPolicy policy = RetryPolicy(),
                                      BatchQueue::ProgressCallback progress = {},
                                      const UnsubscribeHeaderService* headers = nullptr,
                                      std::shared_ptr<EmailSenderProtocol> with = nullptr) {
        policy.sleeper = [](double) {}; // no real back-off waits in tests
        return std::make_unique<BatchQueue>(session(), with ? with : sender, limiter, policy, config, headers,
                                            std::move(progress), settings.get());
    }

    // Log counts keyed by status, plus "total"; a status that is absent reads as 0 through the
    // map's index operator.
    QMap<QString, qint64> stats(qint64 campaign_id) {
        return DeliveryLogRepository(session()).get_campaign_stats(campaign_id);
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    // The stored settings are cleared first, so the new manager starts from defaults and the
    // sender address is the one value set. The limit of 1000 is well above what these tests send,
    // so the allowance matters only where a test installs a smaller limiter.
    void init() {
        test::TestSettings::clear();
        settings = std::make_unique<SettingsManager>();
        settings->set_sender_email(QStringLiteral("office@example.org"));
        db = std::make_unique<test::TestDatabase>();
        sender = std::make_shared<ScriptedSender>();
        limiter = std::make_shared<RateLimiter>(1000);
    }
    void cleanup() { db.reset(); }

    // With the default configuration 120 deliveries go out as 50, 50 and 20, and a fourth call
    // finds nothing and returns a total of 0. The limiter then has 1000 - 120 = 880 left.
    void batches_of_fifty() {
        const qint64 c = campaign();
        QList<std::pair<int, int>> progress;
        auto q = queue(BatchConfig(), RetryPolicy(), [&](int done, int total) { progress.append({done, total}); });
        const QueueStatus queued = q->queue_campaign(c, subscribers(120));
        QCOMPARE(queued.total, 120);
        QCOMPARE(queued.remaining, 120);
        QCOMPARE(q->process_batch(c).total, 50);
        // Progress counts within the batch, not the campaign: the second argument is 50 here and
        // 20 for the last batch.
        QCOMPARE(progress.last(), std::make_pair(50, 50));
        QCOMPARE(q->process_batch(c).total, 50);
        const BatchResult last = q->process_batch(c);
        QCOMPARE(last.total, 20);
        QCOMPARE(last.sent, 20);
        QCOMPARE(progress.last(), std::make_pair(20, 20));
        QCOMPARE(q->process_batch(c).total, 0);
        QCOMPARE(limiter->get_sent_today(), 120);
        const QueueStatus done = q->get_status(c);
        QCOMPARE(done.sent, 120);
        QCOMPARE(done.remaining, 0);
        QCOMPARE(done.rate_limit_remaining, 880);
    }

    // The three refused recipients fail at first; queueing the same ids again puts just those back
    // in line and leaves the seven sent ones alone.
    void queueing_again_resumes() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(10);
        // A prefix match is enough because the ten addresses run from person0 to person9; with
        // more recipients person1 would also match person10.
        sender->script = [](const EmailMessage& m) {
            if (m.to_email().startsWith("person1") || m.to_email().startsWith("person4") ||
                m.to_email().startsWith("person7"))
                return SendResult::failure_result(SendStatus::INVALID_REQUEST, QStringLiteral("refused"));
            return SendResult::success_result(QStringLiteral("ok"));
        };
        auto q = queue();
        q->queue_campaign(c, ids + QList<qint64>{ids[0]}); // a repeated id gets one log
        QCOMPARE(stats(c)["total"], 10);
        const BatchResult first = q->process_all_pending(c);
        QCOMPARE(first.sent, 7);
        QCOMPARE(first.failed, 3);
        QCOMPARE(first.errors.first(), QStringLiteral("person1@example.org: refused"));

        // Has to exist before the call below, since the summary line is logged while queueing.
        test::LogCapture log;
        const QueueStatus again = q->queue_campaign(c, ids);
        // The failed count drops to 0 because the three logs went back to queued instead of
        // getting new rows beside the old ones.
        QCOMPARE(again.sent, 7);
        QCOMPARE(again.remaining, 3);
        QCOMPARE(again.failed, 0);
        QVERIFY(
            log.contains(QStringLiteral("Queued 0 new, re-queued 3 failed, skipped 7 sent for campaign %1").arg(c)));
        // Re-queueing also wipes the old error text, so a later success does not carry a stale
        // reason.
        for (const DeliveryLog& l : DeliveryLogRepository(session()).get_queued_for_campaign(c))
            QVERIFY(l.error_message().isNull());
        sender->script = {};
        sender->sent.clear();
        QCOMPARE(q->process_all_pending(c).sent, 3);
        QCOMPARE(sender->sent.size(), 3); // the 7 sent ones were not sent again
    }

    // With a limit of 5 and 20 recipients, both modes send 5. Pausing stops at the sixth and
    // counts that one as skipped; not pausing runs through the rest and counts 20 - 5 = 15.
    void daily_limit_data() {
        QTest::addColumn<bool>("pause_on_limit");
        QTest::addColumn<int>("skipped");
        QTest::newRow("pause") << true << 1;
        QTest::newRow("skip the rest") << false << 15;
    }
    void daily_limit() {
        QFETCH(bool, pause_on_limit);
        QFETCH(int, skipped);
        // Replaced before queue() runs, because the queue takes its limiter when it is
        // constructed.
        limiter = std::make_shared<RateLimiter>(5);
        const qint64 c = campaign();
        BatchConfig config;
        config.pause_on_rate_limit = pause_on_limit;
        auto q = queue(config);
        q->queue_campaign(c, subscribers(20));
        const BatchResult result = q->process_batch(c);
        QCOMPARE(result.sent, 5);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(q->is_paused(), pause_on_limit);
        // Skipped deliveries stay queued in both modes, so they can go out once there is allowance
        // again.
        QCOMPARE(q->get_status(c).remaining, 15);
        QCOMPARE(q->get_status(c).is_paused, pause_on_limit);
        QCOMPARE(q->get_status(c).rate_limit_remaining, 0);
        test::LogCapture log;
        // Both modes send nothing more, but for different reasons, and the log line tells them
        // apart: the pause flag stops one, the used-up limit the other.
        QCOMPARE(q->process_all_pending(c).sent, 0);
        QVERIFY(log.contains(pause_on_limit ? "Queue paused, stopping processing"
                                            : "Rate limit reached, stopping processing"));
    }

    // The "sends" column counts attempts, while "retried" counts deliveries that succeeded after
    // at least one retry. Two time-outs and a success therefore give 3 sends but 1 retried, and
    // three time-outs give 3 sends and 0 retried.
    void retries_data() {
        QTest::addColumn<QList<int>>("answers"); // SendStatus per attempt; SUCCESS ends
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("retried");
        QTest::addColumn<QString>("error");
        const int ok = int(SendStatus::SUCCESS), timeout = int(SendStatus::TIMEOUT);
        QTest::newRow("timeout then success") << QList<int>{timeout, ok} << 2 << true << 1 << "";
        QTest::newRow("two time-outs then success") << QList<int>{timeout, timeout, ok} << 3 << true << 1 << "";
        // Three attempts is where the default policy gives up.
        QTest::newRow("three time-outs") << QList<int>{timeout, timeout, timeout} << 3 << false << 0 << "timed out";
        QTest::newRow("rate limited then success")
            << QList<int>{int(SendStatus::RATE_LIMITED), ok} << 2 << true << 1 << "";
        QTest::newRow("unauthorized ends the run, the delivery queued")
            << QList<int>{int(SendStatus::UNAUTHORIZED)} << 1 << false << 0 << "Authentication failed - check API key";
        // A plain failure is not tried again, and with no text from the sender the queue writes
        // its own from the status.
        QTest::newRow("no error text") << QList<int>{int(SendStatus::FAILED)} << 1 << false << 0 << "Failed: failed";
    }
    void retries() {
        QFETCH(QList<int>, answers);
        QFETCH(int, sends);
        QFETCH(bool, sent);
        QFETCH(int, retried);
        QFETCH(QString, error);
        int call = 0;
        sender->script = [&](const EmailMessage&) {
            // Past the end of the list the answer is success, so one attempt too many shows up:
            // after three time-outs a fourth try would turn the expected failure into a sent
            // message.
            const auto status = static_cast<SendStatus>(answers.value(call++, int(SendStatus::SUCCESS)));
            if (status == SendStatus::SUCCESS)
                return SendResult::success_result(QStringLiteral("m-1"));
            if (status == SendStatus::UNAUTHORIZED)
                return SendResult::failure_result(status, QStringLiteral("Authentication failed - check API key"), 401);
            if (status == SendStatus::FAILED)
                return SendResult::failure_result(status, QString());
            return SendResult::failure_result(status, QStringLiteral("timed out"));
        };
        const qint64 c = campaign();
        auto q = queue();
        q->queue_campaign(c, subscribers(1));
        const BatchResult result = q->process_batch(c);
        QCOMPARE(sender->sent.size(), sends);
        QCOMPARE(result.sent, sent ? 1 : 0);
        QCOMPARE(result.retried, retried);
        // The allowance is charged per delivered message; failed attempts cost nothing.
        QCOMPARE(limiter->get_sent_today(), sent ? 1 : 0);
        const DeliveryLog log = DeliveryLogRepository(session()).get_by_campaign(c).front();
        if (answers.first() == int(SendStatus::UNAUTHORIZED)) {
            // Every later login would be refused too: nothing is lost, the
            // run stops, and the message says what to check.
            QCOMPARE(log.status(), QStringLiteral("queued"));
            QVERIFY(q->is_paused());
            // No address in front of the text, unlike the other errors: the trouble is with the
            // login, not with one recipient.
            QCOMPARE(result.errors, QStringList{error});
            return;
        }
        QCOMPARE(log.status(), sent ? QStringLiteral("sent") : QStringLiteral("failed"));
        if (!sent) {
            QCOMPARE(log.error_message(), error);
            QCOMPARE(result.errors, QStringList{QStringLiteral("person0@example.org: ") + error});
        }
    }

    // Constructs the queue directly because queue() would replace the recording sleeper. The waits
    // double from 1 to 2 seconds, and there is none after the third attempt, since nothing follows
    // it.
    void back_off_waits() {
        QList<double> waits;
        RetryPolicy policy;
        sender->script = [](const EmailMessage&) {
            return SendResult::failure_result(SendStatus::TIMEOUT, QStringLiteral("slow"));
        };
        const qint64 c = campaign();
        policy.sleeper = [&](double s) { waits << s; };
        BatchQueue q(session(), sender, limiter, policy, BatchConfig(), nullptr, {}, settings.get());
        q.queue_campaign(c, subscribers(1));
        q.process_batch(c);
        QCOMPARE(waits, (QList<double>{1.0, 2.0}));
    }

    // A success without a message id is still a success; the log then gets the text "unknown" in
    // place of an id.
    void message_ids() {
        sender->script = [](const EmailMessage&) { return SendResult::success_result(QString()); };
        const qint64 c = campaign();
        auto q = queue();
        q->queue_campaign(c, subscribers(1));
        q->process_batch(c);
        QCOMPARE(DeliveryLogRepository(session()).get_by_campaign(c).front().sendgrid_message_id(),
                 QStringLiteral("unknown"));
    }

    // Raw SQL plants values that were fine when the rows were created through the models. With the
    // body blank both messages fail before the sender is called; with a normal campaign only the
    // broken address fails.
    void messages_that_cannot_be_built() {
        const qint64 c = campaign(QStringLiteral("<p>x</p>"));
        session().execute(QStringLiteral("UPDATE campaigns SET body = '' WHERE id = ?"), {c});
        // A stored address that no longer passes the checks.
        const QList<qint64> ids = subscribers(2);
        session().execute(QStringLiteral("UPDATE subscribers SET email = 'no-at-sign' WHERE id = ?"), {ids[1]});
        session().commit();
        auto q = queue();
        q->queue_campaign(c, ids);
        const BatchResult result = q->process_batch(c);
        QCOMPARE(result.failed, 2);
        QCOMPARE(result.errors.first(), QStringLiteral("Failed to build message for person0@example.org"));
        for (const DeliveryLog& l : DeliveryLogRepository(session()).get_by_campaign(c))
            QCOMPARE(l.error_message(), QStringLiteral("Failed to build email message"));
        QVERIFY(sender->sent.isEmpty());

        // With a body, the bad address still fails alone and the batch goes on.
        const qint64 c2 = campaign();
        // The same recipients can be queued for a second campaign, because logs belong to a
        // campaign and subscriber pair.
        q->queue_campaign(c2, ids);
        const BatchResult second = q->process_batch(c2);
        QCOMPARE(second.sent, 1);
        QCOMPARE(second.errors, QStringList{QStringLiteral("Failed to build message for no-at-sign")});
    }

    // A second connection deletes the second recipient right after the first delivery. The queue
    // has to notice this in mid-batch, fail that one delivery and carry on with the third. The
    // error names the id, as there is no row left to take an address from.
    void subscriber_deleted_while_the_batch_runs() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(3);
        std::unique_ptr<Session> other = db->new_session();
        auto q = queue(BatchConfig(), RetryPolicy(), [&](int done, int) {
            if (done == 1) {
                other->execute(QStringLiteral("DELETE FROM subscribers WHERE id = ?"), {ids[1]});
                // Without this commit the queue's own session would still see the subscriber.
                other->commit();
            }
        });
        q->queue_campaign(c, ids);
        const BatchResult result = q->process_batch(c);
        QCOMPARE(result.sent, 2);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.errors, QStringList{QStringLiteral("Subscriber %1 not found").arg(ids[1])});
    }

    // A stopped run leaves logs queued; whoever withdrew consent before the
    // campaign is queued again is not mailed, and stays out on later runs.
    void consent_withdrawn_after_queueing() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(3);
        auto q = queue();
        q->queue_campaign(c, ids);
        // Revoked after queueing, so the check has to happen at sending time; the log written
        // earlier says nothing about consent.
        QVERIFY(SubscriberRepository(session()).revoke_consent_by_email(QStringLiteral("person1@example.org")));
        session().commit();
        const BatchResult result = q->process_batch(c);
        QCOMPARE(result.sent, 2);
        QCOMPARE(result.errors, QStringList{QStringLiteral("person1@example.org: Consent withdrawn")});
        for (const EmailMessage& m : std::as_const(sender->sent))
            QVERIFY(m.to_email() != QStringLiteral("person1@example.org"));
        QCOMPARE(DeliveryLogRepository(session()).get_by_campaign_and_subscriber(c, ids[1])->error_message(),
                 QStringLiteral("Consent withdrawn"));
        // The blocked delivery does not use up allowance.
        QCOMPARE(limiter->get_sent_today(), 2);

        // Queueing again with the consenting ids only leaves that log failed.
        const QueueStatus again = q->queue_campaign(c, {ids[0], ids[2]});
        // Failed logs go back in line just for the ids passed in, so leaving ids[1] out keeps its
        // log failed and nothing remains to send.
        QCOMPARE(again.remaining, 0);
        QCOMPARE(q->process_batch(c).total, 0);
        QCOMPARE(sender->sent.size(), 2);
    }

    // The three deliveries count as failed in the result, yet their logs stay queued, so the
    // missing campaign does not mark any recipient as failed.
    void missing_campaign_leaves_logs_alone() {
        const qint64 c = campaign();
        auto q = queue();
        q->queue_campaign(c, subscribers(3));
        session().execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        session().execute(QStringLiteral("DELETE FROM campaigns WHERE id = ?"), {c});
        const BatchResult result = q->process_batch(c);
        QCOMPARE(result.total, 3);
        QCOMPARE(result.failed, 3);
        QCOMPARE(stats(c)["queued"], 3);
    }

    // Each outcome is committed before the next message goes out: another
    // connection sees it at once.
    void each_outcome_is_committed_at_once() {
        const qint64 c = campaign();
        std::unique_ptr<Session> other = db->new_session();
        QList<qint64> seen;
        auto q = queue(BatchConfig(), RetryPolicy(), [&](int, int) {
            // Reads through the other connection from inside the progress callback. Uncommitted
            // rows would be invisible there, so the sequence 1, 2, 3, 4 shows that each commit
            // comes before its callback.
            seen << other
                        ->scalar(QStringLiteral("SELECT COUNT(*) FROM delivery_logs WHERE campaign_id = ? AND "
                                                "status = 'sent'"),
                                 {c})
                        .toLongLong();
        });
        q->queue_campaign(c, subscribers(4));
        q->process_batch(c);
        QCOMPARE(seen, (QList<qint64>{1, 2, 3, 4}));
    }

    void pause_stops_before_the_next_delivery() {
        const qint64 c = campaign();
        // The callback needs the queue before queue() has returned it, so it captures this
        // variable by reference and the pointer is filled in before processing starts.
        BatchQueue* raw = nullptr;
        bool paused_once = false;
        auto q = queue(BatchConfig(), RetryPolicy(), [&](int done, int) {
            // The progress count restarts with the next batch, so after resume() it reaches 2
            // again; without the flag the queue would pause a second time and send 2 of the last
            // 3.
            if (done == 2 && !paused_once) {
                paused_once = true;
                raw->pause();
            }
        });
        raw = q.get();
        q->queue_campaign(c, subscribers(5));
        QCOMPARE(q->process_all_pending(c).sent, 2);
        QVERIFY(q->is_paused());
        test::LogCapture log;
        // A pause lasts across calls: the three queued logs are left untouched until resume().
        QCOMPARE(q->process_batch(c).total, 0);
        QVERIFY(log.contains("Queue is paused, skipping batch"));
        q->resume();
        QCOMPARE(q->process_all_pending(c).sent, 3);
    }

    // A campaign with a template takes subject and body from it, not from its own fields.
    // Placeholders stay in the message as written and their values travel beside it, since
    // replacing them is the sender's job.
    void template_and_personalization() {
        settings->set_organization_name(QStringLiteral("Friends of the Park"));
        settings->set_organization_address(QStringLiteral("1 Road\nTown"));
        EmailTemplate t = EmailTemplateRepository(session()).create_template(
            QStringLiteral("Stored"), TemplateCategory::NEWSLETTER, QStringLiteral("<p>Stored {{first_name}}</p>"),
            QStringLiteral("Stored subject {{last_name}}"));
        const qint64 c = campaign();
        // Null sender fields make the queue fall back to its built-in address and name, not to the
        // office address saved in the settings.
        session().execute(QStringLiteral("UPDATE campaigns SET template_id = ?, from_email = NULL, from_name = NULL "
                                         "WHERE id = ?"),
                          {*t.id(), c});
        session().commit();
        auto q = queue();
        q->queue_campaign(c, subscribers(1));
        QCOMPARE(q->process_batch(c).sent, 1);
        const EmailMessage& m = sender->sent.first();
        QCOMPARE(m.subject(), QStringLiteral("Stored subject {{last_name}}"));
        // The stored body places no unsubscribe link, so the footer's is appended.
        QCOMPARE(m.html_content(), QStringLiteral("<p>Stored {{first_name}}</p>\n<div style=\"text-align: center; "
                                                  "margin-top: 24px;\">{{unsubscribe_links}}</div>\n"));
        QCOMPARE(m.from_email(), QStringLiteral("noreply@example.com"));
        QCOMPARE(m.from_name(), QStringLiteral("Email Campaign"));
        QCOMPARE(m.to_name(), QStringLiteral("Ann Lee 0"));
        QVERIFY(m.plain_content().isEmpty());
        QVERIFY(m.reply_to().isEmpty());
        // The mailto method: mail programs' unsubscribe button, no one-click.
        QCOMPARE(m.headers().size(), 1);
        QCOMPARE(m.headers().first().first, QStringLiteral("List-Unsubscribe"));
        QVERIFY(m.headers().first().second.startsWith(QStringLiteral("<mailto:")));
        const QMap<QString, QString> tokens = m.personalizations();
        QCOMPARE(tokens["first_name"], QStringLiteral("Ann"));
        QCOMPARE(tokens["last_name"], QStringLiteral("Lee 0"));
        QCOMPARE(tokens["email"], QStringLiteral("person0@example.org"));
        QCOMPARE(tokens["organization_name"], QStringLiteral("Friends of the Park"));
        QCOMPARE(tokens["organization_address"], QStringLiteral("1 Road\nTown")); // <br> only in the HTML part
        // mailto link to the configured sender address (the default method).
        QVERIFY(tokens["unsubscribe_url"].startsWith(
            QStringLiteral("mailto:office@example.org?subject=Unsubscribe%20Request")));
        QCOMPARE(tokens["preferences_url"], tokens["unsubscribe_url"]);
        // With the default unsubscribe settings the queue does not ask the sender about tracking
        // at all.
        QCOMPARE(sender->tracking_queries, 0);
    }

    // Covers two ways to build a web unsubscribe link: our own token link with one-click headers,
    // then the provider's tag. The header service is declared before the queue that holds a
    // pointer to it, so it is destroyed after it.
    void unsubscribe_choices() {
        settings->set_unsubscribe_method(QStringLiteral("url"));
        settings->set_email_provider(QStringLiteral("sendgrid"));
        const UnsubscribeHeaderService headers(QStringLiteral("https://example.org/u/"));
        const qint64 c = campaign();
        // Web link with headers: a new token per message, sent with the headers.
        auto q = queue(BatchConfig(), RetryPolicy(), {}, &headers);
        q->queue_campaign(c, subscribers(2));
        QCOMPARE(q->process_batch(c).sent, 2);
        // Two messages give two token rows, so recipients do not share a link.
        QCOMPARE(session()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM unsubscribe_tokens WHERE campaign_id = ?"), {c})
                     .toInt(),
                 2);
        const EmailMessage& m = sender->sent.first();
        QCOMPARE(m.headers().size(), 2);
        QCOMPARE(m.headers().at(1),
                 std::make_pair(QStringLiteral("List-Unsubscribe-Post"), QStringLiteral("List-Unsubscribe=One-Click")));
        // The base address ends in a slash, and the link must not double it.
        QVERIFY(
            m.personalizations()["unsubscribe_url"].startsWith(QStringLiteral("https://example.org/u/unsubscribe/")));

        // Provider tracking on and no header service: the provider's link in
        // the footer, asked once per queue.
        sender->tracking = true;
        // The reference m points into this list, so it must not be read after the clear.
        sender->sent.clear();
        sender->tracking_queries = 0;
        const qint64 c2 = campaign();
        auto tracked = queue();
        tracked->queue_campaign(c2, subscribers(3, QStringLiteral("tracked")));
        QCOMPARE(tracked->process_batch(c2).sent, 3);
        // Three messages but one question: the queue keeps the first answer.
        QCOMPARE(sender->tracking_queries, 1);
        const EmailMessage& tracked_message = sender->sent.first();
        // The tag stands where the address would, for the provider to replace. The tracking
        // settings have to name the same tag, or it would reach the reader as plain text.
        QCOMPARE(tracked_message.personalizations()["unsubscribe_url"], QStringLiteral("[unsubscribe_url]"));
        QCOMPARE(tracked_message.personalizations()["unsubscribe_links"],
                 UnsubscribeLink::links_html(QStringLiteral("[unsubscribe_url]")));
        QVERIFY(tracked_message.tracking());
        QCOMPARE(tracked_message.tracking()->unsubscribe_tag, QStringLiteral("[unsubscribe_url]"));
    }

    void every_message_can_be_left_and_carries_the_tracking_choice() {
        settings->set_track_opens(true);
        settings->set_track_clicks(false);
        const qint64 c = campaign(QStringLiteral("<html><body><p>Raw {{first_name}}</p></body></html>"));
        auto q = queue();
        q->queue_campaign(c, subscribers(1));
        QCOMPARE(q->process_batch(c).sent, 1);
        const EmailMessage& m = sender->sent.first();
        // In a full document the footer goes in before the closing body tag; the bare fragment in
        // template_and_personalization() gets it at the end.
        QVERIFY(m.html_content().contains(QStringLiteral("{{unsubscribe_links}}</div>\n</body></html>")));
        QVERIFY(m.personalizations()["unsubscribe_url"].startsWith(QStringLiteral("mailto:office@example.org?")));
        QVERIFY(m.tracking());
        QVERIFY(m.tracking()->opens);
        QVERIFY(!m.tracking()->clicks);
        // The link is a mailto address here, so there is no provider tag to replace.
        QVERIFY(m.tracking()->unsubscribe_tag.isEmpty());
    }

    // The whole road through the real SMTP peer: tokens replaced by the
    // sender, the mailto link in the body, a missing organisation name left as written.
    void delivers_through_smtp() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        SMTPConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = peers.smtp_plain_port;
        config.use_tls = false;
        config.username = peers.smtp_user;
        config.password = peers.smtp_password;
        // Starts a second early, so a mail whose recorded time is rounded down still falls in the
        // window.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const qint64 c =
            campaign(QStringLiteral("<p>Dear {{first_name}} of {{organization_name}}</p>{{unsubscribe_links}}"));
        QList<qint64> ids;
        QStringList addresses;
        SubscriberRepository repo(session());
        for (int i = 0; i < 3; ++i) {
            // Fresh addresses keep mail from other runs out of the lookups below. The accent in
            // the name puts non-ASCII text through both the subject and the body.
            Subscriber s(TestPeers::unique_address(QStringLiteral("batch")), QStringLiteral("Zoë Smith"));
            s.give_consent();
            repo.create(s);
            ids << *s.id();
            addresses << s.email();
        }
        session().commit();
        auto q = queue(BatchConfig(), RetryPolicy(), {}, nullptr, std::make_shared<SMTPSender>(config));
        q->queue_campaign(c, ids);
        const BatchResult result = q->process_all_pending(c);
        QCOMPARE(result.sent, 3);
        for (const QString& address : addresses) {
            const QList<test::SpooledMail> mails = peers.smtp_messages(since, address);
            QCOMPARE(mails.size(), 1);
            // "Hi Zoë" is not ASCII, so the subject has to be sent as an encoded word.
            QVERIFY(mails.first().raw.contains("Subject: =?utf-8?"));
            const DeliveryLog log = *DeliveryLogRepository(session()).get_by_campaign_and_subscriber(
                c, *SubscriberRepository(session()).find_by_email(address)->id());
            // Despite its name, this column holds whatever id the sender returned, here one made
            // by the SMTP sender.
            QVERIFY(log.sendgrid_message_id().startsWith(QStringLiteral("smtp-")));
        }
        const QByteArray raw = peers.smtp_messages(since, addresses.first()).first().raw;
        // Takes the last base64 part, which is the HTML one. The marker "base64\r\n\r\n" is 10
        // characters long, hence the 10, and the text is cut at the first dash because base64 has
        // none while the closing boundary line begins with two.
        const QByteArray html =
            QByteArray::fromBase64(raw.mid(raw.lastIndexOf("base64\r\n\r\n") + 10).split('-').first());
        // The two bytes are ë in UTF-8, and the space after them ends the hex escape. The unset
        // organisation name is replaced by empty text, so "of " runs straight into the closing
        // tag.
        QVERIFY2(html.contains("Dear Zo\xc3\xab of </p>"), html.constData()); // no organisation name saved
        QVERIFY(html.contains("href=\"mailto:office@example.org?subject=Unsubscribe%20Request&body="));
    }

    void delivers_through_the_web_api() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ClientConfig config;
        config.api_key = peers.api_key;
        config.base_url = peers.api_base_url;
        auto api = std::make_shared<SendGridSender>(std::make_shared<SendGridClient>(config));
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const qint64 c = campaign();
        Subscriber ok(TestPeers::unique_address(QStringLiteral("apibatch")), QStringLiteral("Ann"));
        // This address is what draws the error answer from the API peer; the other recipient in
        // the same batch must still be delivered.
        Subscriber refused(TestPeers::unique_address(QStringLiteral("http400json")), QStringLiteral("Bo"));
        ok.give_consent();
        refused.give_consent();
        SubscriberRepository(session()).create(ok);
        SubscriberRepository(session()).create(refused);
        session().commit();
        auto q = queue(BatchConfig(), RetryPolicy(), {}, nullptr, api);
        q->queue_campaign(c, {*ok.id(), *refused.id()});
        const BatchResult result = q->process_all_pending(c);
        QCOMPARE(result.sent, 1);
        QCOMPARE(result.failed, 1);
        QVERIFY(result.errors.first().startsWith(refused.email() + QStringLiteral(": Validation error: ")));
        const QList<test::SpooledApiMail> mails = peers.api_mails(since, ok.email());
        QCOMPARE(mails.size(), 1);
        // The keys carry their braces here, while the message's own map has plain names such as
        // first_name, so the sender adds them on the way out.
        const QJsonObject subs =
            mails.first().body["personalizations"].toArray().at(0).toObject()["substitutions"].toObject();
        QCOMPARE(subs["{{first_name}}"].toString(), QStringLiteral("Ann"));
        // Looking up the log by the id the peer recorded must lead to the accepted recipient's
        // log, which shows that the id from the API answer was stored with the right delivery.
        QCOMPARE(*DeliveryLogRepository(session()).get_by_sendgrid_id(mails.first().message_id)->id(),
                 *DeliveryLogRepository(session()).get_by_campaign_and_subscriber(c, *ok.id())->id());
    }
};

// Runs on a QCoreApplication, so no display is needed. The class with Q_OBJECT is defined in this
// source file, which is why the generated moc code is included after it.
QTEST_GUILESS_MAIN(TestBatchQueue)
#include "test_batch_queue.moc"
