/*
 * Exercises DeliveryLogRepository: statistics, look-ups, batch creation, status marks, the
 * campaign-wide reset and foreign key failures. A Fixture per test supplies the database, one
 * campaign and a few subscribers, and its logs_in helper stores logs in chosen statuses. Status
 * changes made through the mark methods obey a transition table, while logs_in and the reset go
 * round it. Writes stay in the session's open transaction until a test commits or rolls back.
 */
#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "repositories/DeliveryLogRepository.h"
#include "support/CampaignSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;

namespace {

// A campaign with subscribers, over a fresh database.
struct Fixture {
    // Members are initialised in the order declared: the database must come first because the seed
    // and the repository take its session, and the seed must come before the campaign it creates.
    test::TestDatabase db;
    test::CampaignSeed seed{db.session()};
    DeliveryLogRepository repo{db.session()};
    qint64 campaign = seed.campaign();
    QList<qint64> subscribers;

    // The default gives r0, r1 and r2. Tests refer to subscribers by index into the list, so the
    // order of creation matters.
    explicit Fixture(int count = 3) {
        for (int i = 0; i < count; ++i)
            subscribers << seed.subscriber(QStringLiteral("r%1@example.org").arg(i));
    }

    // One log per status, in the given order, moved there directly.
    std::vector<DeliveryLog> logs_in(const QStringList& statuses) {
        std::vector<DeliveryLog> out;
        for (int i = 0; i < statuses.size(); ++i) {
            // Logs are dealt out in turn: with three subscribers, log 3 goes to subscriber 0
            // again. The fixture must have at least one subscriber, or the modulo would divide by
            // zero.
            DeliveryLog log(campaign, subscribers[i % subscribers.size()]);
            // Set on the unsaved object, so any status can be reached without walking through the
            // transitions before it.
            log.set_status(statuses[i]);
            // The message id follows the position, so "m2" is the third log. A second call on the
            // same fixture would start again at m0.
            log.set_sendgrid_message_id(QStringLiteral("m%1").arg(i));
            if (statuses[i] == "bounced")
                log.set_error_message(QStringLiteral("550"));
            // The copy is taken after create, because create fills in the id that the tests
            // compare later.
            repo.create(log);
            out.push_back(log);
        }
        return out;
    }
};

QStringList statuses_of(const std::vector<DeliveryLog>& logs) {
    QStringList out;
    for (const DeliveryLog& l : logs)
        out << l.status();
    return out;
}

} // namespace

class TestDeliveryLogRepository : public QObject {
    Q_OBJECT
  private slots:
    void stats_of_campaign_without_logs() {
        Fixture f;
        const QMap<QString, qint64> stats = f.repo.get_campaign_stats(f.campaign);
        // One entry for each status plus "total". Statuses without logs are present too, so a
        // caller can read every key.
        QCOMPARE(stats.size(), 9);
        // The fallback of -1 separates a missing key from a stored zero.
        for (const QString& status : enum_values<DeliveryStatus>())
            QCOMPARE(stats.value(status, -1), 0);
        QCOMPARE(stats.value("total", -1), 0);
    }

    void stats_count_only_that_campaign() {
        Fixture f;
        f.logs_in({"queued", "sent", "sent", "opened", "bounced"});
        const qint64 other = f.seed.campaign("other");
        // A new delivery starts as queued. It must not enter the first campaign's figures, but
        // count_by_status covers all campaigns and so finds 2 queued logs where the statistics
        // show 1.
        f.repo.create_delivery(other, f.subscribers[0]);
        const QMap<QString, qint64> stats = f.repo.get_campaign_stats(f.campaign);
        QCOMPARE(stats.value("queued"), 1);
        QCOMPARE(stats.value("sent"), 2);
        QCOMPARE(stats.value("opened"), 1);
        QCOMPARE(stats.value("bounced"), 1);
        QCOMPARE(stats.value("clicked"), 0);
        // The total is the sum over the statuses: 1 queued, 2 sent, 1 opened and 1 bounced.
        QCOMPARE(stats.value("total"), 5);
        QCOMPARE(f.repo.count_by_campaign(f.campaign), 5);
        QCOMPARE(f.repo.count_by_status(DeliveryStatus::QUEUED), 2);
        QCOMPARE(f.repo.count_by_status(QStringLiteral("sent")), 2);
    }

