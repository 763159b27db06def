/*
 * Covers ScheduledCampaign and ScheduleExecutionHistory, first as plain objects and then through a
 * database. The early slots check defaults, accepted values, the mark_ methods and the conditions
 * for being due, all without storage. The last two create a TestDatabase, insert a campaign for
 * the schedules to refer to, and use repositories to check that records survive a round trip and
 * that deletes reach the dependent rows. Records must be created in the order campaign, schedule,
 * history, since each needs the id of the one before.
 */
#include "models/ScheduleExecutionHistory.h"
#include "models/ScheduledCampaign.h"
#include "models/ValidationError.h"
#include "repositories/BaseRepository.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;

namespace {

// Plain SQL fills just the columns listed, so these tests do not depend on the Campaign class. The
// returned id is read straight after the insert, before another insert can change it.
qint64 insert_campaign(Session& session) {
    const QString now = to_db_text(utc_now());
    session.execute(QStringLiteral("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) "
                                   "VALUES (?, ?, 'c', 's', 'b', 'draft')"),
                    {now, now});
    return session.last_insert_id();
}

} // namespace

class TestScheduleRecords : public QObject {
    Q_OBJECT
  private slots:
    void defaults() {
        ScheduledCampaign s(4, utc_now());
        QCOMPARE(s.status(), QStringLiteral("pending"));
        QCOMPARE(s.recurrence_type(), QStringLiteral("once"));
        QCOMPARE(s.timezone(), QStringLiteral("UTC"));
        QVERIFY(s.is_active());
        QVERIFY(s.is_pending());
        QVERIFY(!s.is_recurring());
        // Recurring means any type other than "once", which is the default when no type is given.
        ScheduledCampaign weekly(4, utc_now(), "Europe/Oslo", RecurrenceType::BIWEEKLY);
        QVERIFY(weekly.is_recurring());
        QCOMPARE(weekly.recurrence_type(), QStringLiteral("biweekly"));
    }

    // One table serves two setters; status_field is true for the status and false for the
    // recurrence type. The accepted values all differ from the defaults, so reading them back
    // proves that they were stored.
    void value_checks_data() {
        QTest::addColumn<bool>("status_field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("status value") << true << "cancelled"
                                      << "";
        QTest::newRow("status missed") << true << "missed"
                                       << "";
        QTest::newRow("status upper case") << true << "PENDING"
                                           << "Invalid status: PENDING";
        QTest::newRow("status unknown") << true << "done"
                                        << "Invalid status: done";
        QTest::newRow("recurrence value") << false << "monthly"
                                          << "";
        QTest::newRow("recurrence unknown") << false << "yearly"
                                            << "Invalid recurrence type: yearly";
        QTest::newRow("recurrence empty") << false << ""
                                          << "Invalid recurrence type: ";
    }
    void value_checks() {
        QFETCH(bool, status_field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        ScheduledCampaign s(1, utc_now());
        // Captures by reference, so each call reads the current value of the field under test,
        // both before and after the setter runs.
        const auto read = [&] { return status_field ? s.status() : s.recurrence_type(); };
        const QString before = read();
        try {
            status_field ? s.set_status(value) : s.set_recurrence_type(value);
            QVERIFY2(error.isEmpty(), "expected a check failure");
            QCOMPARE(read(), value);
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), error);
            QCOMPARE(read(), before);
        }
    }

    // The marks follow no transition table: one object goes from failed to executing, completed,
    // missed and cancelled without a refusal. It is scheduled for tomorrow, so the marks do not
    // wait for the time to arrive either.
    void marks() {
        ScheduledCampaign s(1, utc_now().addDays(1));
        s.mark_failed("SMTP down");
        QCOMPARE(s.status(), QStringLiteral("failed"));
        QCOMPARE(s.error_message(), QStringLiteral("SMTP down"));
        const QDateTime before = utc_now();
        s.mark_executing();
        QCOMPARE(s.status(), QStringLiteral("executing"));
        QVERIFY(s.last_executed_at() && *s.last_executed_at() >= before);
        s.mark_completed();
        QCOMPARE(s.status(), QStringLiteral("completed"));
        // Completing a run leaves no error behind, so "SMTP down" from the earlier failure must be
        // gone.
        QVERIFY(s.error_message().isNull());
        s.mark_missed();
        QCOMPARE(s.status(), QStringLiteral("missed"));
        const QDateTime when = s.scheduled_time();
        s.mark_cancelled();
        QCOMPARE(s.status(), QStringLiteral("cancelled"));
        // Cancelling also switches the schedule off, but its planned time stays readable.
        QVERIFY(!s.is_active());
        QCOMPARE(s.scheduled_time(), when);
    }

