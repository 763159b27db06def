/*
 * Feeds provider event payloads to the sync service and checks what is stored and how the matching
 * delivery log moves. A payload finds its log by message id, the event is stored under that log's
 * campaign, and the log's status advances if the event allows it. The counters of the result tell
 * these outcomes apart: processed, created, skipped, updated and errors. The data-driven tests pin
 * down the id matching and the status transitions, and the last test replays events that are
 * already in the table.
 */
#include "services/events/EventSyncService.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;
using Seed = test::AnalyticsSeed;
using Payload = nlohmann::ordered_json;

namespace {

// The session comes from db, so db stays the first member. The campaign, the second campaign and
// the subscriber are fresh rows for each test, since each test builds its own fixture.
struct Fixture {
    test::TestDatabase db;
    Seed seed{db.session()};
    EventSyncService sync{db.session()};
    qint64 campaign = seed.base().campaign("main");
    qint64 other = seed.base().campaign("other");
    qint64 reader = seed.base().subscriber("reader@example.org");

    // Builds a minimal payload. The address is in mixed case on purpose: the subscriber is stored
    // in lower case, and the tests expect the stored event to carry the lower-case form.
    static Payload payload(const char* event, const char* message_id, const char* event_id = nullptr) {
        Payload p{{"event", event}, {"email", "Reader@Example.org"}, {"timestamp", 1748854800}};
        // A null pointer leaves the key out altogether, which is a different case from an empty
        // string; a null char pointer could not be turned into a JSON string anyway.
        if (message_id)
            p["sg_message_id"] = message_id;
        if (event_id)
            p["sg_event_id"] = event_id;
        return p;
    }
    qint64 events(const QString& where = "1 = 1") { return seed.base().rows("email_events", where); }
};

} // namespace

