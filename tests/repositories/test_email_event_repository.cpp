/*
 * Exercises EmailEventRepository: counts, filtered lists, date ranges, message look-ups, bounces,
 * creation, duplicates and deletion. The tests place events at whole minutes after a fixed start
 * time, and minutes_of turns results back into those numbers, so an expected list shows both the
 * selection and the order. A second campaign in the Fixture shows whether a query keeps to the
 * campaign it was given. The duplicate test commits and rolls back itself, because the repository
 * leaves both to its caller.
 */
#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "repositories/EmailEventRepository.h"
#include "support/CampaignSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace brevlon;

namespace {

// A fixed time, not the current one, keeps the expected results the same on every run.
const QDateTime T0(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);

// The order of members matters: the database comes first because the others use its session, and
// the seed precedes the two campaigns it creates.
struct Fixture {
    test::TestDatabase db;
    test::CampaignSeed seed{db.session()};
    EmailEventRepository repo{db.session()};
    qint64 campaign = seed.campaign("main");
    qint64 other = seed.campaign("other");

    EmailEvent add(qint64 campaign_id, const QString& email, EmailEventType type, int minutes,
                   EmailEventRepository::Extras extras = {}) {
        // Offsets are in minutes, so minute 10 is stored as T0 plus 600 seconds.
        return repo.create_event(campaign_id, email, type, T0.addSecs(minutes * 60), extras);
    }
};

// The minute serves as the event's label in the tests, so events that share a minute cannot be
// told apart in the result.
QList<int> minutes_of(const std::vector<EmailEvent>& events) {
    QList<int> out;
    for (const EmailEvent& e : events)
        out << static_cast<int>(T0.secsTo(e.event_timestamp()) / 60);
    return out;
}

} // namespace

