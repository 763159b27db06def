/*
 * Tests campaign scheduling from the schedule row to the send and its history, with time and
 * sending both replaced. The scheduler reads a clock that moves only when a test moves it, and its
 * timing thread is off, so work happens only inside calls such as start, run_due_now and
 * check_pending_jobs. The fake send records each request, marks the campaign sent through a
 * session of its own and returns a success or the answer the test chose. Before each test init
 * builds a new database, clock and scheduler, in that order, and the tests then compare rows,
 * campaign status, jobs and requests.
 */
#include "models/ValidationError.h"
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduleExecutionHistoryRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/Timezones.h"
#include "support/CampaignSeed.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <mutex>

using namespace brevlon;

namespace {

// Copies share one QDateTime through the pointer. The scheduler's clock function holds a copy, so
// advancing the test's clock moves the scheduler's time as well.
struct ManualClock {
    std::shared_ptr<QDateTime> value = std::make_shared<QDateTime>(utc_now());
    QDateTime now() const { return *value; }
    void advance(qint64 seconds) { *value = value->addSecs(seconds); }
    void set(const QDateTime& when) { *value = when; }
};

} // namespace

// The fixture holds what init rebuilds for each test; the helpers above the slots read or prepare
// database rows.
class TestCampaignScheduler : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Replaced as a whole by init. A scheduler built earlier would go on reading the old shared
    // value, so the clock has to be renewed before make_scheduler.
    ManualClock clock;
    // Works on a session of db and is therefore declared after it: members are destroyed in
    // reverse order, so the scheduler goes first.
    std::unique_ptr<CampaignScheduler> scheduler;
    // The requests the fake send received, in order, failed ones included; its size is how the
    // tests prove that something was sent once or not at all.
    std::vector<ScheduledSendRequest> requests;
    // What the fake send answers; by default success.
    std::function<ScheduledSendOutcome(const ScheduledSendRequest&)> answer;

    Session& session() { return db->session(); }

    // Builds a stopped scheduler. The send function reads answer when it is called, so a test can
    // still set it after init.
    void make_scheduler() {
        SchedulerConfig config;
        // Without the thread nothing becomes due behind the test's back, and the counts returned
        // by run_due_now can be compared exactly.
        config.timing_thread = false;
        scheduler = std::make_unique<CampaignScheduler>(
            session(), config,
            [this](const ScheduledSendRequest& request) {
                requests.push_back(request);
                // As the real send does, the campaign leaves "scheduled".
                std::unique_ptr<Session> own = db->new_session();
                own->execute("UPDATE campaigns SET status = 'sent' WHERE id = ?", {request.campaign_id});
                // Committed and closed before the answer is given: an open write transaction would
                // hold SQLite's write lock while the scheduler records the outcome on another
                // session.
                own->commit();
                own->close();
                if (answer)
                    return answer(request);
                ScheduledSendOutcome ok;
                ok.success = true;
                return ok;
            },
            [c = clock] { return c.now(); });
    }

    // Commits, because the fake send updates the campaign from another session, which would not
    // see an uncommitted row.
    qint64 campaign() {
        const qint64 id = test::CampaignSeed(session()).campaign();
        session().commit();
        return id;
    }

    // Reads the row afresh on each call, so a test sees what the scheduler has just stored and not
    // an older copy.
    std::optional<ScheduledCampaign> row(qint64 id) { return ScheduledCampaignRepository(session()).get_by_id(id); }
    QString campaign_status(qint64 id) { return CampaignRepository(session()).get_by_id(id)->status(); }

    // Rows inserted as another process or an earlier run left them.
    qint64 raw_row(qint64 campaign_id, const QDateTime& when, const QString& status = "pending",
                   const QString& recurrence = "once") {
        // Goes round schedule_campaign and so round its checks: the time may lie in the past, the
        // campaign's own status is untouched and no job is made.
        ScheduledCampaign r(campaign_id, when);
        r.set_status(status);
        r.set_recurrence_type(recurrence);
        ScheduledCampaignRepository(session()).create(r);
        session().commit();
        // create fills in the id of the object it is given, which is why r is not const.
        return *r.id();
    }

  private slots:
    // The order matters: make_scheduler uses the session of the new db and copies the new clock.
    void init() {
        db = std::make_unique<test::TestDatabase>();
        clock = ManualClock();
        requests.clear();
        answer = {};
        make_scheduler();
    }
    void cleanup() {
        // The scheduler goes before the database whose session it was given.
        scheduler.reset();
        db.reset();
    }

    // Three refusals in a row: a time one second past, an unknown campaign and a zone name that is
    // not accepted. The checks at the end cover all of them together.
    void refusals_change_nothing() {
        const qint64 c = campaign();
        try {
            scheduler->schedule_campaign(c, clock.now().addSecs(-1));
            // Reached only if nothing was thrown; it fails the test and returns.
            QFAIL("no failure");
        } catch (const ValidationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Scheduled time must be in the future"));
        }
        try {
            scheduler->schedule_campaign(999, clock.now().addSecs(60));
            QFAIL("no failure");
        } catch (const ValidationError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Campaign 999 not found"));
        }
        // Campaign and time are valid here, so only the zone text can be the cause.
        QVERIFY_THROWS_EXCEPTION(ValidationError,
                                 scheduler->schedule_campaign(c, clock.now().addSecs(60), QStringLiteral("UTC+05:00")));
        QCOMPARE(campaign_status(c), QStringLiteral("draft"));
        QCOMPARE(ScheduledCampaignRepository(session()).count(), 0);
    }

    // Scheduled while running: a job; sent once when it is due; one history row.
    void due_job_sends_once_and_records_history() {
        // Started first, because schedule_campaign makes a job only while the scheduler runs;
        // lifecycle shows the paused case.
        scheduler->start();
        const qint64 c = campaign();
        const ScheduledCampaign s =
            scheduler->schedule_campaign(c, clock.now().addSecs(120), QStringLiteral("Europe/London"));
        QCOMPARE(campaign_status(c), QStringLiteral("scheduled"));
        QVERIFY(scheduler->has_job_for(*s.id()));
        QCOMPARE(scheduler->run_due_now(), 0);

        // Exactly the due time: a job is due when the clock reaches its time, not only after it.
        clock.advance(120);
        // At least one and not exactly one, since the periodic check is due by now too. The single
        // request below shows that job and check do not both send the row.
        QVERIFY(scheduler->run_due_now() >= 1);
        QCOMPARE(static_cast<int>(requests.size()), 1);
        QCOMPARE(requests[0].campaign_id, c);
        QCOMPARE(requests[0].schedule_id, *s.id());
        QCOMPARE(row(*s.id())->status(), QStringLiteral("completed"));
        QCOMPARE(static_cast<int>(scheduler->get_schedule_history(*s.id()).size()), 1);

        clock.advance(30); // the check finds nothing more to do
        scheduler->run_due_now();
        QCOMPARE(static_cast<int>(requests.size()), 1);
    }

    // A send that ends failed is recorded as failed with its reason.
    void failed_send_is_recorded_as_failed() {
        // Set before the check, since the send reads it during the call.
        answer = [](const ScheduledSendRequest&) { return ScheduledSendOutcome::failure("No subscribers"); };
        const qint64 c = campaign();
        const qint64 id = raw_row(c, clock.now().addSecs(-5));
        // The count is 1 although the send fails: it counts rows handled, not successes. The
        // scheduler was not started, so the check also works without jobs.
        QCOMPARE(scheduler->check_pending_jobs(), 1);
        QCOMPARE(row(id)->status(), QStringLiteral("failed"));
        QCOMPARE(row(id)->error_message(), QStringLiteral("No subscribers"));
        // The reason is kept twice, on the row and in the history, and both must agree.
        const auto history = scheduler->get_schedule_history(id);
        QCOMPARE(static_cast<int>(history.size()), 1);
        QCOMPARE(history[0].status(), QStringLiteral("failed"));
        QCOMPARE(history[0].error_message(), QStringLiteral("No subscribers"));
    }

    // Start: future rows get jobs, overdue ones none. The check sends only
    // rows late by at most one interval plus the grace time; older ones wait
    // for the user.
    void start_and_the_late_window() {
        // Each row has a campaign of its own, so a send for one cannot change the state of
        // another.
        const qint64 c1 = campaign();
        const qint64 c2 = campaign();
        const qint64 c3 = campaign();
        const qint64 future = raw_row(c1, clock.now().addSecs(600));
        const qint64 recent = raw_row(c2, clock.now().addSecs(-10));
        const qint64 old = raw_row(c3, clock.now().addSecs(-3600));
        scheduler->start();
        QVERIFY(scheduler->has_job_for(future));
        QVERIFY(!scheduler->has_job_for(recent));
        // Overdue counts both late rows, the one 10 seconds late as well as the one an hour late,
        // whether or not the check will still send them.
        QCOMPARE(static_cast<int>(scheduler->get_overdue_campaigns().size()), 2);

        // Now the recent row is 40 seconds late, the old one 3630, and the future one is still 570
        // seconds away. Only the first falls in the window.
        clock.advance(30);
        scheduler->run_due_now(); // the first check
        QCOMPARE(row(recent)->status(), QStringLiteral("completed"));
        QCOMPARE(row(old)->status(), QStringLiteral("pending"));
        QCOMPARE(row(future)->status(), QStringLiteral("pending"));
    }

    void cancel_only_pending_rows() {
        scheduler->start();
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock.now().addSecs(300));
        QVERIFY(scheduler->cancel_schedule(*s.id()));
        // Cancelling also resets the campaign: back to draft and, in the next check, without a
        // planned time. Otherwise it would still look scheduled.
        QCOMPARE(campaign_status(c), QStringLiteral("draft"));
        QVERIFY(!CampaignRepository(session()).get_by_id(c)->scheduled_for());
        QVERIFY(!row(*s.id())->is_active());
        QVERIFY(!scheduler->has_job_for(*s.id()));
        // A second cancel and an unknown id both answer false and do not throw.
        QVERIFY(!scheduler->cancel_schedule(*s.id()));
        QVERIFY(!scheduler->cancel_schedule(4242));
        // Inserted after start, which would have marked it failed. A row already being sent can no
        // longer be cancelled.
        const qint64 executing = raw_row(c, clock.now().addSecs(-5), "executing");
        QVERIFY(!scheduler->cancel_schedule(executing));
        // Moves past the original 300 seconds, so a cancelled row that was still live would be
        // sent now.
        clock.advance(400);
        scheduler->check_pending_jobs();
        QVERIFY(requests.empty());
    }

    // A row taken by another process (or thread) is not sent again.
    void a_claimed_row_is_not_executed_twice() {
        const qint64 c = campaign();
        const qint64 id = raw_row(c, clock.now().addSecs(-1));
        std::unique_ptr<Session> second = db->new_session();
        // The claim is made through a second session and committed, as another process would do
        // it. The repeat below is refused even to the session that holds the claim.
        QVERIFY(ScheduledCampaignRepository(*second).claim(id, clock.now()));
        second->commit();
        QVERIFY(!ScheduledCampaignRepository(*second).claim(id, clock.now()));
        second->close();
        scheduler->check_pending_jobs();
        // Also goes to the executor directly, so the claim must be respected there and not only in
        // the check's choice of rows.
        scheduler->executor().execute(id);
        QVERIFY(requests.empty());
    }

    void scheduled_campaign_without_row_is_sent_by_the_check() {
        const qint64 c = campaign();
        // Sets the campaign's fields directly, so it looks scheduled and due while no schedule row
        // exists.
        session().execute("UPDATE campaigns SET status = 'scheduled', scheduled_for = ? WHERE id = ?",
                          {to_db_text(clock.now().addSecs(-5)), c});
        session().commit();
        QCOMPARE(scheduler->check_pending_jobs(), 1);
        QCOMPARE(static_cast<int>(requests.size()), 1);
        // With no row behind it the request carries schedule id 0.
        QCOMPARE(requests[0].schedule_id, 0);
    }

    // A weekly series sends its second occurrence; the next row keeps the
    // local time and the campaign's time follows the series.
    void weekly_series_sends_again() {
        scheduler->start();
        const qint64 c = campaign();
        // In UTC there are no clock changes, so the next occurrence must be exactly seven days
        // after this one.
        const QDateTime first = clock.now().addSecs(3600);
        scheduler->schedule_campaign(c, first, QStringLiteral("UTC"), RecurrenceType::WEEKLY);
        clock.set(first);
        scheduler->run_due_now();
        // The first send has completed its row and added the next, so just one is pending.
        const auto pending = scheduler->get_pending_schedules();
        QCOMPARE(static_cast<int>(pending.size()), 1);
        QCOMPARE(pending[0].scheduled_time(), first.addDays(7));
        QCOMPARE(*CampaignRepository(session()).get_by_id(c)->scheduled_for(), first.addDays(7));
        QVERIFY(scheduler->has_job_for(*pending[0].id()));
        // The second occurrence runs from the job created after the first send, without another
        // call to schedule_campaign.
        clock.set(first.addDays(7));
        scheduler->run_due_now();
        QCOMPARE(static_cast<int>(requests.size()), 2);
        QVERIFY(requests[1].recurring);
        // The second send has added a third occurrence, so the series goes on.
        QCOMPARE(static_cast<int>(scheduler->get_pending_schedules().size()), 1);
    }

    // Occurrences count from the series' first row: the 31st comes back, and
    // after a long absence the series resumes at its next future occurrence.
    void monthly_series_from_its_anchor() {
        const qint64 c = campaign();
        const QString zone = QStringLiteral("America/New_York");
        // The QDateTime passed in carries New York wall time, although it is labelled UTC. 09:00
        // there in January is 14:00 UTC.
        const QDateTime jan31 = timezones::convert_to_utc(QDateTime(QDate(2025, 1, 31), QTime(9, 0), Qt::UTC), zone);
        // The first row, already completed, is the anchor that holds the day 31.
        ScheduledCampaign first(c, jan31, zone, RecurrenceType::MONTHLY, ScheduleStatus::COMPLETED);
        ScheduledCampaignRepository(session()).create(first);
        // February 2025 has no 31st, so this occurrence falls on the 28th, still at 09:00 local
        // time.
        const QDateTime feb28 = timezones::get_next_occurrence(jan31, "monthly", zone);
        ScheduledCampaign second(c, feb28, zone, RecurrenceType::MONTHLY, ScheduleStatus::EXECUTING);
        ScheduledCampaignRepository(session()).create(second);
        session().commit();

        clock.set(feb28);
        // Counting on from the 28th would give 28 March; counting from the anchor gives the 31st.
        // Daylight saving has begun by then, so 09:00 local is 13:00 UTC, which is why the check
        // converts back first.
        const ScheduledCampaign next = scheduler->executor().create_next_occurrence(session(), second);
        QCOMPARE(timezones::convert_from_utc(next.scheduled_time(), zone),
                 QDateTime(QDate(2025, 3, 31), QTime(9, 0), Qt::UTC));

        // By 2 July the dates 31 March, 30 April, 31 May and 30 June have passed. They are
        // skipped, not made up for, and the next one is 31 July.
        clock.set(QDateTime(QDate(2025, 7, 2), QTime(0, 0), Qt::UTC));
        const ScheduledCampaign resumed = scheduler->executor().create_next_occurrence(session(), second);
        QCOMPARE(timezones::convert_from_utc(resumed.scheduled_time(), zone),
                 QDateTime(QDate(2025, 7, 31), QTime(9, 0), Qt::UTC));
        // create_next_occurrence works in the session it is given, so anything it left uncommitted
        // is dropped here.
        session().rollback();
    }

    // A run that died leaves its row executing: start-up marks it failed,
    // records it and continues the series.
    void start_recovers_rows_left_executing() {
        const qint64 c = campaign();
        // Ten minutes late, already executing and daily, as if the process had ended during the
        // send.
        const qint64 id = raw_row(c, clock.now().addSecs(-600), "executing", "daily");
        scheduler->start();
        QCOMPARE(row(id)->status(), QStringLiteral("failed"));
        QVERIFY(row(id)->error_message().startsWith("Interrupted"));
        QCOMPARE(static_cast<int>(ScheduleExecutionHistoryRepository(session()).get_for_schedule(id).size()), 1);
        const auto pending = scheduler->get_pending_schedules();
        QCOMPARE(static_cast<int>(pending.size()), 1);
        QVERIFY(pending[0].scheduled_time() > clock.now());
        // The continued series already has its job when start returns; no separate check is
        // needed.
        QVERIFY(scheduler->has_job_for(*pending[0].id()));
    }

    void lifecycle() {
        QCOMPARE(scheduler->state(), SchedulerState::STOPPED);
        // Neither stop nor pause changes a scheduler that is already stopped.
        scheduler->stop();
        scheduler->pause();
        QCOMPARE(scheduler->state(), SchedulerState::STOPPED);
        scheduler->start();
        // A second start is accepted and leaves it running.
        scheduler->start();
        QVERIFY(scheduler->is_running());
        scheduler->pause();
        QCOMPARE(scheduler->state(), SchedulerState::PAUSED);
        // Paused: a new row gets no job; after resume the check takes it once due.
        const qint64 c = campaign();
        const ScheduledCampaign s = scheduler->schedule_campaign(c, clock.now().addSecs(10));
        QVERIFY(!scheduler->has_job_for(*s.id()));
        // The row is now 20 seconds late and the check is due too, yet a paused scheduler runs
        // neither.
        clock.advance(30);
        QCOMPARE(scheduler->run_due_now(), 0);
        scheduler->resume();
        scheduler->run_due_now();
        QCOMPARE(row(*s.id())->status(), QStringLiteral("completed"));
        scheduler->stop();
        QCOMPARE(scheduler->state(), SchedulerState::STOPPED);
    }

    void process_wide_instance_needs_a_session() {
        // Clears any instance left over, so that the call without a session really has to create
        // one.
        reset_scheduler();
        try {
            get_scheduler();
            QFAIL("no failure");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Session required to initialize scheduler"));
        }
        CampaignScheduler& first = get_scheduler(&session());
        // Once created, the instance is returned without a session; comparing addresses shows it
        // is the same object.
        QCOMPARE(&get_scheduler(), &first);
        // Must happen before cleanup destroys the database whose session the instance was given.
        reset_scheduler();
    }
};

QTEST_GUILESS_MAIN(TestCampaignScheduler)
#include "test_campaign_scheduler.moc"
