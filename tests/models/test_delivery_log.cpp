/*
 * Exercises the life of a DeliveryLog, from queued through sending and reader engagement to a
 * final status. The log_in() helper forces a starting status, and the transition table then tries
 * each pair of statuses against a hand-written list of moves. Besides the status, the tests follow
 * the data that travels with a move: the timestamp, the error message and the message id. Refused
 * moves are expected to throw ValidationError.
 */
#include "models/DeliveryLog.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <QTest>
#include <QThread>

using namespace brevlon;

namespace {

// The allowed moves, written out independently of the code under test.
const QMap<QString, QStringList> ALLOWED{
    {"queued", {"sent", "failed"}},
    {"sent", {"delivered", "bounced", "failed"}},
    {"delivered", {"opened", "unsubscribed"}},
    {"opened", {"clicked", "unsubscribed"}},
    {"clicked", {"unsubscribed"}},
    {"bounced", {}},
    {"failed", {}},
    {"unsubscribed", {}},
};

// With no values the result is [], which the refusal message shows for bounced, failed and
// unsubscribed.
QString listed(const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << "'" + v + "'";
    return "[" + quoted.join(", ") + "]";
}

// The ids 1 and 2 are the campaign and the subscriber, in that order; dict_and_display() relies on
// the campaign being 1.
DeliveryLog log_in(const QString& status) {
    DeliveryLog log(1, 2);
    log.set_status(status);
    return log;
}

} // namespace

class TestDeliveryLog : public QObject {
    Q_OBJECT
  private slots:
    void new_log_is_queued_and_stamped() {
        const QDateTime before = utc_now();
        DeliveryLog log(4, 9);
        QCOMPARE(log.status(), QStringLiteral("queued"));
        QVERIFY(log.timestamp() >= before && log.timestamp() <= utc_now());
        QCOMPARE(log.campaign_id(), 4);
        QCOMPARE(log.subscriber_id(), 9);
        // isNull() is used because a null and an empty QString compare equal, so QCOMPARE could
        // not tell "no id yet" from an empty id.
        QVERIFY(log.sendgrid_message_id().isNull());
        QCOMPARE(enum_values<DeliveryStatus>(), QStringList({"queued", "sent", "delivered", "bounced", "opened",
                                                             "clicked", "failed", "unsubscribed"}));
    }

