/*
 * Tests how ActivityPoller turns SendGrid activity messages into event payloads and how it reports
 * failed requests. The conversion tests need no network: message() builds the input from JSON, and
 * the payloads are compared by event name, sg_event_id and timestamp. The others send HTTP
 * requests to the fake described by TestPeers, where a switch in the API key chooses the kind of
 * answer. They must pass BREVLON_REQUIRE_TEST_PEERS before they use it. The fake also records the
 * requests it received, which shows what was really sent.
 */
#include "services/sendgrid/ActivityPoller.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "support/TestPeers.h"

#include <QTest>

using namespace brevlon;
using Json = nlohmann::ordered_json;

namespace {

// Goes through the JSON parser as an answer from the API would, with last_event_time equal to T.
// from_json() gives an empty optional for input that is not an object; the element here is one, so
// the dereference holds.
ActivityMessage message(const char* status, Json events = Json::array(), qint64 opens = 0, qint64 clicks = 0) {
    const Json element{{"msg_id", "m1.filter0"},
                       {"to_email", "a@example.org"},
                       {"status", status},
                       {"opens_count", opens},
                       {"clicks_count", clicks},
                       {"events", events},
                       {"last_event_time", "2025-06-02T09:00:00Z"}};
    return *ActivityMessage::from_json(element);
}

// Joins the event name and the id, so one comparison of lists checks which events were made, under
// which ids and in which order.
QStringList ids_of(const std::vector<Json>& payloads) {
    QStringList out;
    for (const Json& p : payloads)
        out << QString::fromStdString(p["event"].get<std::string>() + " " + p["sg_event_id"].get<std::string>());
    return out;
}

const double T = 1748854800.0; // 2025-06-02 09:00:00 UTC

// A JSON value as its text, for comparisons that print what differs.
QString js(const Json& value) {
    return QString::fromStdString(value.dump());
}

} // namespace

class TestActivityPoller : public QObject {
    Q_OBJECT

    test::TestPeers peers = test::TestPeers::from_env();

    // An empty argument falls back to the value of the peers, so a test can replace just the key
    // or, with config({}, url), just the address.
    ClientConfig config(const QString& key = QString(), const QString& base = QString()) const {
        ClientConfig c;
        c.api_key = key.isEmpty() ? peers.api_key : key;
        c.base_url = base.isEmpty() ? peers.api_base_url : base;
        c.timeout = 5;
        return c;
    }
    PollResult poll(const ClientConfig& c, const QString& from = QStringLiteral("nobody@example.org")) const {
        // The client is a named local declared before the poller, so it is destroyed after the
        // poller that was built on it.
        const SendGridClient client(c);
        ActivityPoller poller(client);
        return poller.poll_campaign_activity(from);
    }
    // Sends one message from `from` to `to` through the fake; returns its X-Message-Id.
    QString send(const QString& from, const QString& to) const {
        // Sends with the ordinary key whatever key a test polls with, so a switched key affects
        // the polling alone.
        auto client = std::make_shared<SendGridClient>(config());
        const SendResult sent = SendGridSender(client).send(EmailMessage(to, "Hello", "<p>Hi</p>", from, "Test"));
        return sent.message_id;
    }

