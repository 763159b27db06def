/*
 * These tests cover what decides when a message may go out: the daily RateLimiter and its stored
 * state, the RetryPolicy delays and the SendPacer spacing. Time is mostly injected, as a clock
 * function, a sleeper or a millisecond counter, so day changes and waits are checked without real
 * waiting. The limiter counts sends within a UTC day, and RateLimiterStore carries that count
 * between limiters through the settings.
 */
#include "services/SettingsManager.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/RateLimiterStore.h"
#include "services/sending/RetryPolicy.h"
#include "services/sending/SendPacer.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"

#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <memory>
#include <stdexcept>

using namespace brevlon;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(15, 30), Qt::UTC);
    // The returned function reads now through this object at each call, so assigning now moves the
    // limiter's time at once. The FakeClock must stay at its address and outlive the limiter.
    RateLimiter::Clock function() {
        return [this] { return now; };
    }
};

} // namespace

class TestRateLimiterRetry : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void limit_reached_and_day_turns_at_utc_midnight() {
        FakeClock clock;
        RateLimiter limiter(100, {}, clock.function());
        for (int i = 0; i < 100; ++i)
            limiter.record_send();
        QVERIFY(!limiter.can_send());
        QCOMPARE(limiter.get_remaining(), 0);
        QVERIFY(limiter.get_status().is_limited);