    void status_check() {
        DeliveryLog log = log_in("opened");
        try {
            log.set_status(QStringLiteral("spamreport"));
            QFAIL("expected a check failure");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid delivery status: spamreport. Valid values: ['queued', "
                                                 "'sent', 'delivered', 'bounced', 'opened', 'clicked', 'failed', "
                                                 "'unsubscribed']"));
        }
        QCOMPARE(log.status(), QStringLiteral("opened"));
    }

    void transition_table_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Eight statuses give 64 pairs, of which ALLOWED accepts 10. Staying in the same status is
        // among the refused moves.
        for (const QString& from : enum_values<DeliveryStatus>())
            for (const QString& to : enum_values<DeliveryStatus>())
                QTest::addRow("%s->%s", qPrintable(from), qPrintable(to)) << from << to;
    }
    void transition_table() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const bool allowed = ALLOWED.value(from).contains(to);
        DeliveryLog log = log_in(from);
        // A stamp far in the past makes a refresh visible. With the time from construction, the
        // new stamp could fall in the same millisecond and the "later than" check would fail.
        const QDateTime stamp(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        log.set_timestamp(stamp);
        const DeliveryStatus target = *enum_from_value<DeliveryStatus>(to);
        QCOMPARE(log.can_transition_to(target), allowed);
        // A status is terminal exactly when it has no moves left. "clicked" is therefore not
        // terminal, since unsubscribed can still follow it.
        QCOMPARE(log.is_terminal(), ALLOWED.value(from).isEmpty());
        try {
            log.transition_to(target);
            QVERIFY2(allowed, "a forbidden move was accepted");
            QCOMPARE(log.status(), to);
            QVERIFY(log.timestamp() > stamp);
        } catch (const ValidationError& e) {
            QVERIFY2(!allowed, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Cannot transition from %1 to %2. Valid transitions: %3")
                                      .arg(from, to, listed(ALLOWED.value(from))));
            QCOMPARE(log.status(), from);
            // The timestamp belongs to the last accepted move, so a refused one must leave it
            // alone.
            QCOMPARE(log.timestamp(), stamp);
        }
    }

    void error_message_kept_unless_given() {
        DeliveryLog log = log_in("sent");
        log.mark_bounced(QStringLiteral("550 mailbox unavailable"));
        QCOMPARE(log.status(), QStringLiteral("bounced"));
        QCOMPARE(log.error_message(), QStringLiteral("550 mailbox unavailable"));

        DeliveryLog other = log_in("queued");
        other.set_error_message(QStringLiteral("earlier"));
        // A null message means "nothing to add": the move to failed goes through and the earlier
        // text stays.
        other.transition_to(DeliveryStatus::FAILED, QString());
        QCOMPARE(other.error_message(), QStringLiteral("earlier"));
    }

    // An accepted call changes both status and id. A refused one throws and leaves the status, yet
    // the log then holds the new id, "msg-2"; callers that catch the error must expect that.
    void mark_sent_keeps_id_when_refused() {
        DeliveryLog queued = log_in("queued");
        queued.mark_sent(QStringLiteral("msg-1"));
        QCOMPARE(queued.status(), QStringLiteral("sent"));
        QCOMPARE(queued.sendgrid_message_id(), QStringLiteral("msg-1"));

        DeliveryLog delivered = log_in("delivered");
        QVERIFY_THROWS_EXCEPTION(ValidationError, delivered.mark_sent(QStringLiteral("msg-2")));
        QCOMPARE(delivered.sendgrid_message_id(), QStringLiteral("msg-2"));
        QCOMPARE(delivered.status(), QStringLiteral("delivered"));
    }

    void engagement_path() {
        DeliveryLog log = log_in("queued");
        log.mark_sent(QStringLiteral("m"));
        // The refused call leaves the log in sent, which is why mark_delivered() can follow
        // directly.
        QVERIFY_THROWS_EXCEPTION(ValidationError, log.mark_opened()); // not delivered yet
        log.mark_delivered();
        log.mark_opened();
        log.mark_clicked();
        QVERIFY_THROWS_EXCEPTION(ValidationError, log.mark_opened()); // clicked allows only unsubscribed
        QCOMPARE(log.status(), QStringLiteral("clicked"));
    }

    void successful_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("successful");
        // "sent" is left out: handing the mail over does not yet count as success, only a
        // confirmed delivery or something that follows from it.
        const QStringList good{"delivered", "opened", "clicked"};
        for (const QString& s : enum_values<DeliveryStatus>())
            QTest::newRow(qPrintable(s)) << s << good.contains(s);
    }
    void successful() {
        QFETCH(QString, status);
        QFETCH(bool, successful);
        QCOMPARE(log_in(status).is_successful(), successful);
    }

    void dict_and_display() {
        DeliveryLog log = log_in("failed");
        log.set_id(12);
        log.set_timestamp(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
        const QVariantMap d = log.to_dict();
        QCOMPARE(d.value("timestamp").toString(), QStringLiteral("2025-03-04T05:06:07"));
        // No error text was ever given, and the dictionary shows that as null even though the log
        // has failed.
        QVERIFY(d.value("error_message").isNull());
        QCOMPARE(d.value("campaign_id").toLongLong(), 1);
        QCOMPARE(log.display_text(), QStringLiteral("Delivery #12: failed"));
    }
};

QTEST_GUILESS_MAIN(TestDeliveryLog)
#include "test_delivery_log.moc"