class TestEventSyncService : public QObject {
    Q_OBJECT
  private slots:
    void stores_once_and_moves_the_log() {
        Fixture f;
        const qint64 log = f.seed.log(f.campaign, f.reader, "sent", "abc123");
        EventSyncResult r = f.sync.process_event(Fixture::payload("delivered", "abc123", "e1"), f.campaign);
        // One new event raises three counters: it was processed, a row was created, and the log
        // was updated from "sent" to "delivered".
        QCOMPARE(r.processed, 1);
        QCOMPARE(r.created, 1);
        QCOMPARE(r.updated, 1);
        QCOMPARE(f.seed.status_of(log), "delivered");
        QCOMPARE(f.events("subscriber_id = " + QString::number(f.reader) + " AND email = 'reader@example.org'"), 1);

        // The same event id a second time is recognised as a duplicate. It is skipped, no row is
        // added and the count stays at 1, so a provider may repeat its reports.
        r = f.sync.process_event(Fixture::payload("delivered", "abc123", "e1"), f.campaign);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.created, 0);
        QCOMPARE(f.events(), 1);
    }

    void reported_ids_match_by_prefix_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("matches");
        // The stored id must equal the reported one or be followed in it by a dot. "W86EgYT6"
        // matches "W86EgYT6.filterdrecv-p3iad2-1.0" because the next character is a dot.
        QTest::newRow("exact") << "W86EgYT6"
                               << "W86EgYT6" << true;
        QTest::newRow("per-recipient suffix") << "W86EgYT6"
                                              << "W86EgYT6.filterdrecv-p3iad2-1.0" << true;
        // The stored id may contain dots itself, so cutting the reported id at its first dot would
        // give "14c5d" and miss this log.
        QTest::newRow("dotted stored id") << "14c5d.dfd"
                                          << "14c5d.dfd.filter0001.5515" << true;
        // "W86Eg" is a prefix of the reported id, but the next character is "Y" and not a dot, so
        // it belongs to another message.
        QTest::newRow("prefix without a dot") << "W86Eg"
                                              << "W86EgYT6.filter" << false;
        QTest::newRow("a longer stored id") << "W86EgYT6.filter.x"
                                            << "W86EgYT6.filter" << false;
        // "unknown" is stored for sends that came back without an id and may be shared by several
        // logs, so matching on it could move the wrong one.
        QTest::newRow("unknown never matches") << "unknown"
                                               << "unknown" << false;
        QTest::newRow("unknown as prefix") << "unknown"
                                           << "unknown.filter1" << false;
        // An empty stored id is followed by a dot in ".filter" and would pass the plain prefix
        // rule, so it has to be excluded separately.
        QTest::newRow("empty") << ""
                               << ".filter" << false;
    }
    void reported_ids_match_by_prefix() {
        QFETCH(QString, stored);
        QFETCH(QString, reported);
        QFETCH(bool, matches);
        Fixture f;
        const qint64 log = f.seed.log(f.campaign, f.reader, "sent", stored);
        // Held in a variable so that the pointer from constData() stays valid while the payload is
        // built.
        const QByteArray id = reported.toUtf8();
        const EventSyncResult r = f.sync.process_event(Fixture::payload("delivered", id.constData(), "e1"), f.campaign);
        QCOMPARE(f.seed.status_of(log), matches ? "delivered" : "sent");
        // An event that belongs to no log of ours is not stored.
        QCOMPARE(r.created, matches ? 1 : 0);
        QCOMPARE(r.skipped, matches ? 0 : 1);
        QCOMPARE(f.events(), matches ? 1 : 0);
    }

    void event_takes_the_campaign_of_its_log() {
        Fixture f;
        f.seed.log(f.other, f.reader, "sent", "m-other");
        // The campaign argument names "main", but the message belongs to a log of "other". The log
        // wins, and the event is filed there.
        const EventSyncResult r = f.sync.process_event(Fixture::payload("delivered", "m-other", "e1"), f.campaign);
        QCOMPARE(r.created, 1);
        QCOMPARE(f.events("campaign_id = " + QString::number(f.other)), 1);
        QCOMPARE(f.events("campaign_id = " + QString::number(f.campaign)), 0);
        // Without a message id no log can be found, so the event is skipped although its address
        // belongs to a known subscriber.
        const EventSyncResult none = f.sync.process_event(Fixture::payload("open", nullptr, "e2"), f.campaign);
        QCOMPARE(none.skipped, 1);
    }

    void transitions_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariant>("reason"); // invalid: no "reason" key
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("error");
        QTest::newRow("delivered") << "sent"
                                   << "delivered" << QVariant() << "delivered"
                                   << "";
        // Events can arrive without the earlier ones, so a log goes straight from "sent" to
        // "opened" without a stored delivery.
        QTest::newRow("open implies delivery") << "sent"
                                               << "open" << QVariant() << "opened"
                                               << "";
        QTest::newRow("click implies open") << "sent"
                                            << "click" << QVariant() << "clicked"
                                            << "";
        QTest::newRow("click after delivery") << "delivered"
                                              << "click" << QVariant() << "clicked"
                                              << "";
        // The status never falls back to an earlier stage: an open reported after the click leaves
        // "clicked" in place.
        QTest::newRow("open after click changes nothing") << "clicked"
                                                          << "open" << QVariant() << "clicked"
                                                          << "";
        QTest::newRow("unsubscribe implies delivery") << "sent"
                                                      << "unsubscribe" << QVariant() << "unsubscribed"
                                                      << "";
        QTest::newRow("unsubscribe after open") << "opened"
                                                << "unsubscribe" << QVariant() << "unsubscribed"
                                                << "";
        // A missing reason gets a default text, and the default differs between failures and
        // bounces.
        QTest::newRow("dropped without reason") << "sent"
                                                << "dropped" << QVariant() << "failed"
                                                << "Delivery failed";
        QTest::newRow("spam report") << "sent"
                                     << "spamreport" << QVariant() << "failed"
                                     << "Delivery failed";
        QTest::newRow("bounce with reason") << "sent"
                                            << "bounce" << QVariant("550 User unknown") << "bounced"
                                            << "550 User unknown";
        QTest::newRow("bounce without reason") << "sent"
                                               << "bounce" << QVariant() << "bounced"
                                               << "Unknown bounce reason";
        // An empty reason is not a missing one. The status still changes, but the error text is
        // left as it was and no default is written.
        QTest::newRow("empty reason keeps the old text") << "sent"
                                                         << "bounce" << QVariant("") << "bounced"
                                                         << "earlier";
        QTest::newRow("final status stays") << "bounced"
                                            << "delivered" << QVariant() << "bounced"
                                            << "earlier";
        QTest::newRow("processed moves nothing") << "sent"
                                                 << "processed" << QVariant() << "sent"
                                                 << "earlier";
        // A log still "queued" has not been sent, so a delivery does not move it. The event itself
        // is stored all the same.
        QTest::newRow("queued is not delivered") << "queued"
                                                 << "delivered" << QVariant() << "queued"
                                                 << "earlier";
    }
    void transitions() {
        QFETCH(QString, from);
        QFETCH(QString, event);
        QFETCH(QVariant, reason);
        QFETCH(QString, to);
        QFETCH(QString, error);
        Fixture f;
        const qint64 log = f.seed.log(f.campaign, f.reader, from, "m1");
        // Gives the log a known error text beforehand, so that an untouched column can be told
        // from one that was rewritten.
        f.db.session().execute("UPDATE delivery_logs SET error_message = 'earlier'");
        Payload p = Fixture::payload(event.toUtf8().constData(), "m1", "e1");
        // An invalid QVariant means no "reason" key. QVariant("") is valid and therefore sends an
        // empty string, which is the case the empty-reason row needs.
        if (reason.isValid())
            p["reason"] = reason.toString().toStdString();
        const EventSyncResult r = f.sync.process_event(p, f.campaign);
        QCOMPARE(r.created, 1);
        // The event is created in each row of the table, but the log counts as updated only if its
        // status really changes: "bounced" to "bounced" gives 0.
        QCOMPARE(r.updated, to == from ? 0 : 1);
        QCOMPARE(f.seed.status_of(log), to);
        const QString stored =
            f.db.session().scalar("SELECT error_message FROM delivery_logs WHERE id = ?", {log}).toString();
        // An empty expectation stands for "earlier", the text written above.
        QCOMPARE(stored, error.isEmpty() ? QStringLiteral("earlier") : error);
    }

    void bad_payloads_are_counted_errors() {
        Fixture f;
        f.seed.log(f.campaign, f.reader, "sent", "m1");
        // An unknown type, a valid event, its duplicate and an array instead of an object. They
        // count as error, created, skipped and error, so 1 + 1 + 2 = 4 processed: a bad payload
        // does not stop those after it.
        std::vector<Payload> payloads{Fixture::payload("spam_report", "m1", "e1"),
                                      Fixture::payload("delivered", "m1", "e2"),
                                      Fixture::payload("delivered", "m1", "e2"), Payload::array()};
        const EventSyncResult r = f.sync.process_events(payloads, f.campaign);
        QCOMPARE(r.processed, 4);
        QCOMPARE(r.created, 1);
        QCOMPARE(r.skipped, 1);
        QCOMPARE(r.updated, 1);
        QCOMPARE(r.errors.size(), 2);
        QVERIFY(r.errors[0].startsWith("Invalid event type: spam_report"));
    }

    void stored_events_are_reapplied_in_time_order() {
        Fixture f;
        const qint64 log = f.seed.log(f.campaign, f.reader, "sent", "m1");
        // The click is inserted first but happened two minutes after the delivery, so insertion
        // order and time order differ.
        f.seed.event(f.campaign, {"click", "reader@example.org", Seed::T0.addSecs(120), "c", "m1.filter0"});
        f.seed.event(f.campaign, {"delivered", "reader@example.org", Seed::T0, "d", "m1.filter0"});
        // This message id matches no log. If the event were applied by its address alone, the log
        // would end as "unsubscribed".
        f.seed.event(f.campaign, {"unsubscribe", "reader@example.org", Seed::T0.addSecs(300), "u", "other"});
        // The two matching events are applied as "sent" to "delivered" to "clicked"; the third
        // does not count.
        QCOMPARE(f.sync.sync_delivery_from_events(f.campaign), 2);
        QCOMPARE(f.seed.status_of(log), "clicked");
    }
};

QTEST_GUILESS_MAIN(TestEventSyncService)
#include "test_event_sync_service.moc"
