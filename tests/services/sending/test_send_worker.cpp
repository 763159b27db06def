/*
 * Runs a SendWorker against a test database and a recording sender, then compares its signals with
 * the delivery log and the recipients the sender saw. init() gives each test a new database and
 * sender; campaign() and subscribers() commit their rows before the worker runs, and the tests
 * share one session to read the log back. Apart from the last test, run() is called directly on
 * the test's thread, so the spies must be attached before it and are complete once it returns.
 * Resuming is tested by running a second worker over the same ids.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/sending/SendWorker.h"
#include "support/RecordingSender.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace brevlon;

class TestSendWorker : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Shared with the workers, so a test can read the recipients after a run and change the
    // sender's behaviour between two runs.
    std::shared_ptr<test::RecordingSender> sender;

    Session& session() { return db->session(); }

    qint64 campaign() {
        Campaign c(QStringLiteral("Spring"), QStringLiteral("Hello {{first_name}}"),
                   QStringLiteral("<p>Dear {{first_name}}</p>"));
        c.set_from_email(QStringLiteral("news@example.org"));
        CampaignRepository(session()).create(c);
        // Committed because the worker reads through a session of its own, which would not see
        // rows still pending in this one.
        session().commit();
        return *c.id();
    }

    // Addresses are the prefix plus an index: a count of 3 gives person0 to person2. A second call
    // in the same test needs another prefix, or it would repeat addresses.
    QList<qint64> subscribers(int count, const QString& prefix = QStringLiteral("person")) {
        QList<qint64> ids;
        SubscriberRepository repo(session());
        for (int i = 0; i < count; ++i) {
            Subscriber s(QStringLiteral("%1%2@example.org").arg(prefix).arg(i), QStringLiteral("Ann %1").arg(i));
            s.give_consent();
            repo.create(s);
            ids << *s.id();
        }
        session().commit();
        return ids;
    }

    QMap<QString, qint64> stats(qint64 campaign_id) {
        return DeliveryLogRepository(session()).get_campaign_stats(campaign_id);
    }

    // Unpacks the first argument of the latest emission. The spy must hold at least one emission,
    // since constLast() may not be used on an empty list.
    static BatchResult finished_result(const QSignalSpy& spy) {
        return spy.constLast().constFirst().value<BatchResult>();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void init() {
        // Cleared before the pace is set, so that nothing an earlier test saved, today's send
        // count included, carries over, and the pace itself survives.
        test::TestSettings::clear();
        // The saved pace governs every run; the default would make these slow.
        get_settings_manager().set_rate_limit(SettingsManager::MAX_RATE_LIMIT);
        db = std::make_unique<test::TestDatabase>();
        sender = std::make_shared<test::RecordingSender>();
    }
    void cleanup() { db.reset(); }

    // Batches of 50, one report per batch, counts taken from the delivery logs.
    void sends_in_batches_and_reports_each() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(120);
        // A daily limit of 1000 lies far above the 120 recipients, so only the batch size shapes
        // this run.
        SendWorker worker(c, ids, sender, std::make_shared<RateLimiter>(1000));
        QSignalSpy progress(&worker, &SendWorker::progress);
        QSignalSpy batches(&worker, &SendWorker::batch_complete);
        QSignalSpy finished(&worker, &SendWorker::finished);
        QSignalSpy errors(&worker, &SendWorker::error);
        worker.run();

        QCOMPARE(errors.size(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished_result(finished).sent, 120);
        QCOMPARE(finished_result(finished).total, 120);
        QList<int> batch_sizes;
        for (const QList<QVariant>& args : batches)
            batch_sizes << args.first().value<BatchResult>().total;
        QCOMPARE(batch_sizes, (QList<int>{50, 50, 20}));

        // One opening report with nothing sent, then one after each of the three batches. The
        // second report therefore shows 50 sent and 120 - 50 = 70 remaining.
        QCOMPARE(progress.size(), 4);
        const auto first = progress.first().first().value<SendProgress>();
        QCOMPARE(std::make_tuple(first.sent, first.failed, first.remaining, first.total),
                 std::make_tuple(0, 0, 120, 120));
        const auto second = progress.at(1).first().value<SendProgress>();
        QCOMPARE(std::make_tuple(second.sent, second.remaining), std::make_tuple(50, 70));
        const auto last = progress.last().first().value<SendProgress>();
        QCOMPARE(std::make_tuple(last.sent, last.failed, last.remaining, last.total), std::make_tuple(120, 0, 0, 120));
        QCOMPARE(stats(c).value("sent"), 120);
    }

    // Failed deliveries count as failed, and a second run tries only them.
    void failures_are_counted_and_retried_on_the_next_run() {
        const qint64 c = campaign();
        QList<qint64> ids = subscribers(3);
        // Five ids in all: person0 to person2 are accepted, while the two with this prefix match
        // the sender's fail marker and are refused.
        ids += subscribers(2, QStringLiteral("refused"));
        {
            SendWorker worker(c, ids, sender, std::make_shared<RateLimiter>(1000));
            QSignalSpy finished(&worker, &SendWorker::finished);
            worker.run();
            const BatchResult result = finished_result(finished);
            QCOMPARE(result.sent, 3);
            QCOMPARE(result.failed, 2);
            QCOMPARE(result.errors.size(), 2);
            QVERIFY(result.errors.first().startsWith(QStringLiteral("refused0@example.org: Recipient refused")));
        }
        // With the marker gone the refused addresses are accepted, so the second run can succeed
        // on the two it retries.
        sender->fail_marker.clear();
        SendWorker again(c, ids, sender, std::make_shared<RateLimiter>(1000));
        QSignalSpy finished(&again, &SendWorker::finished);
        again.run();
        QCOMPARE(finished_result(finished).sent, 2);
        // Attempts are counted here, not successes: 5 in the first run and 2 in the second. The
        // log ends with 3 + 2 = 5 sent.
        QCOMPARE(sender->recipients().size(), 7);
        QCOMPARE(stats(c).value("sent"), 5);
    }

    // Stop ends the run after the delivery in flight; the rest stay queued,
    // and the next run sends only those: nobody gets the campaign twice.
    void stop_then_resume_mails_nobody_twice() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(10);
        auto worker = std::make_unique<SendWorker>(c, ids, sender, std::make_shared<RateLimiter>(1000));
        SendWorker* running = worker.get();
        // The hook runs in the middle of a delivery, when that recipient is already recorded. A
        // size of 4 thus means the fourth message is in flight, which leaves 10 - 4 = 6 queued.
        sender->on_send = [&](const EmailMessage&) {
            if (sender->recipients().size() == 4)
                running->cancel();
        };
        QSignalSpy finished(worker.get(), &SendWorker::finished);
        worker->run();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished_result(finished).sent, 4); // the one in flight still counts
        QCOMPARE(stats(c).value("queued"), 6);
        QVERIFY(worker->has_ended());

        // The hook refers to the first worker through a local pointer, so it is removed before the
        // sender serves another run.
        sender->on_send = nullptr;
        SendWorker resumed(c, ids, sender, std::make_shared<RateLimiter>(1000));
        QSignalSpy resumed_finished(&resumed, &SendWorker::finished);
        resumed.run();
        QCOMPARE(finished_result(resumed_finished).sent, 6);
        const QStringList all = sender->recipients();
        QCOMPARE(all.size(), 10);
        // The count of 10 alone could hide one person mailed twice and another missed; ten
        // distinct addresses rule that out.
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 10);
        QCOMPARE(stats(c).value("queued"), 0);
    }

    void cancelled_before_the_first_batch() {
        const qint64 c = campaign();
        SendWorker worker(c, subscribers(3), sender, std::make_shared<RateLimiter>(1000));
        // Cancelling ahead of run() ends in error() with a fixed text instead of finished(), and
        // failure() keeps the same text for callers that ask later.
        worker.cancel();
        QSignalSpy finished(&worker, &SendWorker::finished);
        QSignalSpy errors(&worker, &SendWorker::error);
        worker.run();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Send cancelled before processing started"));
        QCOMPARE(worker.failure(), QStringLiteral("Send cancelled before processing started"));
        QVERIFY(sender->recipients().isEmpty());
        QCOMPARE(stats(c).value("queued"), 3); // queued, ready for a later run
    }

    // 30 sends left today and 80 recipients: 30 go out, the run names the
    // limit and leaves 50 queued.
    void daily_limit_ends_the_run() {
        const qint64 c = campaign();
        // The limit of 30 falls inside the first batch of 50, so the run has to stop partway
        // through a batch. The 80 - 30 = 50 people held back are not counted as failed; only the
        // last error entry tells of them.
        SendWorker worker(c, subscribers(80), sender, std::make_shared<RateLimiter>(30));
        QSignalSpy finished(&worker, &SendWorker::finished);
        worker.run();
        const BatchResult result = finished_result(finished);
        QCOMPARE(result.sent, 30);
        QCOMPARE(result.failed, 0);
        QCOMPARE(result.errors.last(), QStringLiteral("Daily rate limit reached. 50 emails remaining."));
        QCOMPARE(stats(c).value("queued"), 50);
    }

    // A database failure inside the run is reported, not thrown, and the
    // worker's own session is gone afterwards (the test's can still write).
    // Today's send count lives in the settings: when they cannot be written,
    // no run starts (the daily limit could be overrun after a restart).
    void refuses_to_start_when_the_daily_count_cannot_be_kept() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(3);
        const QString file = test::TestSettings::file_path();
        // Settings are written out while the path is still a file; the file must then go, because
        // a folder cannot be made where a file exists.
        get_settings_manager().sync();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file goes: no write succeeds, for root neither
        SendWorker worker(c, ids, sender, std::make_shared<RateLimiter>(1000));
        QSignalSpy errors(&worker, &SendWorker::error);
        worker.run();
        // Removed before the checks: a failing QCOMPARE returns from the test at once and would
        // leave the folder in the way of later tests.
        QDir(file).removeRecursively();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().first().toString().startsWith(
                     QStringLiteral("Sending did not start: today's send count cannot be saved")),
                 qPrintable(errors.first().first().toString()));
        QVERIFY(sender->messages().isEmpty());
        QCOMPARE(stats(c).value("sent"), 0);
    }

    void database_failure_becomes_an_error() {
        // The fresh database has no campaign with this id, so the run fails on the database and
        // must end in error() alone, with no mail sent and no log rows kept.
        SendWorker worker(987654, subscribers(2), sender, std::make_shared<RateLimiter>(1000));
        QSignalSpy finished(&worker, &SendWorker::finished);
        QSignalSpy errors(&worker, &SendWorker::error);
        worker.run();
        QCOMPARE(finished.size(), 0);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.first().first().toString().isEmpty());
        QVERIFY(sender->recipients().isEmpty());
        QCOMPARE(DeliveryLogRepository(session()).count(), 0);
        campaign(); // no lock left behind
    }

    // The worker on a thread of its own, reporting through queued signals,
    // while the test's session stays open on this thread.
    void runs_on_its_own_thread() {
        const qint64 c = campaign();
        const QList<qint64> ids = subscribers(5);
        QThread thread;
        auto* worker = new SendWorker(c, ids, sender, std::make_shared<RateLimiter>(1000));
        // The worker is created without a parent because an object with a parent cannot be moved.
        // Its deletion hangs on the thread's finished signal, so it is not deleted here.
        worker->moveToThread(&thread);
        connect(&thread, &QThread::started, worker, &SendWorker::run);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        QThread* reported_on = nullptr;
        BatchResult result;
        // The context object lives on the test's thread and the connection is queued, so the
        // lambda runs here and may write the locals without a lock.
        connect(
            worker, &SendWorker::finished, this,
            [&](const BatchResult& r) {
                reported_on = QThread::currentThread();
                result = r;
            },
            Qt::QueuedConnection);
        thread.start();
        // The macro keeps processing events while it waits, which is what lets the queued lambda
        // run. A plain sleep would never see the result.
        QTRY_COMPARE_WITH_TIMEOUT(result.sent, 5, 10000);
        QCOMPARE(reported_on, QThread::currentThread());
        // The thread must have ended before its object leaves scope, as destroying a running
        // QThread aborts the program. The log is read after that, once the worker's thread is
        // done.
        thread.quit();
        QVERIFY(thread.wait(5000));
        QCOMPARE(stats(c).value("sent"), 5);
    }
};

QTEST_GUILESS_MAIN(TestSendWorker)
#include "test_send_worker.moc"
