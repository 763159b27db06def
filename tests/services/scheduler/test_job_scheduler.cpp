/*
 * Tests the in-memory job scheduler: when date and interval jobs run, are dropped, merged or
 * skipped. Most tests add jobs, move a hand-set clock and call run_due_now, whose return value is
 * the number of runs it began. Two tests involve real threads: one holds a job open with
 * semaphores to force an overlap, the other lets the timing thread follow the system clock.
 */
#include "services/scheduler/JobScheduler.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <mutex>

using namespace brevlon;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Jobs and scheduler may read the time on other threads, so access is locked. Mutex and value
    // are shared, so copies of the clock stay one clock.
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<QDateTime> value = std::make_shared<QDateTime>(QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const {
        std::lock_guard lock(*mutex);
        return *value;
    }
    // Reads and writes under one lock, so a reader sees the time before or after the step.
    void advance(qint64 seconds) {
        std::lock_guard lock(*mutex);
        *value = value->addSecs(seconds);
    }
    // The function holds its own copy and so keeps the shared time alive, even beyond this object.
    JobScheduler::Clock fn() const {
        return [copy = *this] { return copy.now(); };
    }
};

} // namespace

class TestJobScheduler : public QObject {
    Q_OBJECT

  private slots:
    void date_job_runs_once_when_due() {
        ManualClock clock;
        JobScheduler jobs({}, clock.fn());
        int runs = 0;
        jobs.add_date_job("a", "A", clock.now().addSecs(10), [&] { ++runs; });
        jobs.add_date_job("boom", "Boom", clock.now().addSecs(10), [] { throw std::runtime_error("boom"); });
        QCOMPARE(jobs.run_due_now(), 0);
        clock.advance(10);
        // A job that throws is counted like any other and does not keep the other from running.
        QCOMPARE(jobs.run_due_now(), 2); // the failing one is contained
        // A date job is removed after its run, so nothing is left to do.
        QCOMPARE(jobs.run_due_now(), 0);
        QCOMPARE(runs, 1);
        QVERIFY(!jobs.has_job("a"));
    }

    // Late within the grace time still runs; later than that is dropped.
    void misfire_grace_time() {
        ManualClock clock;
        JobScheduler::Options options;
        options.misfire_grace_seconds = 60;
        JobScheduler jobs(options, clock.fn());
        int runs = 0;
        jobs.add_date_job("late", "Late", clock.now().addSecs(-60), [&] { ++runs; });
        // Adds 100, so the total would show if this job ran. The limit includes 60 seconds; 61 is
        // too late.
        jobs.add_date_job("too late", "Too late", clock.now().addSecs(-61), [&] { runs += 100; });
        QCOMPARE(jobs.run_due_now(), 1);
        QCOMPARE(runs, 1);
        // The dropped job is removed as well and is not tried again.
        QCOMPARE(jobs.job_count(), 0);
    }

    // Missed interval runs coalesce into one, and the job moves past now.
    void interval_coalesces_missed_runs() {
        ManualClock clock;
        JobScheduler jobs({}, clock.fn());
        int runs = 0;
        jobs.add_interval_job("tick", "Tick", 30, [&] { ++runs; });
        QCOMPARE(*jobs.next_run_time("tick"), clock.now().addSecs(30));
        clock.advance(95); // runs at 30, 60 and 90 are due
        QCOMPARE(jobs.run_due_now(), 1);
        QCOMPARE(runs, 1);
        // The next multiple of 30 after 95 is 120, which is 25 seconds ahead.
        QCOMPARE(*jobs.next_run_time("tick"), clock.now().addSecs(25));

        JobScheduler::Options each;
        // Without merging, the runs at 10, 20 and 30 all count. The limit of three instances lets
        // one call begin all of them.
        each.coalesce = false;
        each.max_instances = 3;
        JobScheduler every(each, clock.fn());
        int every_runs = 0;
        every.add_interval_job("tick", "Tick", 10, [&] { ++every_runs; });
        clock.advance(30);
        QCOMPARE(every.run_due_now(), 3);
        QCOMPARE(every_runs, 3);
    }

    void replace_remove_pause_and_shutdown() {
        ManualClock clock;
        JobScheduler jobs({}, clock.fn());
        QStringList ran;
        jobs.add_date_job("x", "X", clock.now().addSecs(5), [&] { ran << "first"; });
        // The same id replaces the first job, so only "second" may run.
        jobs.add_date_job("x", "X", clock.now().addSecs(5), [&] { ran << "second"; });
        jobs.add_date_job("y", "Y", clock.now().addSecs(5), [&] { ran << "removed"; });
        QVERIFY(jobs.remove_job("y"));
        QVERIFY(!jobs.remove_job("y"));
        clock.advance(5);
        jobs.pause();
        // The job is due but held back; after resume it runs once.
        QCOMPARE(jobs.run_due_now(), 0);
        jobs.resume();
        QCOMPARE(jobs.run_due_now(), 1);
        QCOMPARE(ran, QStringList{"second"});

        // Due at once, so only the shutdown can keep it from running.
        jobs.add_date_job("z", "Z", clock.now(), [&] { ran << "after shutdown"; });
        jobs.shutdown(true);
        QCOMPARE(jobs.run_due_now(), 0);
        QCOMPARE(ran.size(), 1);
    }

    // A run that would overlap the one still running is skipped.
    void one_running_instance_per_job() {
        ManualClock clock;
        JobScheduler jobs({}, clock.fn());
        // entered tells the test that the job has begun; gate keeps it from ending.
        QSemaphore entered;
        QSemaphore gate;
        std::atomic<int> runs{0};
        jobs.add_interval_job("slow", "Slow", 10, [&] {
            ++runs;
            entered.release();
            gate.acquire();
        });
        clock.advance(10);
        // Passes false so the call returns without waiting. A waiting call would never come back,
        // since the job needs the gate that is opened further down.
        QCOMPARE(jobs.run_due_now(false), 1);
        QVERIFY(entered.tryAcquire(1, 5000));
        clock.advance(10);
        QCOMPARE(jobs.run_due_now(false), 0); // still running
        gate.release();
        // Waits until the first run has really ended; otherwise the next one might still count as
        // overlapping.
        jobs.wait_for_idle();
        clock.advance(10);
        QCOMPARE(jobs.run_due_now(false), 1);
        QVERIFY(entered.tryAcquire(1, 5000));
        gate.release();
        jobs.wait_for_idle();
        // Three times came due and two ran: the skipped run is not made up for.
        QCOMPARE(runs.load(), 2);
    }

    // The timing thread runs jobs on the pool when the clock reaches them.
    void timing_thread_runs_due_jobs() {
        JobScheduler jobs;
        QSemaphore done;
        jobs.add_date_job("soon", "Soon", QDateTime::currentDateTimeUtc().addMSecs(50), [&] { done.release(); });
        jobs.start();
        QVERIFY(done.tryAcquire(1, 5000));
        // The job refers to done, which is destroyed before jobs, so the scheduler is shut down
        // while done still exists.
        jobs.shutdown(true);
    }
};

QTEST_GUILESS_MAIN(TestJobScheduler)
#include "test_job_scheduler.moc"
