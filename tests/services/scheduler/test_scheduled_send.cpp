/*
 * Exercises the scheduler and the scheduled send as a pair, from a schedule row coming due to the
 * messages, campaign status and execution history it leaves behind. Time is a shared QDateTime
 * that the tests move by hand, and the timing thread is off, so due work runs when a test asks for
 * it. A test sets up subscribers and a campaign, schedules it, moves the clock, then runs the due
 * work on its own thread or a second one. The factory given to the send reads the fixture's fields
 * when called, so a test can still change them after init.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduleExecutionHistoryRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/ScheduledCampaignSender.h"
#include "support/RecordingSender.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

// The scheduler and the scheduled send together, with a sender that records
// what it was given.
class TestScheduledSend : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    std::shared_ptr<test::RecordingSender> sender;
    // The daily limit case puts a smaller limiter here after init. The service factory picks it up
    // because it reads this field instead of keeping a copy.
    std::shared_ptr<RateLimiter> limiter;
    // When false, the service factory returns null and fills in a reason, which is how a missing
    // provider is simulated.
    bool configured = true;
    // Held by pointer so the scheduler's time function and the test share one value: assigning
    // through it moves the scheduler's time.
    std::shared_ptr<QDateTime> clock;
    // Declared before the scheduler because the scheduler's send function calls through this
    // pointer; members are destroyed in reverse order.
    std::unique_ptr<ScheduledCampaignSender> send_op;
    std::unique_ptr<CampaignScheduler> scheduler;

    Session& session() { return db->session(); }

    // Creates a campaign and returns the id that the repository filled in on the passed object.
    // The commit makes the row visible to other database connections.
    qint64 campaign() {
        Campaign c(QStringLiteral("Spring"), QStringLiteral("Hello {{first_name}}"),
                   QStringLiteral("<p>Dear {{first_name}}</p>"));
        c.set_from_email(QStringLiteral("news@example.org"));
        CampaignRepository(session()).create(c);
        session().commit();
        return *c.id();
    }

    // The consenting subscribers come first: subscribers(3, 2) creates person0 to person4, of whom
    // person0, person1 and person2 consent. Tests rely on this numbering when they name the
    // expected recipients.
    void subscribers(int consenting, int without_consent = 0) {
        SubscriberRepository repo(session());
        for (int i = 0; i < consenting + without_consent; ++i) {
            Subscriber s(QStringLiteral("person%1@example.org").arg(i), QStringLiteral("Ann %1").arg(i));
            if (i < consenting)
                s.give_consent();
            repo.create(s);
        }
        session().commit();
    }

    // The id must belong to an existing campaign, as the lookup result is dereferenced directly.
    // The same holds for row() below.
    QString status_of(qint64 campaign_id) { return CampaignRepository(session()).get_by_id(campaign_id)->status(); }
    ScheduledCampaign row(qint64 id) { return *ScheduledCampaignRepository(session()).get_by_id(id); }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    // Qt Test calls this before each test function and each data row, so no test sees another's
    // database, recorded messages or clock.
    void init() {
        test::TestSettings::clear();
        db = std::make_unique<test::TestDatabase>();
        sender = std::make_shared<test::RecordingSender>();
        limiter = std::make_shared<RateLimiter>(1000);
        configured = true;
        clock = std::make_shared<QDateTime>(utc_now());
        // A null result means that no send is possible, and the text put into reason is what later
        // shows up in the schedule row's error message.
        send_op = std::make_unique<ScheduledCampaignSender>([this](QString& reason) -> std::shared_ptr<EmailServices> {
            if (!configured) {
                reason = QStringLiteral("Email provider not configured");
                return nullptr;
            }
            auto services = std::make_shared<EmailServices>();
            services->sender = sender;
            services->rate_limiter = limiter;
            services->provider_type = ProviderKind::SMTP;
            return services;
        });
        SchedulerConfig config;
        // Without the timing thread nothing fires in the background, so a test decides exactly
        // when a due row is looked at.
        config.timing_thread = false;
        // The time function captures a copy of the clock pointer, so the value it reads lives as
        // long as the scheduler does. The send function captures this instead and needs send_op to
        // be alive.
        scheduler = std::make_unique<CampaignScheduler>(
            session(), config, [this](const ScheduledSendRequest& r) { return send_op->send(r); },
            [c = clock] { return *c; });
        scheduler->start();
    }
    // The order matters: the scheduler calls into send_op and holds a reference to the database's
    // session, so it goes first and the database last.
    void cleanup() {
        scheduler.reset();
        send_op.reset();
        db.reset();
    }

    // Exactly one message per consenting subscriber; the list hears of start and end.
    void due_schedule_sends_to_each_consenting_subscriber_once() {
        // Five subscribers, three with consent; the other two must not appear among the
        // recipients.
        subscribers(3, 2);
        const qint64 c = campaign();
        QSignalSpy started(send_op.get(), &ScheduledCampaignSender::send_started);
        QSignalSpy ended(send_op.get(), &ScheduledCampaignSender::send_ended);
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        *clock = clock->addSecs(5);
        scheduler->run_due_now();
        *clock = clock->addSecs(30);
        // A second pass 30 seconds later finds the row already completed, so the counts below must
        // not grow.
        scheduler->run_due_now();

        QStringList to = sender->recipients();
        // Sorted because the test is about who was mailed, not in what order.
        to.sort();
        QCOMPARE(to, QStringList({"person0@example.org", "person1@example.org", "person2@example.org"}));
        QCOMPARE(status_of(c), QStringLiteral("sent"));
        QCOMPARE(row(*s.id()).status(), QStringLiteral("completed"));
        const auto history = scheduler->get_schedule_history(*s.id());
        QCOMPARE(static_cast<int>(history.size()), 1);
        QCOMPARE(history[0].emails_sent(), 3);
        QCOMPARE(started.size(), 1);
        QCOMPARE(ended.size(), 1);
        // The second argument of the send_ended emission is true for a send that succeeded.
        QCOMPARE(ended[0][1].toBool(), true);
    }

    // Each occurrence of a series is a send of its own.
    void weekly_series_mails_everyone_again() {
        subscribers(2);
        const qint64 c = campaign();
        // The same moment anchors both runs: the first occurrence is due at it, the second exactly
        // seven days on.
        const QDateTime first = clock->addSecs(60);
        scheduler->schedule_campaign(c, first, QStringLiteral("UTC"), RecurrenceType::WEEKLY);
        *clock = first;
        scheduler->run_due_now();
        QCOMPARE(sender->recipients().size(), 2);
        QCOMPARE(status_of(c), QStringLiteral("sent"));
        *clock = first.addDays(7);
        scheduler->run_due_now();
        // The recorder adds up both runs: two subscribers times two occurrences gives four.
        QCOMPARE(sender->recipients().size(), 4);
        QCOMPARE(status_of(c), QStringLiteral("sent"));
        // Two completed rows show that an occurrence has a row of its own, and that the first row
        // is not reused for the second week.
        QCOMPARE(ScheduledCampaignRepository(session()).get_by_status(ScheduleStatus::COMPLETED).size(), size_t(2));
    }

    // Failures go through sending to failed, and the row records why.
    void failures_are_recorded_with_their_reason_data() {
        // Qt Test feeds these rows to the function of the same name without the _data suffix. The
        // setup text selects the branch to prepare there; the reason is a fragment expected in the
        // stored error.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not configured") << "not configured"
                                        << "Email provider not configured";
        QTest::newRow("nobody consents") << "no subscribers"
                                         << "No subscribers for campaign";
        QTest::newRow("segment gone") << "segment gone"
                                      << "The campaign's segment no longer exists";
        // Five consenting subscribers and a limiter of two leave 5 - 2 = 3 queued.
        QTest::newRow("daily limit") << "daily limit"
                                     << "3 emails remain queued";
    }
    void failures_are_recorded_with_their_reason() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        // One subscriber without consent is added in each case, so "no subscribers" means a list
        // in which nobody may be mailed, not an empty table.
        subscribers(setup == "no subscribers" ? 0 : 5, 1);
        const qint64 c = campaign();
        if (setup == "not configured")
            configured = false;
        if (setup == "daily limit")
            limiter = std::make_shared<RateLimiter>(2);
        if (setup == "segment gone") {
            // As a segment removed behind the campaign's back would leave it.
            session().execute("PRAGMA foreign_keys = OFF");
            // The database is new for each row and no segment is created, so 999 refers to
            // nothing. With foreign keys enforced, this update would be rejected.
            session().execute("UPDATE campaigns SET segment_id = 999 WHERE id = ?", {c});
            session().commit();
            session().execute("PRAGMA foreign_keys = ON");
        }
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        *clock = clock->addSecs(5);
        scheduler->run_due_now();

        QCOMPARE(status_of(c), QStringLiteral("failed"));
        QCOMPARE(row(*s.id()).status(), QStringLiteral("failed"));
        QVERIFY2(row(*s.id()).error_message().contains(reason), qPrintable(row(*s.id()).error_message()));
        const auto history = scheduler->get_schedule_history(*s.id());
        QCOMPARE(static_cast<int>(history.size()), 1);
        QCOMPARE(history[0].status(), QStringLiteral("failed"));
        // The limit lets two messages out before the run fails; the other causes stop it before
        // the first delivery.
        QCOMPARE(sender->recipients().size(), setup == "daily limit" ? 2 : 0);
    }

    // A one-time row whose campaign was sent another way sends nothing.
    void campaign_no_longer_scheduled_is_not_sent() {
        subscribers(2);
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        // Changes the campaign directly in the database, so the schedule row stays pending while
        // its campaign has moved on.
        session().execute("UPDATE campaigns SET status = 'sent' WHERE id = ?", {c});
        session().commit();
        *clock = clock->addSecs(5);
        scheduler->run_due_now();
        QVERIFY(sender->recipients().isEmpty());
        QCOMPARE(row(*s.id()).status(), QStringLiteral("failed"));
        // The row fails, but the campaign keeps its status: a refused run must not turn a sent
        // campaign into a failed one.
        QCOMPARE(status_of(c), QStringLiteral("sent"));
    }

    // The date job and the check reaching one row together send it once.
    void job_and_check_together_send_once() {
        subscribers(3);
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        *clock = clock->addSecs(5);
        // Slows each delivery so that the two paths overlap instead of running one after the
        // other.
        sender->delay_ms = 20;
        // The id is copied into the lambda on this thread, so the new thread does not touch the
        // local schedule object.
        std::thread other([this, id = *s.id()] { scheduler->executor().execute(id); });
        scheduler->check_pending_jobs();
        other.join();
        QCOMPARE(sender->recipients().size(), 3);
        // A single history entry shows that the path which came second recorded no run of its own.
        QCOMPARE(static_cast<int>(scheduler->get_schedule_history(*s.id()).size()), 1);
    }

    // An edit made while a run is under way reaches none of its recipients:
    // the run reads the content once, not once per batch.
    void content_is_read_once_per_run() {
        get_settings_manager().set_rate_limit(SettingsManager::MAX_RATE_LIMIT);
        get_settings_manager().set_batch_size(SettingsManager::MIN_BATCH_SIZE);
        // Two more than the smallest batch size, so the run needs a second batch. That batch is
        // where an edit would show if the content were read again.
        subscribers(SettingsManager::MIN_BATCH_SIZE + 2);
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        *clock = clock->addSecs(5);
        sender->hold();
        std::thread run([this, id = *s.id()] { scheduler->executor().execute(id); });
        // Once the first delivery has reached the held sender, the run has read its content and
        // cannot finish, so the edit below falls in the middle of it.
        QVERIFY(sender->wait_for_sends(1));
        session().execute("UPDATE campaigns SET subject = 'Edited', body = '<p>Edited</p>' WHERE id = ?", {c});
        session().commit();
        sender->release();
        run.join();
        const QList<EmailMessage> messages = sender->messages();
        QCOMPARE(messages.size(), SettingsManager::MIN_BATCH_SIZE + 2);
        for (const EmailMessage& message : messages) {
            // The original subject begins with "Hello" and the edited one does not, so a single
            // message built from the new content fails here.
            QVERIFY2(message.subject().startsWith(QStringLiteral("Hello")), qPrintable(message.subject()));
            QVERIFY(!message.html_content().contains(QStringLiteral("Edited")));
        }
    }

    // Stopping (the window closing) ends the send after the delivery in
    // flight; the rest stay queued and the campaign failed for Retry Send.
    void stop_ends_after_the_delivery_in_flight() {
        subscribers(4);
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock->addSecs(5));
        *clock = clock->addSecs(5);
        sender->hold();
        std::thread run([this, id = *s.id()] { scheduler->executor().execute(id); });
        QVERIFY(sender->wait_for_sends(1));
        QVERIFY(send_op->is_sending());
        // Stopping comes before release, while the first delivery is still held. In the other
        // order more messages could go out before the stop took effect.
        send_op->stop_all();
        sender->release();
        run.join();
        QCOMPARE(sender->recipients().size(), 1);
        QCOMPARE(status_of(c), QStringLiteral("failed"));
        // Four subscribers less the one delivery in flight leaves three queued.
        QVERIFY(row(*s.id()).error_message().contains("3 emails remain queued"));
    }
};

QTEST_GUILESS_MAIN(TestScheduledSend)
#include "test_scheduled_send.moc"
