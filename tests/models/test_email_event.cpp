/*
 * Tests EmailEvent both as a record with checked setters and as the result of
 * from_sendgrid_webhook(), which turns a JSON payload into an event. The setter tests cover event
 * type, bounce type and address, and the webhook tests show that the same checks, with the same
 * messages, apply to incoming data. Further slots cover how missing or odd timestamps are
 * resolved, how the raw payload is written back as text and what the dictionary holds. Failures
 * are gathered through check_message(), so a test can compare one string instead of writing its
 * own try block.
 */
#include "models/EmailEvent.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace brevlon;
using json = nlohmann::ordered_json;

namespace {

// This order must match the order of valid values in the error message, so a new event type has to
// be added here in the right place.
const QString EVENT_TYPES = QStringLiteral(
    "['processed', 'dropped', 'delivered', 'deferred', 'bounce', 'open', 'click', 'spamreport', 'unsubscribe', "
    "'group_unsubscribe', 'group_resubscribe']");

// nlohmann/json turns a list of pairs that start with a string into an object. These are the three
// basic fields; tests add more keys to the result when they need them.
json payload(const QString& event) {
    return json{{"email", "reader@example.org"}, {"event", event.toStdString()}, {"timestamp", 1700000000}};
}

// Returns the message of a ValidationError, or a null string when the action succeeds. Other
// exception types are not caught and fail the test.
QString check_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const ValidationError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestEmailEvent : public QObject {
    Q_OBJECT
  private slots:
    void event_type_check_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        for (const QString& v : enum_values<EmailEventType>())
            QTest::newRow(qPrintable(v)) << v << true;
        // The spelling with an underscore is easily mistaken for "spamreport" and must be refused.
        QTest::newRow("underscored spam report") << "spam_report" << false;
        QTest::newRow("capitals") << "OPEN" << false;
        QTest::newRow("empty") << "" << false;
    }
    void event_type_check() {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        EmailEvent e(1, "a@example.org", "open", utc_now());
        const QString error = check_message([&] { e.set_event_type(value); });
        if (valid) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(e.event_type(), value);
        } else {
            QCOMPARE(error, "Invalid event type: " + value + ". Valid values: " + EVENT_TYPES);
            // The refused value must not replace the type given to the constructor.
            QCOMPARE(e.event_type(), QStringLiteral("open"));
        }
    }

    void bounce_type_check() {
        EmailEvent e(1, "a@example.org", "bounce", utc_now());
        e.set_bounce_type(QStringLiteral("soft"));
        QCOMPARE(e.bounce_type(), QStringLiteral("soft"));
        QCOMPARE(check_message([&] { e.set_bounce_type(QStringLiteral("permanent")); }),
                 QStringLiteral("Invalid bounce type: permanent. Valid values: ['hard', 'soft', 'blocked']"));
        QCOMPARE(e.bounce_type(), QStringLiteral("soft"));
        // A null string clears the bounce type instead of failing the check, since most kinds of
        // event have none.
        e.set_bounce_type(QString());
        QVERIFY(e.bounce_type().isNull());
        e.set_bounce_type(BounceType::BLOCKED);
        QCOMPARE(e.bounce_type(), QStringLiteral("blocked"));
    }

    void email_check() {
        // The constructor trims and lowercases the address, so the same reader is stored in one
        // form however the address was typed.
        EmailEvent e(1, "  Reader@Example.ORG ", "open", utc_now());
        QCOMPARE(e.email(), QStringLiteral("reader@example.org"));
        QCOMPARE(check_message([&] { e.set_email(QStringLiteral(" \t")); }),
                 QStringLiteral("Email address is required"));
        QCOMPARE(e.email(), QStringLiteral("reader@example.org"));
    }

    void classification_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("engagement");
        QTest::addColumn<bool>("negative");
        const QStringList engaged{"open", "click"};
        const QStringList negative{"bounce", "spamreport", "unsubscribe", "dropped"};
        // The two groups do not overlap, and five types belong to neither: processed, delivered,
        // deferred, group_unsubscribe and group_resubscribe.
        for (const QString& t : enum_values<EmailEventType>())
            QTest::newRow(qPrintable(t)) << t << engaged.contains(t) << negative.contains(t);
    }
    void classification() {
        QFETCH(QString, type);
        QFETCH(bool, engagement);
        QFETCH(bool, negative);
        EmailEvent e(1, "a@example.org", type, utc_now());
        QCOMPARE(e.is_engagement(), engagement);
        QCOMPARE(e.is_negative(), negative);
    }

    void webhook_mapping() {
        // A click that also carries "type" and "reason" shows how differently the two are treated:
        // the type is dropped, while the reason is kept for any event.
        const json p{{"email", " Reader@Example.org"},
                     {"event", "click"},
                     {"timestamp", 1700000000.5},
                     {"sg_event_id", "ev-1"},
                     {"sg_message_id", "m-1"},
                     {"url", "https://x.org/a"},
                     {"useragent", "Mozilla/5.0"},
                     {"ip", "2001:db8::1"},
                     {"type", "hard"},
                     {"reason", "none"}};
        const EmailEvent e = EmailEvent::from_sendgrid_webhook(p, 5, 8);
        QCOMPARE(e.campaign_id(), 5);
        QCOMPARE(e.subscriber_id(), std::optional<qint64>(8));
        QCOMPARE(e.event_type(), QStringLiteral("click"));
        QCOMPARE(e.email(), QStringLiteral("reader@example.org"));
        // The fraction survives: 1700000000.5 seconds become 1700000000500 milliseconds.
        QCOMPARE(e.event_timestamp(), QDateTime::fromMSecsSinceEpoch(1700000000500LL, Qt::UTC));
        QCOMPARE(e.sg_event_id(), QStringLiteral("ev-1"));
        QCOMPARE(e.sg_message_id(), QStringLiteral("m-1"));
        QCOMPARE(e.url(), QStringLiteral("https://x.org/a"));
        QCOMPARE(e.user_agent(), QStringLiteral("Mozilla/5.0"));
        QCOMPARE(e.ip(), QStringLiteral("2001:db8::1"));
        QVERIFY(e.bounce_type().isNull()); // "type" only counts on bounces
        QCOMPARE(e.bounce_reason(), QStringLiteral("none"));
        QVERIFY(!e.id());

        // Without the third argument the event has no subscriber, and optional keys absent from
        // the payload become null strings.
        const EmailEvent bare = EmailEvent::from_sendgrid_webhook(payload("open"), 5);
        QVERIFY(!bare.subscriber_id());
        QVERIFY(bare.sg_event_id().isNull());
        QVERIFY(bare.url().isNull());
        QVERIFY(bare.bounce_reason().isNull());
    }

    void webhook_timestamp_data() {
        QTest::addColumn<QString>("payload_json");
        QTest::addColumn<QDateTime>("expected"); // invalid: the time of processing
        // A missing timestamp is read as 0 and gives the epoch, whereas one that is present but
        // not a number falls back to the current time in the rows below.
        QTest::newRow("missing") << R"({"event": "open", "email": "a@b.org"})"
                                 << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        QTest::newRow("integer") << R"({"event": "open", "email": "a@b.org", "timestamp": 1700000000})"
                                 << QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        QTest::newRow("iso text") << R"({"event": "open", "email": "a@b.org", "timestamp": "2025-01-01T00:00:00"})"
                                  << QDateTime();
        QTest::newRow("null") << R"({"event": "open", "email": "a@b.org", "timestamp": null})" << QDateTime();
    }
    void webhook_timestamp() {
        QFETCH(QString, payload_json);
        QFETCH(QDateTime, expected);
        const QDateTime before = utc_now();
        const EmailEvent e = EmailEvent::from_sendgrid_webhook(json::parse(payload_json.toStdString()), 1);
        // An invalid QDateTime in the row stands for a time that cannot be known beforehand, so
        // that case is checked against a window around the call.
        if (expected.isValid()) {
            QCOMPARE(e.event_timestamp(), expected);
        } else {
            QVERIFY(e.event_timestamp() >= before && e.event_timestamp() <= utc_now());
        }
        QCOMPARE(e.event_timestamp().timeSpec(), Qt::UTC);
    }

    void webhook_rejections_data() {
        QTest::addColumn<QString>("payload_json");
        QTest::addColumn<QString>("error");
        // A missing event is replaced by "unknown", which then fails the ordinary type check, so
        // the message names a value the payload never held.
        QTest::newRow("no event") << R"({"email": "a@b.org"})"
                                  << "Invalid event type: unknown. Valid values: " + EVENT_TYPES;
        QTest::newRow("spam_report") << R"({"email": "a@b.org", "event": "spam_report"})"
                                     << "Invalid event type: spam_report. Valid values: " + EVENT_TYPES;
        QTest::newRow("no email") << R"({"event": "open"})"
                                  << "Email address is required";
        QTest::newRow("bad bounce type") << R"({"email": "a@b.org", "event": "bounce", "type": "permanent"})"
                                         << "Invalid bounce type: permanent. Valid values: ['hard', 'soft', "
                                            "'blocked']";
        // The same kind of bad type that stops a bounce does no harm on an open, because it is not
        // looked at there.
        QTest::newRow("bounce type ignored on open") << R"({"email": "a@b.org", "event": "open", "type": "x"})"
                                                     << "";
    }
    void webhook_rejections() {
        QFETCH(QString, payload_json);
        QFETCH(QString, error);
        const json p = json::parse(payload_json.toStdString());
        // On success check_message() returns a null string, which QCOMPARE treats as equal to an
        // empty expected error.
        QCOMPARE(check_message([&] { EmailEvent::from_sendgrid_webhook(p, 1); }), error);
    }

    void webhook_bounce() {
        json p = payload("bounce");
        p["type"] = "blocked";
        p["reason"] = "550 5.1.1";
        const EmailEvent e = EmailEvent::from_sendgrid_webhook(p, 1);
        QCOMPARE(e.bounce_type(), QStringLiteral("blocked"));
        QCOMPARE(e.bounce_reason(), QStringLiteral("550 5.1.1"));
    }

    void raw_payload_text() {
        // Keys stay in the payload's order; non-ASCII becomes \u escapes (surrogate pairs above the BMP).
        json p = json::object();
        p["timestamp"] = 1700000000;
        p["event"] = "open";
        p["email"] = QStringLiteral("zo\u00EB@example.org").toStdString();
        p["tags"] = json::array({"a", 1.5, true, nullptr});
        p["note"] = QStringLiteral("say \"hi\"\n\U0001F600").toStdString();
        const EmailEvent e = EmailEvent::from_sendgrid_webhook(p, 1);
        // There is a space after each comma and colon, which a plain dump() would not write. The
        // emoji U+1F600 lies 0xF600 above 0x10000; its upper ten bits, 0x3D, give d83d and its
        // lower ten, 0x200, give de00.
        QCOMPARE(e.raw_payload(), QStringLiteral("{\"timestamp\": 1700000000, \"event\": \"open\", "
                                                 "\"email\": \"zo\\u00eb@example.org\", "
                                                 "\"tags\": [\"a\", 1.5, true, null], "
                                                 "\"note\": \"say \\\"hi\\\"\\n\\ud83d\\ude00\"}"));
        // The escapes exist only in the stored text; the address itself keeps the real character.
        QCOMPARE(e.email(), QStringLiteral("zo\u00EB@example.org"));
    }

    void dict_has_every_column() {
        const EmailEvent e = EmailEvent::from_sendgrid_webhook(payload("delivered"), 2);
        const QVariantMap d = e.to_dict();
        for (const QString& column : EmailEvent::columns())
            QVERIFY2(d.contains(column), qPrintable(column));
        // 1700000000 seconds are 19675 days and 80000 seconds, and 80000 seconds are 22:13:20.
        QCOMPARE(d.value("event_timestamp").toString(), QStringLiteral("2023-11-14T22:13:20"));
        QVERIFY(d.value("subscriber_id").isNull());
        // The event was never stored, so it has no id yet.
        QVERIFY(d.value("id").isNull());
    }
};

QTEST_GUILESS_MAIN(TestEmailEvent)
#include "test_email_event.moc"