    void batch_keeps_order_and_repeats() {
        Fixture f;
        // Subscriber 2 is listed twice on purpose: the batch makes one log per entry and does not
        // merge repeats.
        const QList<qint64> ids{f.subscribers[2], f.subscribers[0], f.subscribers[2]};
        const std::vector<DeliveryLog> logs = f.repo.create_batch_deliveries(f.campaign, ids);
        QCOMPARE(logs.size(), size_t(3));
        const std::vector<DeliveryLog> stored = f.repo.get_by_campaign(f.campaign);
        for (size_t i = 0; i < 3; ++i) {
            // Stored rows, returned rows and input ids must line up by position, so a caller can
            // pair results with its own list.
            QCOMPARE(stored[i].subscriber_id(), ids[i]);
            QCOMPARE(stored[i].id(), logs[i].id());
            QCOMPARE(stored[i].status(), QStringLiteral("queued"));
        }
        // The pair is not unique, so the single-row look-up refuses.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.repo.get_by_campaign_and_subscriber(f.campaign, f.subscribers[2]));
        // Subscriber 0 occurs once, at position 1 of the batch. Subscriber 1 was not in it and
        // gives an empty result.
        QCOMPARE(f.repo.get_by_campaign_and_subscriber(f.campaign, f.subscribers[0])->id(), logs[1].id());
        QVERIFY(!f.repo.get_by_campaign_and_subscriber(f.campaign, f.subscribers[1]));
    }