  private slots:
    void summary_status_table_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("event");
        QTest::newRow("delivered") << "delivered"
                                   << "delivered";
        QTest::newRow("capitals") << "DELIVERED"
                                  << "delivered";
        QTest::newRow("not delivered") << "not_delivered"
                                       << "dropped";
        QTest::newRow("bounce") << "bounce"
                                << "bounce";
        QTest::newRow("processing") << "processing"
                                    << "processed";
        // A status outside the table falls back to processed, which claims neither delivery nor
        // failure.
        QTest::newRow("anything else") << "deferred"
                                       << "processed";
    }
    void summary_status_table() {
        QFETCH(QString, status);
        QFETCH(QString, event);
        // With no listed events and both counts at zero, the summary status is the only source,
        // hence exactly one payload. Its id is built from the message id and the mapped event:
        // not_delivered gives poll_m1.filter0_dropped. Its time is last_event_time.
        const auto payloads = ActivityPoller::convert_to_event_payloads({message(status.toUtf8().constData())});
        QCOMPARE(payloads.size(), size_t(1));
        QCOMPARE(js(payloads[0]["event"]), "\"" + event + "\"");
        QCOMPARE(js(payloads[0]["sg_event_id"]), "\"poll_m1.filter0_" + event + "\"");
        QCOMPARE(js(payloads[0]["sg_message_id"]), "\"m1.filter0\"");
        QCOMPARE(payloads[0]["timestamp"].get<double>(), T);
    }

    void list_answer_counts_become_fixed_events() {
        // Two opens and one click become three events beside the one for the status. The counts
        // bring no times of their own, so the ids are numbered instead, from 1 and separately for
        // opens and clicks.
        const auto payloads = ActivityPoller::convert_to_event_payloads({message("delivered", Json::array(), 2, 1)});
        QCOMPARE(ids_of(payloads), QStringList({"delivered poll_m1.filter0_delivered", "open poll_m1.filter0_open_1",
                                                "open poll_m1.filter0_open_2", "click poll_m1.filter0_click_1"}));
        // The same answer later makes the same ids, so nothing is stored twice.
        QCOMPARE(ids_of(ActivityPoller::convert_to_event_payloads({message("delivered", Json::array(), 2, 1)})),
                 ids_of(payloads));
    }

    void listed_events_keep_times_reasons_and_count_once() {
        // The times come in four forms: ISO text, ISO text with a fraction, an epoch number and
        // text that is no time. Each id takes the time exactly as given, which keeps the two
        // bounces apart.
        const Json events = Json::array({
            {{"event_name", "processed"}, {"processed", "2025-06-02T08:59:00Z"}},
            {{"event_name", "bounce"},
             {"processed", "2025-06-02T09:00:00.500Z"},
             {"reason", "550 5.1.1 no such user"},
             {"bounce_type", "hard"}},
            {{"event_name", "bounce"}, {"processed", 1748854801}, {"bounce_type", "bounce"}},
            {{"event_name", "open"}, {"processed", "soon"}, {"http_user_agent", "UA"}},
        });
        const auto payloads = ActivityPoller::convert_to_event_payloads({message("bounce", events, 1)});
        // The summary says nothing the listed events do not, and the one open is listed.
        QCOMPARE(ids_of(payloads),
                 QStringList({"processed poll_m1.filter0_processed_2025-06-02T08:59:00Z",
                              "bounce poll_m1.filter0_bounce_2025-06-02T09:00:00.500Z",
                              "bounce poll_m1.filter0_bounce_1748854801", "open poll_m1.filter0_open_soon"}));
        // 08:59 is sixty seconds before T, and the .500 of the next event survives as half a
        // second.
        QCOMPARE(payloads[0]["timestamp"].get<double>(), T - 60);
        QCOMPARE(payloads[1]["timestamp"].get<double>(), T + 0.5);
        QCOMPARE(js(payloads[1]["reason"]), "\"550 5.1.1 no such user\"");
        QCOMPARE(js(payloads[1]["type"]), "\"hard\"");
        QVERIFY(!payloads[2].contains("type")); // not one of hard/soft/blocked
        // An epoch number passes through as the integer it was, here T + 1, so its text has no
        // decimal point.
        QCOMPARE(js(payloads[2]["timestamp"]), "1748854801");
        QCOMPARE(js(payloads[3]["timestamp"]), "\"soon\""); // stored as the time of processing
        QCOMPARE(js(payloads[3]["useragent"]), "\"UA\"");
    }

    void message_parsing() {
        // Anything but an object gives no message at all, while an object that lacks fields still
        // gives one, with defaults. A time that cannot be read is left unset and does not reject
        // the message.
        QVERIFY(!ActivityMessage::from_json(Json("text")));
        const ActivityMessage m = *ActivityMessage::from_json(Json{{"last_event_time", "yesterday"}});
        QCOMPARE(m.status, "unknown");
        QVERIFY(!m.last_event_time);
        // Qt tells an empty QString from a null one; a missing msg_id must give the empty one.
        QVERIFY(m.msg_id.isEmpty() && !m.msg_id.isNull());
        // 11:00 at +02:00 is 09:00 UTC, which is T. The factor 1000 turns its seconds into
        // milliseconds.
        const auto at = parse_iso_time("2025-06-02T11:00:00+02:00");
        QVERIFY(at);
        QCOMPARE(at->toMSecsSinceEpoch(), qint64(T * 1000));
    }

    void errors_data() {
        QTest::addColumn<QString>("key_switch");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("denied");
        // The flag denied marks answers about the key or the plan. Status 400 occurs with both
        // true and false, so the code alone does not settle it; the body has to be looked at.
        QTest::newRow("401") << "http401"
                             << "Authentication failed - check API key" << true;
        QTest::newRow("403") << "http403"
                             << "Activity API access denied. This API requires:\n- SendGrid Essentials/Pro with "
                                "'Email Activity Feed' add-on, OR\n- SendGrid Premier plan"
                             << true;
        QTest::newRow("400 authorization")
            << "http400auth"
            << "Activity API access denied. This API requires:\n- SendGrid Essentials/Pro with 'Email Activity Feed' "
               "add-on, OR\n- SendGrid Premier plan\nFree tier does not include Activity API access."
            << true;
        // A 400 with a JSON body yields just the message inside it, while a plain text body is
        // quoted after the status code. The 500 further down quotes its whole body although that
        // is JSON too.
        QTest::newRow("400 messages") << "http400json"
                                      << "API error: The from email does not contain a valid address." << false;
        QTest::newRow("400 text") << "http400text"
                                  << "API error: 400 - Bad Request: the request could not be read" << false;
        QTest::newRow("429") << "http429"
                             << "Rate limited - try again later" << false;
        QTest::newRow("500") << "http500"
                             << "API error: 500 - {\"errors\": [{\"message\": \"internal server error\", "
                                "\"field\": null, \"help\": null}]}"
                             << false;
    }
    void errors() {
        QFETCH(QString, key_switch);
        QFETCH(QString, error);
        QFETCH(bool, denied);
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const PollResult r = poll(config(peers.api_key_with(key_switch)));
        // The whole list is compared, so one failed request must give exactly one error.
        QCOMPARE(r.errors, QStringList{error});
        QCOMPARE(r.access_denied, denied);
        QVERIFY(r.messages.empty());
        QVERIFY(!r.has_more);
    }

    void timeouts_and_transport() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        // A timeout of 1 in place of the usual 5 makes the poller give up sooner on an answer that
        // does not come.
        ClientConfig stall = config(peers.api_key_with("stall"));
        stall.timeout = 1;
        QCOMPARE(poll(stall).errors, QStringList{"Request timed out"});

        // TLS is verified: the test CA is trusted, a certificate for another host is not.
        ClientConfig tls = config({}, peers.api_tls_base_url);
        tls.ca_file = peers.ca_path;
        QVERIFY2(poll(tls).ok(), qPrintable(poll(tls).errors.join(';')));
        // Uses the same CA file as the accepted connection before it, so the host name is what
        // causes the refusal.
        ClientConfig wrong_host = config({}, peers.api_wrong_host_base_url);
        wrong_host.ca_file = peers.ca_path;
        const PollResult refused = poll(wrong_host);
        QCOMPARE(refused.errors.size(), 1);
        // Only the prefix is fixed; the rest is the wording of the network layer.
        QVERIFY(refused.errors[0].startsWith("Request failed: "));
        QVERIFY(!poll(config({}, peers.api_tls_base_url)).ok()); // without the test CA

        // A redirect to another origin never carries the key along.
        const PollResult redirected = poll(config(peers.api_key_with("redirect")));
        QVERIFY(!redirected.ok());
        // The recorded port tells which origin a request reached, and "auth" how its key was
        // judged there. A request on the redirect port must not show a valid key.
        for (const QJsonObject& request : peers.api_requests("/v3/messages"))
            if (request["port"].toInt() == peers.api_redirect_port)
                QVERIFY(request["auth"].toString() != "ok");
    }

    void queries_reach_the_api_as_written() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        // The generated addresses contain a "+" tag and differ from test to test, so messages that
        // other tests left at the fake do not match these queries.
        const QString from = test::TestPeers::unique_address("poller");
        const QString to = test::TestPeers::unique_address("open");
        const QString sent_id = send(from, to);
        QVERIFY(!sent_id.isEmpty());

        const SendGridClient client(config());
        ActivityPoller poller(client);
        // "+" in both addresses: percent-encoded, not read as a blank.
        PollResult r = poller.poll_recent_activity(5000, from, to);
        QVERIFY2(r.ok(), qPrintable(r.errors.join(';')));
        QCOMPARE(r.total_count, 1);
        QCOMPARE(r.messages[0].to_email, to);
        // The activity id is the X-Message-Id of the send, a dot and a further part, so the two
        // are matched by prefix and not by equality.
        QVERIFY(r.messages[0].msg_id.startsWith(sent_id + "."));
        // Read before the next poll, while this is still the last request recorded for the path.
        // It shows that the 5000 asked for was cut to 1000 before sending.
        const QJsonObject last = peers.api_requests("/v3/messages").last();
        QCOMPARE(last["query"].toObject()["limit"].toArray()[0].toString(), "1000");

        r = poller.poll_message_events(r.messages[0].msg_id);
        QCOMPARE(r.total_count, 1);
        QVERIFY(r.has_more); // a full page of one

        const SendGridClient filling(config(peers.api_key_with("fill")));
        ActivityPoller full(filling);
        // With the "fill" key the fake returns as many messages as asked for. A page of 20 out of
        // 20 counts as full and sets has_more; the ordinary key finds fewer for this sender, so
        // has_more stays false.
        r = full.poll_campaign_activity(from, std::nullopt, 20);
        QCOMPARE(r.total_count, 20);
        QVERIFY(r.has_more);
        QVERIFY(!poller.poll_campaign_activity(from, std::nullopt, 20).has_more);
    }
};

QTEST_GUILESS_MAIN(TestActivityPoller)
#include "test_activity_poller.moc"