    // A schedule is due when its time has passed, it is pending and it is active. After the first
    // row, each row breaks just one of these, and the 60 second margin keeps the test's own
    // running time from mattering.
    void is_due_data() {
        QTest::addColumn<int>("offset_secs");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("due");
        QTest::newRow("past pending active") << -60 << "pending" << true << true;
        QTest::newRow("future") << 60 << "pending" << true << false;
        QTest::newRow("inactive") << -60 << "pending" << false << false;
        QTest::newRow("executing") << -60 << "executing" << true << false;
        QTest::newRow("completed") << -60 << "completed" << true << false;
    }
    void is_due() {
        QFETCH(int, offset_secs);
        QFETCH(QString, status);
        QFETCH(bool, active);
        QFETCH(bool, due);
        ScheduledCampaign s(1, utc_now().addSecs(offset_secs));
        s.set_status(status);
        s.set_is_active(active);
        QCOMPARE(s.is_due(), due);
    }

    void stored_and_read_back() {
        test::TestDatabase db;
        const qint64 campaign = insert_campaign(db.session());
        BaseRepository<ScheduledCampaign> schedules(db.session());
        ScheduledCampaign s(campaign, *from_db_text("2030-05-01 08:30:00"), "America/New_York", RecurrenceType::WEEKLY);
        s.mark_failed("boom");
        s.set_next_run_at(from_db_text("2030-05-08 08:30:00"));
        schedules.create(s);
        // create() has filled in the id of s by now, which is why it can be dereferenced here.
        std::optional<ScheduledCampaign> back = schedules.get_by_id(*s.id());
        QVERIFY(back);
        // Comparing whole dictionaries covers the error text, the next run and the time zone
        // together, and a field added to to_dict() later is included without further work.
        QCOMPARE(back->to_dict(), s.to_dict());
        // The time comes back unshifted: America/New_York is stored beside it and does not change
        // the value.
        QCOMPARE(back->to_dict().value("scheduled_time").toString(), QStringLiteral("2030-05-01T08:30:00"));

        BaseRepository<ScheduleExecutionHistory> history(db.session());
        // Unlike the status of a schedule, this one is free text, and an unknown word must survive
        // storage.
        ScheduleExecutionHistory h(*s.id(), "weird-status");
        QCOMPARE(h.emails_sent(), 0);
        QVERIFY(h.executed_at().isValid());
        h.set_duration_ms(1250);
        history.create(h);
        std::optional<ScheduleExecutionHistory> hb = history.get_by_id(*h.id());
        QVERIFY(hb);
        QCOMPARE(hb->status(), QStringLiteral("weird-status"));
        QCOMPARE(hb->to_dict(), h.to_dict());
    }

    // A schedule owns its history; a campaign owns its schedules (by record and by foreign key).
    void deletes_cascade() {
        test::TestDatabase db;
        Session& session = db.session();
        const qint64 campaign = insert_campaign(session);
        BaseRepository<ScheduledCampaign> schedules(session);
        BaseRepository<ScheduleExecutionHistory> history(session);
        ScheduledCampaign a(campaign, utc_now()), b(campaign, utc_now());
        schedules.create(a);
        schedules.create(b);
        // The history objects take their ids from a and b, so both schedules must be stored first.
        ScheduleExecutionHistory ha(*a.id(), "completed"), hb(*b.id(), "failed");
        history.create(ha);
        history.create(hb);

        schedules.delete_record(a);
        // Deleting a removed ha as well; hb remains because it belongs to b.
        QCOMPARE(history.count(), 1);
        // This statement bypasses the repositories, so the database's foreign keys have to do the
        // work: b goes with the campaign, and hb goes with b.
        session.execute(QStringLiteral("DELETE FROM campaigns WHERE id = ?"), {campaign});
        QCOMPARE(schedules.count(), 0);
        QCOMPARE(history.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestScheduleRecords)
#include "test_schedule_records.moc"