class TestEmailEventRepository : public QObject {
    Q_OBJECT
  private slots:
    void counts_and_unique_engagement() {
        Fixture f;
        // Without events the map is empty: types that never occurred get no zero entry, unlike the
        // delivery log statistics.
        QVERIFY(f.repo.get_campaign_event_counts(f.campaign).isEmpty());
        QCOMPARE(f.repo.get_unique_opens(f.campaign), 0);
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 1);
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 2);
        f.add(f.campaign, "A@Example.org", EmailEventType::OPEN, 3); // stored lower-cased: same reader
        f.add(f.campaign, "b@example.org", EmailEventType::OPEN, 4);
        f.add(f.campaign, "a@example.org", EmailEventType::CLICK, 5);
        f.add(f.other, "c@example.org", EmailEventType::OPEN, 6);
        const QMap<QString, qint64> counts = f.repo.get_campaign_event_counts(f.campaign);
        // Every open counts here, repeated ones included; the open of the other campaign is left
        // out.
        QCOMPARE(counts, (QMap<QString, qint64>{{"open", 4}, {"click", 1}}));
        // Unique opens count addresses: the four opens come from a (three times, once in capitals)
        // and b, which makes 2.
        QCOMPARE(f.repo.get_unique_opens(f.campaign), 2);
        QCOMPARE(f.repo.get_unique_clicks(f.campaign), 1);
        QCOMPARE(f.repo.get_unique_clicks(f.other), 0);
    }

    void campaign_lists() {
        Fixture f;
        // Odd minutes become opens and even ones clicks. The insertion order 3, 1, 4, 2 differs
        // from the time order, so the descending result must come from sorting by event time.
        for (int m : {3, 1, 4, 2})
            f.add(f.campaign, "a@example.org", m % 2 ? EmailEventType::OPEN : EmailEventType::CLICK, m);
        f.add(f.other, "a@example.org", EmailEventType::OPEN, 9);
        QCOMPARE(minutes_of(f.repo.get_by_campaign(f.campaign)), QList<int>({4, 3, 2, 1}));
        // A limit of 0 means no limit, not an empty result.
        QCOMPARE(minutes_of(f.repo.get_by_campaign(f.campaign, std::nullopt, 0)), QList<int>({4, 3, 2, 1}));
        QCOMPARE(minutes_of(f.repo.get_by_campaign(f.campaign, std::nullopt, 2)), QList<int>({4, 3}));
        QCOMPARE(minutes_of(f.repo.get_by_campaign(f.campaign, EmailEventType::OPEN)), QList<int>({3, 1}));
    }

    void address_and_subscriber_lists() {
        Fixture f;
        const qint64 sub = f.seed.subscriber("reader@example.org");
        f.add(f.campaign, "reader@example.org", EmailEventType::OPEN, 1, {.subscriber_id = sub});
        // The same reader in another campaign: look-ups by address and by subscriber cross
        // campaign borders.
        f.add(f.other, "reader@example.org", EmailEventType::CLICK, 2, {.subscriber_id = sub});
        f.add(f.campaign, "someone@example.org", EmailEventType::OPEN, 3);
        // The search text is lower-cased before the comparison, to match the form in which
        // addresses are stored.
        QCOMPARE(minutes_of(f.repo.get_by_email("READER@example.org")), QList<int>({2, 1}));
        QVERIFY(f.repo.get_by_email(" reader@example.org").empty()); // lower-cased, not trimmed
        QCOMPARE(minutes_of(f.repo.get_by_email("reader@example.org", EmailEventType::CLICK)), QList<int>({2}));
        QCOMPARE(minutes_of(f.repo.get_by_subscriber(sub)), QList<int>({2, 1}));
        QCOMPARE(minutes_of(f.repo.get_by_subscriber(sub, EmailEventType::OPEN)), QList<int>({1}));
    }

    void date_range_includes_both_ends() {
        Fixture f;
        for (int m : {0, 10, 20, 30})
            f.add(f.campaign, "a@example.org", EmailEventType::DELIVERED, m);
        f.add(f.other, "a@example.org", EmailEventType::DELIVERED, 20);
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 20);
        const QDateTime start = T0.addSecs(600), end = T0.addSecs(1200);
        // The range runs from minute 10 to minute 20, and events exactly on either end belong to
        // it. The result is oldest first, the reverse of the campaign lists. Minute 20 appears
        // three times: two deliveries in different campaigns and one open.
        QCOMPARE(minutes_of(f.repo.get_in_date_range(start, end)), QList<int>({10, 20, 20, 20}));
        QCOMPARE(minutes_of(f.repo.get_in_date_range(start, end, f.campaign)), QList<int>({10, 20, 20}));
        // A campaign id of 0 switches the filter off, so the result equals the call without a
        // campaign.
        QCOMPARE(minutes_of(f.repo.get_in_date_range(start, end, 0)), QList<int>({10, 20, 20, 20}));
        QCOMPARE(minutes_of(f.repo.get_in_date_range(start, end, f.campaign, EmailEventType::DELIVERED)),
                 QList<int>({10, 20}));
    }

    void message_lookups() {
        Fixture f;
        // The three events of message m1 are stored in the order 5, 1, 9, so the ascending result
        // below shows sorting by time, not by id.
        f.add(f.campaign, "a@example.org", EmailEventType::DELIVERED, 5, {.sg_event_id = "e1", .sg_message_id = "m1"});
        f.add(f.campaign, "a@example.org", EmailEventType::PROCESSED, 1, {.sg_message_id = "m1"});
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 9, {.sg_message_id = "m1"});
        QCOMPARE(minutes_of(f.repo.get_by_sg_message_id("m1")), QList<int>({1, 5, 9}));
        // The latest event is the one with the highest event time, here the open at minute 9. An
        // unknown message gives an empty result.
        QCOMPARE(f.repo.get_latest_event_for_message("m1")->event_type(), QStringLiteral("open"));
        QVERIFY(!f.repo.get_latest_event_for_message("m2"));
        QCOMPARE(f.repo.get_by_sg_event_id("e1")->event_type(), QStringLiteral("delivered"));
        QVERIFY(!f.repo.get_by_sg_event_id("e2"));
    }

    void bounces() {
        Fixture f;
        f.add(f.campaign, "a@example.org", EmailEventType::BOUNCE, 1, {.bounce_type = BounceType::HARD});
        f.add(f.campaign, "b@example.org", EmailEventType::BOUNCE, 2, {.bounce_type = BounceType::SOFT});
        f.add(f.other, "c@example.org", EmailEventType::BOUNCE, 3, {.bounce_type = BounceType::HARD});
        // A dropped event is not a bounce and must stay out of all four lists.
        f.add(f.campaign, "d@example.org", EmailEventType::DROPPED, 4);
        QCOMPARE(minutes_of(f.repo.get_bounces()), QList<int>({3, 2, 1}));
        QCOMPARE(minutes_of(f.repo.get_bounces(f.campaign)), QList<int>({2, 1}));
        // With no campaign given, the type filter alone applies, across both campaigns.
        QCOMPARE(minutes_of(f.repo.get_bounces(std::nullopt, BounceType::HARD)), QList<int>({3, 1}));
        QCOMPARE(minutes_of(f.repo.get_bounces(f.campaign, BounceType::HARD)), QList<int>({1}));
    }

    void create_event_stores_every_field() {
        Fixture f;
        const qint64 sub = f.seed.subscriber("a@example.org");
        test::LogCapture logs;
        // The extras are filled by position here, so the values must follow the order in which the
        // struct declares its fields. The spaces and capitals in the address check how creation
        // normalises it.
        const EmailEvent made = f.add(f.campaign, " A@Example.org ", EmailEventType::BOUNCE, 0,
                                      {sub, "e", "m", "https://x.org", "UA", "192.0.2.1", BounceType::BLOCKED,
                                       "blocked by policy", R"({"a": 1})"});
        QVERIFY(logs.contains(
            QStringLiteral("Created email event: campaign=%1, email=a@example.org, type=bounce").arg(f.campaign)));
        // Comparing the dictionaries covers all the fields they hold at once, between the returned
        // object and the stored row.
        QCOMPARE(f.repo.get_by_id(*made.id())->to_dict(), made.to_dict());
        // Creation trims as well as lower-cases, whereas get_by_email only lower-cases its
        // argument.
        QCOMPARE(made.email(), QStringLiteral("a@example.org"));
        QCOMPARE(made.bounce_reason(), QStringLiteral("blocked by policy"));
        // An address of spaces is empty after trimming, so it is refused before a row is stored,
        // and the count stays at 1.
        QVERIFY_THROWS_EXCEPTION(ValidationError, f.add(f.campaign, "  ", EmailEventType::OPEN, 0));
        QCOMPARE(f.repo.count(), 1);
    }

    void duplicate_event_id_inside_one_unit_of_work() {
        Fixture f;
        // Commits the seeded campaigns, because the rollback later would otherwise remove the
        // campaign that the last events need.
        f.db.session().commit();
        EmailEvent first = EmailEvent::from_sendgrid_webhook(
            nlohmann::ordered_json{{"event", "open"}, {"email", "a@example.org"}, {"sg_event_id", "dup"}}, f.campaign);
        f.repo.create(first);
        QVERIFY(f.repo.exists_by_sg_event_id("dup")); // not committed yet, still seen
        QVERIFY(!f.repo.exists_by_sg_event_id("other"));

        EmailEvent second = first;
        // The copy carries the id given to the first event. Clearing it makes this an ordinary new
        // row, so the provider's event id is the value that collides, not the primary key.
        second.set_id(std::nullopt);
        try {
            f.repo.create(second);
            QFAIL("a second event with the same provider id was stored");
        } catch (const DatabaseError& e) {
            // Callers need this distinction to treat a repeated event differently from a real
            // database failure.
            QVERIFY2(e.is_unique(), qPrintable(e.message()));
        }
        // The rollback undoes the whole unit of work, so the first event goes too, although its
        // own insert had succeeded.
        f.db.session().rollback();
        QVERIFY(!f.repo.exists_by_sg_event_id("dup"));

        // The session goes on working after the rollback; null ids never collide.
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 1);
        f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 2);
        f.db.session().commit();
        QCOMPARE(f.repo.count(), 2);
    }

    void delete_campaign_events() {
        Fixture f;
        test::LogCapture logs;
        // Deleting where nothing matches returns 0 and is no error.
        QCOMPARE(f.repo.delete_campaign_events(f.campaign), 0);
        for (int m : {1, 2, 3})
            f.add(f.campaign, "a@example.org", EmailEventType::OPEN, m);
        f.add(f.other, "a@example.org", EmailEventType::OPEN, 4);
        // The return value is the number of rows removed; the other campaign's event must survive.
        QCOMPARE(f.repo.delete_campaign_events(f.campaign), 3);
        QVERIFY(logs.contains(QStringLiteral("Deleted 3 email events for campaign %1").arg(f.campaign)));
        QCOMPARE(f.repo.count(), 1);
        QCOMPARE(f.repo.delete_campaign_events(f.campaign), 0);
        QCOMPARE(f.repo.count(), 1);
    }

    // Deleting by plain SQL leaves the outcome to the foreign key rules of the schema. Deleting a
    // subscriber through its repository takes the events along instead.
    void subscriber_rule_applies_only_to_direct_sql() {
        Fixture f;
        const qint64 sub = f.seed.subscriber("a@example.org");
        const qint64 id = *f.add(f.campaign, "a@example.org", EmailEventType::OPEN, 1, {.subscriber_id = sub}).id();
        f.db.session().execute("DELETE FROM subscribers WHERE id = ?", {sub});
        // The event is still there but has lost its subscriber. Deleting the campaign below does
        // remove it.
        QVERIFY(!f.repo.get_by_id(id)->subscriber_id());
        f.db.session().execute("DELETE FROM campaigns WHERE id = ?", {f.campaign});
        QVERIFY(!f.repo.exists(id));
    }
};

QTEST_GUILESS_MAIN(TestEmailEventRepository)
#include "test_email_event_repository.moc"