    void lookups_and_paging() {
        Fixture f;
        const auto logs = f.logs_in({"queued", "sent", "failed", "queued", "bounced", "failed"});
        QCOMPARE(f.repo.get_by_sendgrid_id("m2")->id(), logs[2].id());
        QVERIFY(!f.repo.get_by_sendgrid_id("nope"));
        // Limit 2, offset 1: two of the six logs.
        QCOMPARE(f.repo.get_by_campaign(f.campaign, 2, 1).size(), size_t(2));
        QCOMPARE(f.repo.get_by_subscriber(f.subscribers[0]).size(), size_t(2)); // logs 0 and 3
        QCOMPARE(f.repo.get_queued_for_campaign(f.campaign).size(), size_t(2));
        QCOMPARE(f.repo.get_failed_for_campaign(f.campaign).size(), size_t(2));
        QCOMPARE(f.repo.get_bounced_for_campaign(f.campaign).size(), size_t(1));
        // Logs 2 and 5 both failed, so the limit of 1 decides the size.
        QCOMPARE(f.repo.get_by_status(QStringLiteral("failed"), 1).size(), size_t(1));
        QCOMPARE(f.repo.get_campaign_logs_by_status(f.campaign, QStringLiteral("sent")).size(), size_t(1));

        // The table accepts a repeated message id. Looking it up then throws, since the caller
        // expects a single log and neither row is the obvious one.
        DeliveryLog twin(f.campaign, f.subscribers[1]);
        twin.set_sendgrid_message_id("m2");
        f.repo.create(twin);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, f.repo.get_by_sendgrid_id("m2"));
    }

    void marks_follow_the_table() {
        Fixture f;
        const qint64 id = *f.repo.create_delivery(f.campaign, f.subscribers[0]).id();
        // The block is written out because the message text is checked as well; QFAIL is reached
        // only if nothing was thrown.
        try {
            f.repo.mark_delivered(id);
            QFAIL("queued cannot go to delivered");
        } catch (const ValidationError& e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("Cannot transition from queued to delivered. Valid transitions: ['sent', 'failed']"));
        }
        QCOMPARE(f.repo.get_by_id(id)->status(), QStringLiteral("queued"));

        // The status and the provider's message id are stored by the same call.
        QCOMPARE(f.repo.mark_sent(id, "sg-1")->status(), QStringLiteral("sent"));
        const DeliveryLog bounced = *f.repo.mark_bounced(id, "550 no such user");
        const DeliveryLog stored = *f.repo.get_by_id(id);
        QCOMPARE(stored.status(), QStringLiteral("bounced"));
        QCOMPARE(stored.error_message(), QStringLiteral("550 no such user"));
        // The bounce adds its error text and leaves the earlier message id in place.
        QCOMPARE(stored.sendgrid_message_id(), QStringLiteral("sg-1"));
        QCOMPARE(stored.timestamp(), bounced.timestamp());

        // A refused mark_sent writes nothing, not even the new message id.
        QVERIFY_THROWS_EXCEPTION(ValidationError, f.repo.mark_sent(id, "sg-2"));
        QCOMPARE(f.repo.get_by_id(id)->sendgrid_message_id(), QStringLiteral("sg-1"));

        // This log walks the whole chain from queued to clicked. From there a later open is
        // refused, so the status does not step back.
        const qint64 other = *f.repo.create_delivery(f.campaign, f.subscribers[1]).id();
        f.repo.mark_sent(other, "sg-3");
        f.repo.mark_delivered(other);
        f.repo.mark_opened(other);
        QCOMPARE(f.repo.mark_clicked(other)->status(), QStringLiteral("clicked"));
        QVERIFY_THROWS_EXCEPTION(ValidationError, f.repo.mark_opened(other));
        // A queued log may fail directly, as the list in the error message above says.
        QCOMPARE(f.repo.mark_failed(*f.repo.create_delivery(f.campaign, f.subscribers[2]).id(), "refused")->status(),
                 QStringLiteral("failed"));

        // The three methods share one signature, so a single loop can call them through member
        // pointers. The marks with a second argument are called one by one below.
        for (auto mark : {&DeliveryLogRepository::mark_delivered, &DeliveryLogRepository::mark_opened,
                          &DeliveryLogRepository::mark_clicked})
            QVERIFY(!(f.repo.*mark)(999));
        QVERIFY(!f.repo.mark_sent(999, "x"));
        QVERIFY(!f.repo.mark_failed(999, "x"));
        QVERIFY(!f.repo.mark_bounced(999, "x"));
    }

    void reset_campaign_to_sent() {
        Fixture f;
        QStringList statuses;
        for (int i = 0; i < 3; ++i)
            statuses << "queued";
        for (int i = 0; i < 5; ++i)
            statuses << "delivered";
        for (int i = 0; i < 2; ++i)
            statuses << "bounced";
        // Positions 0 to 2 are queued, 3 to 7 delivered and 8 to 9 bounced; the comparison after
        // the reset relies on this layout.
        const auto before = f.logs_in(statuses);
        const qint64 other = f.seed.campaign("other");
        DeliveryLog foreign(other, f.subscribers[0]);
        // A clicked log of another campaign would be changed too if the reset forgot its campaign
        // filter.
        foreign.set_status(DeliveryStatus::CLICKED);
        f.repo.create(foreign);

        test::LogCapture logs;
        // Five delivered and two bounced logs make 7; the three queued ones are neither changed
        // nor counted.
        QCOMPARE(f.repo.reset_campaign_to_sent(f.campaign), 7);
        QVERIFY(logs.contains(QStringLiteral("Reset 7 delivery logs to SENT for campaign %1").arg(f.campaign)));
        const auto after = f.repo.get_by_campaign(f.campaign);
        QStringList expected;
        for (int i = 0; i < 3; ++i)
            expected << "queued";
        for (int i = 0; i < 7; ++i)
            expected << "sent";
        // Bounced logs return to sent here, a move that mark_sent refuses.
        QCOMPARE(statuses_of(after), expected);
        for (size_t i = 0; i < after.size(); ++i) {
            // Message id and timestamp survive the reset, while the error text "550" of logs 8 and
            // 9 is cleared.
            QCOMPARE(after[i].sendgrid_message_id(), before[i].sendgrid_message_id());
            QCOMPARE(after[i].timestamp(), before[i].timestamp());
            QVERIFY(after[i].error_message().isNull());
        }
        QCOMPARE(f.repo.get_by_id(*foreign.id())->status(), QStringLiteral("clicked"));
        QCOMPARE(f.repo.reset_campaign_to_sent(f.seed.campaign("empty")), 0);
    }

    void foreign_key_failure_reaches_caller() {
        Fixture f;
        f.repo.create_delivery(f.campaign, f.subscribers[0]);
        // Committing first keeps the seeded rows and the first log out of reach of the rollback
        // below.
        f.db.session().commit();
        try {
            f.repo.create_delivery(f.campaign, 9999);
            QFAIL("a log for a missing subscriber was stored");
        } catch (const DatabaseError& e) {
            // The error must say which constraint failed, so callers can tell a missing subscriber
            // from other database errors.
            QVERIFY2(e.is_foreign_key(), qPrintable(e.message()));
        }
        // The rollback drops the failed unit of work, and the same session then accepts and
        // commits a valid log.
        f.db.session().rollback();
        QCOMPARE(f.repo.count(), 1);
        f.repo.create_delivery(f.campaign, f.subscribers[1]);
        f.db.session().commit();
        QCOMPARE(f.repo.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDeliveryLogRepository)
#include "test_delivery_log_repository.moc"