        // One second before midnight the limit still holds, and two seconds later it is lifted.
        clock.now = QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59), Qt::UTC);
        QVERIFY(!limiter.can_send());
        test::LogCapture log;
        clock.now = QDateTime(QDate(2025, 3, 15), QTime(0, 0, 1), Qt::UTC);
        // No timer is involved: the first query after midnight notices the new day and resets the
        // count. The log capture therefore has to exist before this call.
        QCOMPARE(limiter.get_sent_today(), 0);
        QVERIFY(limiter.can_send());
        QVERIFY(log.contains("New day detected, resetting rate limit counter (was 100)"));
    }

    void day_follows_utc_not_local_time() {
        // 23:30 in UTC-05:00 is already the next UTC day.
        FakeClock clock;
        clock.now = QDateTime(QDate(2025, 3, 14), QTime(22, 0), Qt::UTC);
        RateLimiter limiter(10, {}, clock.function());
        limiter.record_send();
        // 23:30 at five hours behind UTC is 04:30 UTC on 15 March. The calendar date reads the
        // same as for the send above, so a comparison of local dates would wrongly keep the count
        // at 1.
        clock.now = QDateTime(QDate(2025, 3, 14), QTime(23, 30), QTimeZone(-5 * 3600));
        QCOMPARE(limiter.get_sent_today(), 0);
    }

    void reset_at_is_next_utc_midnight_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("reset_at");
        QTest::newRow("mid month") << QDateTime(QDate(2025, 3, 14), QTime(15, 30), Qt::UTC)
                                   << QDateTime(QDate(2025, 3, 15), QTime(0, 0), Qt::UTC);
        QTest::newRow("month end") << QDateTime(QDate(2025, 4, 30), QTime(23, 59), Qt::UTC)
                                   << QDateTime(QDate(2025, 5, 1), QTime(0, 0), Qt::UTC);
        // At exactly midnight the reset lies a full day ahead, not at the current moment.
        QTest::newRow("year end") << QDateTime(QDate(2024, 12, 31), QTime(0, 0), Qt::UTC)
                                  << QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 28), QTime(12, 0), Qt::UTC)
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC);
    }
    void reset_at_is_next_utc_midnight() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, reset_at);
        FakeClock clock;
        clock.now = now;
        RateLimiter limiter(100, {}, clock.function());
        QCOMPARE(limiter.get_status().reset_at, reset_at);
    }

    // With a limit of 100 the callback stays silent for 79 sends. The 80th reports 80 sent and 20
    // remaining, and the 81st reports again, so the warning is not limited to one per day.
    void warning_from_eighty_percent_on_every_send() {
        QList<std::pair<int, int>> calls;
        RateLimiter limiter(100, [&](int sent, int remaining) { calls.append({sent, remaining}); });
        for (int i = 0; i < 79; ++i)
            limiter.record_send();
        QVERIFY(calls.isEmpty());
        limiter.record_send();
        limiter.record_send();
        QCOMPARE(calls, (QList<std::pair<int, int>>{{80, 20}, {81, 19}}));
    }

    void set_limit() {
        RateLimiter limiter(100);
        try {
            limiter.set_limit(0);
            QFAIL("set_limit(0) was accepted");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Daily limit must be at least 1"));
        }
        // Lowering the limit to 50 after 60 sends keeps the true count, and the remaining number
        // stops at 0 rather than becoming -10.
        for (int i = 0; i < 60; ++i)
            limiter.record_send();
        test::LogCapture log;
        limiter.set_limit(50);
        QCOMPARE(limiter.get_remaining(), 0);
        QCOMPARE(limiter.get_sent_today(), 60);
        QVERIFY(log.contains("Rate limit updated: 100 -> 50"));
    }

    void restore_state_keeps_only_todays_count() {
        FakeClock clock;
        RateLimiter limiter(100, {}, clock.function());
        const QDateTime today(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC);
        limiter.restore_state(42, today);
        QCOMPARE(limiter.get_sent_today(), 42);
        QCOMPARE(limiter.get_state(), std::make_pair(42, today));
        // A count saved for the previous day is dropped, and the state moves on to today's date,
        // so saving it again would not bring the old day back.
        limiter.restore_state(42, today.addDays(-1));
        QCOMPARE(limiter.get_sent_today(), 0);
        QCOMPARE(limiter.get_state().second, today);
        // An invalid date cannot be matched to today, so its count of 7 is dropped as well.
        limiter.restore_state(7, QDateTime());
        QCOMPARE(limiter.get_sent_today(), 0);
    }

    // Two threads record 5000 sends each, so any lost update would leave less than 10000. The
    // limit of 100000 is far above that, so can_send never holds back a send, and get_status adds
    // reads between the writes.
    void concurrent_sends_are_all_counted() {
        RateLimiter limiter(100000);
        auto work = [&limiter] {
            for (int i = 0; i < 5000; ++i) {
                if (limiter.can_send())
                    limiter.record_send();
                limiter.get_status();
            }
        };
        std::unique_ptr<QThread> a(QThread::create(work));
        std::unique_ptr<QThread> b(QThread::create(work));
        a->start();
        b->start();
        a->wait();
        b->wait();
        QCOMPARE(limiter.get_sent_today(), 10000);
    }

    // The count survives a new limiter (a restart or a rebuilt container)
    // through the settings store, and is kept apart per name.
    void stored_state_survives_a_new_limiter() {
        test::TestSettings::clear();
        SettingsManager settings;
        {
            // The inner scope destroys this limiter before the file is reopened, so the count of 3
            // can only come back through the stored state.
            RateLimiter limiter(100);
            RateLimiterStore::attach(limiter, settings, QStringLiteral("probe"));
            for (int i = 0; i < 3; ++i)
                limiter.record_send();
        }
        SettingsManager reopened; // reads the file the first one wrote
        RateLimiter again(100);
        RateLimiterStore::attach(again, reopened, QStringLiteral("probe"));
        QCOMPARE(again.get_sent_today(), 3);
        RateLimiter other(100);
        // The name selects the saved state, so a limiter attached under a new name starts at 0 in
        // the same settings.
        RateLimiterStore::attach(other, reopened, QStringLiteral("another"));
        QCOMPARE(other.get_sent_today(), 0);

        // Yesterday's saved count starts the day at 0.
        const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0), Qt::UTC);
        reopened.set_rate_limiter_state(QStringLiteral("old"), {{"sent_count", 99}, {"reset_date", yesterday}});
        RateLimiter stale(100);
        RateLimiterStore::attach(stale, reopened, QStringLiteral("old"));
        QCOMPARE(stale.get_sent_today(), 0);
    }

    void delays_data() {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("delay");
        // The delay doubles from one second per attempt. The sixth would be 32 seconds but is
        // capped at 30, and later ones stay there.
        const QList<double> expected{1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0};
        for (int i = 0; i < expected.size(); ++i)
            QTest::addRow("attempt %d", i + 1) << i + 1 << expected[i];
    }
    void delays() {
        QFETCH(int, attempt);
        QFETCH(double, delay);
        QCOMPARE(RetryPolicy().get_delay(attempt), delay);
    }

    // Only the timeout and rate limited rows expect a retry, and the default policy ends with the
    // third attempt. Statuses are passed as int and cast back in the test.
    void should_retry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<bool>("retry");
        QTest::newRow("timeout first") << int(SendStatus::TIMEOUT) << 1 << true;
        QTest::newRow("rate limited second") << int(SendStatus::RATE_LIMITED) << 2 << true;
        QTest::newRow("timeout third is final") << int(SendStatus::TIMEOUT) << 3 << false;
        QTest::newRow("failed") << int(SendStatus::FAILED) << 1 << false;
        QTest::newRow("invalid") << int(SendStatus::INVALID_REQUEST) << 1 << false;
        QTest::newRow("unauthorized") << int(SendStatus::UNAUTHORIZED) << 1 << false;
    }
    void should_retry() {
        QFETCH(int, status);
        QFETCH(int, attempt);
        QFETCH(bool, retry);
        QCOMPARE(RetryPolicy().should_retry(static_cast<SendStatus>(status), attempt), retry);
    }

    void wait_logs_the_next_attempt() {
        // After attempt 2 the first delay of 0.5 has been multiplied by 3.0 once, which gives 1.5
        // seconds. The log names the attempt to come, 3, not the one that failed.
        RetryPolicy policy = create_retry_policy(5, 0.5, 3.0, 10.0);
        QList<double> waits;
        // Replacing the sleeper records the wait instead of spending it.
        policy.sleeper = [&](double seconds) { waits << seconds; };
        test::LogCapture log;
        policy.wait_before_retry(2);
        QCOMPARE(waits, QList<double>{1.5});
        QVERIFY(log.contains("Waiting 1.50s before retry attempt 3"));
    }

    void pacer_spaces_message_starts() {
        qint64 now = 0;
        QList<qint64> sleeps;
        // Four messages a second means starts at least 250 ms apart.
        SendPacer pacer(
            4, [&] { return now; },
            [&](qint64 ms) {
                // The fake sleep must also advance the clock, as a real one would; otherwise the
                // next turn would be measured from a time that never passed.
                sleeps << ms;
                now += ms;
            });
        pacer.wait_turn(); // the first goes at once
        now += 100;
        pacer.wait_turn(); // 150 ms still to wait for 250 ms spacing
        // The second message started at 250, and the clock now reads 550. The gap of 300 ms
        // exceeds the spacing, so no further sleep is recorded.
        now += 300;
        pacer.wait_turn(); // already late enough
        QCOMPARE(sleeps, QList<qint64>{150});

        // A rate of 0 turns pacing off. The sleeps list is shared with the first pacer, so its
        // size must stay at 1.
        SendPacer unpaced(
            0, [&] { return now; }, [&](qint64 ms) { sleeps << ms; });
        for (int i = 0; i < 5; ++i)
            unpaced.wait_turn();
        QCOMPARE(sleeps.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRateLimiterRetry)
#include "test_rate_limiter_retry.moc"
