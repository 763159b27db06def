/*
 * Drives the SendGrid mail code from address checks and message construction through payload
 * building to real HTTP exchanges with test peers. Payload tests build an EmailMessage, turn it
 * into JSON with build_payload and inspect the result without sending. Peer tests send through a
 * SendGridClient, then compare the returned result with what the peers recorded for that recipient
 * address or request path. The recipient's local part or the API key selects how the peers answer,
 * so one server can play acceptance, HTTP errors, stalls and dropped connections. Tests that need
 * the peers start that part with BREVLON_REQUIRE_TEST_PEERS.
 */
#include "services/sendgrid/HttpRequestError.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "support/LogCapture.h"
#include "support/TestPeers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>

using namespace brevlon;
using test::TestPeers;

namespace {

// Goes through JSON text to get from the nlohmann type to Qt's, so values can be compared with
// QCOMPARE against Qt literals. QJsonObject keeps its keys sorted, so the member order of the
// payload is lost here; use member_names on the original when order matters.
QJsonObject as_object(const nlohmann::ordered_json& json) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(json.dump())).object();
}

// Reads the names straight from the ordered_json, in the order they would be serialized. Comparing
// the list with an expected one therefore checks the order and also that no further member slipped
// in.
QStringList member_names(const nlohmann::ordered_json& json) {
    QStringList names;
    for (auto it = json.begin(); it != json.end(); ++it)
        names << QString::fromStdString(it.key());
    return names;
}

// The subject and the HTML share a token but no value is set for it, so a test that adds no
// personalizations sees {{first_name}} left in place. There is no recipient name and no text part
// either; tests add what they need.
EmailMessage message_to(const QString& to) {
    return EmailMessage(to, QStringLiteral("Hello {{first_name}}"), QStringLiteral("<p>Hi {{first_name}}</p>"),
                        QStringLiteral("news@example.org"), QStringLiteral("News Team"));
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// _data, running it once for each row. The peers member is filled when the object is constructed
// and is shared by all the tests.
class TestEmailSender : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

    // An empty key is replaced by the peers' own key, so this helper cannot produce a client
    // without a key. Each call makes a new client, which keeps a special key or a short timeout
    // from reaching another test.
    std::shared_ptr<SendGridClient> client(const QString& key = QString(), int timeout = 10) const {
        ClientConfig config;
        config.api_key = key.isEmpty() ? peers.api_key : key;
        config.base_url = peers.api_base_url;
        config.timeout = timeout;
        return std::make_shared<SendGridClient>(config);
    }

  private slots:
    // Rows mostly differ from a good address in one detail, so a failing row names the broken
    // rule. The last label needs at least two letters: "o" is too short and "o1" contains a digit.
    // The trailing line break has its own row because in PCRE a $ anchor also matches just before
    // a final newline.
    void validate_email_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ann@example.org" << true;
        QTest::newRow("tagged") << "ann.b+news_1%x@mail.example-1.org" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one-letter last label") << "ann@example.o" << false;
        QTest::newRow("space") << "ann smith@example.org" << false;
        QTest::newRow("surrounding space") << " ann@example.org" << false;
        QTest::newRow("trailing line break") << "ann@example.org\n" << false;
        QTest::newRow("quoted local part") << "\"ann\"@example.org" << false;
        QTest::newRow("non-ASCII") << "jürgen@example.org" << false;
        QTest::newRow("two at signs") << "a@b@example.org" << false;
        QTest::newRow("digit last label") << "ann@example.o1" << false;
    }
    // Validation needs no server, so a made-up key is enough to build the sender.
    void validate_email() {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(SendGridSender(client(QStringLiteral("SG.x"))).validate_email(address), valid);
    }

    // Each row spoils one argument and keeps the other three acceptable, so the expected text can
    // come from one check alone. For the empty sender the message ends after the colon and space,
    // since the rejected address is appended as it is.
    void message_construction_checks_data() {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("error");
        QTest::newRow("recipient") << "nobody"
                                   << "a@b.org"
                                   << "s"
                                   << "h"
                                   << "Invalid recipient email: nobody";
        QTest::newRow("sender") << "a@b.org"
                                << ""
                                << "s"
                                << "h"
                                << "Invalid sender email: ";
        QTest::newRow("subject") << "a@b.org"
                                 << "a@b.org"
                                 << ""
                                 << "h"
                                 << "Subject is required";
        QTest::newRow("body") << "a@b.org"
                              << "a@b.org"
                              << "s"
                              << ""
                              << "HTML content is required";
    }
    void message_construction_checks() {
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(QString, subject);
        QFETCH(QString, html);
        QFETCH(QString, error);
        try {
            // The constructor takes subject and HTML before the sender address, unlike the column
            // order of the rows. All are QString, so a mix-up would compile.
            EmailMessage(to, subject, html, from, QStringLiteral("n"));
            QFAIL("constructed");
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // Header names match without regard to case. Overlaying x-two=B on X-Two=2 changes the value
    // but keeps the original spelling and position, while X-Three, having no match, goes to the
    // end. The source message still has its two headers, because with_headers works on a copy.
    void headers_overlay() {
        EmailMessage message = message_to(QStringLiteral("a@example.org"));
        message.set_headers({{"X-One", "1"}, {"X-Two", "2"}});
        const EmailMessage copy = message.with_headers({{"x-two", "B"}, {"X-Three", "3"}});
        QCOMPARE(copy.headers(), (HeaderList{{"X-One", "1"}, {"X-Two", "B"}, {"X-Three", "3"}}));
        QCOMPARE(message.headers().size(), 2);
    }

    void payload_minimal() {
        SendGridSender sender(client(QStringLiteral("SG.x")));
        EmailMessage message = message_to(QStringLiteral("ann@example.org"));
        // An empty name has to act like no name: the "to" entry below is expected to hold the
        // email and nothing else.
        message.set_to_name(QString(""));
        const nlohmann::ordered_json body = sender.build_payload(message);
        // Comparing the whole list also proves that unset options, such as reply_to and headers,
        // leave no empty members behind.
        QCOMPARE(member_names(body), (QStringList{"personalizations", "from", "content"}));
        const QJsonObject json = as_object(body);
        const QJsonObject personalization = json["personalizations"].toArray().at(0).toObject();
        QCOMPARE(json["personalizations"].toArray().size(), 1);
        // The subject belongs to the personalization, not to the top level. With no values set
        // there is no "substitutions" member, and the tokens go out unfilled.
        QCOMPARE(member_names(body["personalizations"][0]), (QStringList{"to", "subject"}));
        QCOMPARE(personalization["to"].toArray().at(0).toObject(), (QJsonObject{{"email", "ann@example.org"}}));
        QCOMPARE(personalization["subject"].toString(), QStringLiteral("Hello {{first_name}}"));
        QCOMPARE(json["from"].toObject(), (QJsonObject{{"email", "news@example.org"}, {"name", "News Team"}}));
        // HTML alone gets a text alternative made from it, first as required.
        QCOMPARE(json["content"].toArray().size(), 2);
        QCOMPARE(json["content"].toArray().at(0).toObject(),
                 (QJsonObject{{"type", "text/plain"}, {"value", "Hi {{first_name}}"}}));
        QCOMPARE(json["content"].toArray().at(1).toObject(),
                 (QJsonObject{{"type", "text/html"}, {"value", "<p>Hi {{first_name}}</p>"}}));
    }

    // Sets the optional parts that payload_minimal leaves out and checks where each one lands. A
    // text part given by the caller takes the first content place, ahead of the HTML.
    void payload_full() {
        SendGridSender sender(client(QStringLiteral("SG.x")));
        EmailMessage message = message_to(QStringLiteral("ann@example.org"));
        message.set_to_name(QStringLiteral("Ann"));
        message.set_plain_content(QStringLiteral("Hi {{first_name}}"));
        message.set_reply_to(QStringLiteral("office@example.org"));
        message.set_headers(
            {{"List-Unsubscribe", "<https://x.org/u/abc>"}, {"List-Unsubscribe-Post", "List-Unsubscribe=One-Click"}});
        // Keys are given bare and get their braces in the payload: first_name becomes
        // {{first_name}}. No part of this message uses year, yet it is still expected among the
        // substitutions.
        message.set_personalizations({{"first_name", "Ann"}, {"year", "2025"}});
        const nlohmann::ordered_json body = sender.build_payload(message);
        QCOMPARE(member_names(body), (QStringList{"personalizations", "from", "content", "reply_to", "headers"}));
        QCOMPARE(member_names(body["personalizations"][0]), (QStringList{"to", "substitutions", "subject"}));
        const QJsonObject json = as_object(body);
        const QJsonObject personalization = json["personalizations"].toArray().at(0).toObject();
        QCOMPARE(personalization["to"].toArray().at(0).toObject(),
                 (QJsonObject{{"email", "ann@example.org"}, {"name", "Ann"}}));
        QCOMPARE(personalization["substitutions"].toObject(),
                 (QJsonObject{{"{{first_name}}", "Ann"}, {"{{year}}", "2025"}}));
        const QJsonArray content = json["content"].toArray();
        QCOMPARE(content.size(), 2);
        QCOMPARE(content.at(0).toObject()["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(content.at(1).toObject()["type"].toString(), QStringLiteral("text/html"));
        QCOMPARE(content.at(1).toObject()["value"].toString(), QStringLiteral("<p>Hi Ann</p>")); // filled here
        QCOMPARE(json["reply_to"].toObject(), (QJsonObject{{"email", "office@example.org"}}));
        QCOMPARE(json["headers"].toObject(), (QJsonObject{{"List-Unsubscribe", "<https://x.org/u/abc>"},
                                                          {"List-Unsubscribe-Post", "List-Unsubscribe=One-Click"}}));
    }

    // The HTML part is filled here with escaped values; the provider fills
    // the subject and the text part with the values as typed. Braces in a
    // value cannot make a token for the provider; the unsubscribe links are
    // the system's own markup and stay as they are.
    void payload_escapes_values_in_the_html_part() {
        SendGridSender sender(client(QStringLiteral("SG.x")));
        EmailMessage message(
            QStringLiteral("ann@example.org"), QStringLiteral("For {{name}}"),
            QStringLiteral("<p>{{name}}</p><a href=\"{{unsubscribe_url}}\">u</a>{{unsubscribe_links}}"),
            QStringLiteral("news@example.org"), QStringLiteral("News"));
        const QString name = QStringLiteral("<b>Ann</b> & 'Co' {{email}}");
        // The NUL appended to the name must vanish: both the HTML and the substitution are
        // compared with text that lacks it.
        message.set_personalizations(
            {{"name", name + QChar(0)},
             {"email", QStringLiteral("ann@example.org")},
             {"unsubscribe_url", QStringLiteral("mailto:u@x.org?subject=U&body=x")},
             {"unsubscribe_links", QStringLiteral("<p><a href=\"mailto:u@x.org\">U</a></p>")}});
        const QJsonObject json = as_object(sender.build_payload(message));
        // In the name, markup characters, quotes and braces become entities, so {{email}} turns
        // into &#123;&#123;email&#125;&#125;. The & inside unsubscribe_url stays bare, and the
        // tags of unsubscribe_links stay tags.
        QCOMPARE(
            json["content"].toArray().at(1).toObject()["value"].toString(),
            QStringLiteral("<p>&lt;b&gt;Ann&lt;/b&gt; &amp; &#x27;Co&#x27; &#123;&#123;email&#125;&#125;</p>"
                           "<a href=\"mailto:u@x.org?subject=U&body=x\">u</a><p><a href=\"mailto:u@x.org\">U</a></p>"));
        const QJsonObject substitutions =
            json["personalizations"].toArray().at(0).toObject()["substitutions"].toObject();
        // The substitution carries the unescaped value, since entities would show up literally in
        // a subject or a plain text part.
        QCOMPARE(substitutions["{{name}}"].toString(), name);
    }

    // Values that become header lines at the provider carry no line break.
    void payload_keeps_header_values_on_one_line() {
        SendGridSender sender(client(QStringLiteral("SG.x")));
        // A line break followed by "Bcc:" would start a new header line if it were copied into a
        // mail header unchanged. The same value is used as sender name, recipient name, header
        // value and token value to cover each of these paths.
        const QString evil = QStringLiteral("x\r\nBcc: victim@example.org");
        // The subject has a line break of its own and also uses {{name}}, so both the subject and
        // that token's value need cleaning. body_only occurs just in the HTML, which puts it under
        // a different rule.
        EmailMessage message(QStringLiteral("ann@example.org"), QStringLiteral("Hi {{name}}\r\nBcc: v@example.org"),
                             QStringLiteral("<p>{{name}} {{body_only}}</p>"), QStringLiteral("news@example.org"), evil);
        message.set_to_name(evil);
        // This reply address is expected to be dropped as a whole rather than cut at the line
        // break, so no reply_to member appears.
        message.set_reply_to(QStringLiteral("a@example.org\nBcc: v@example.org"));
        // Three cases in one list: a good name with a bad value is kept and its value cleaned, a
        // name containing a colon and a space is dropped, and Bcc is dropped although its value is
        // well formed.
        message.set_headers({{"X-Campaign", evil}, {"X-Bad: name", "v"}, {"Bcc", "v@example.org"}});
        message.set_personalizations({{"name", evil}, {"body_only", QStringLiteral("line\nbreak")}});
        const QByteArray text = QByteArray::fromStdString(sender.build_payload(message).dump());
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        const QJsonObject personalization = json["personalizations"].toArray().at(0).toObject();
        auto one_line = [](const QString& value) { return !value.contains('\r') && !value.contains('\n'); };
        QVERIFY(one_line(personalization["subject"].toString()));
        QVERIFY(one_line(personalization["to"].toArray().at(0).toObject()["name"].toString()));
        QVERIFY(one_line(json["from"].toObject()["name"].toString()));
        QVERIFY(one_line(personalization["substitutions"].toObject()["{{name}}"].toString()));
        // A token used only in the body may keep its line break.
        QCOMPARE(personalization["substitutions"].toObject()["{{body_only}}"].toString(),
                 QStringLiteral("line\nbreak"));
        QVERIFY(!json.contains("reply_to"));
        QCOMPARE(json["headers"].toObject().keys(), QStringList{"X-Campaign"});
        QVERIFY(one_line(json["headers"].toObject()["X-Campaign"].toString()));
    }

    // The local part selects the peer's answer. A code of 0 means that no HTTP status reached the
    // result, and an empty body_member means that no response body is expected. The message
    // pattern is left empty for accepted rows because it is not evaluated for them.
    void answers_data() {
        QTest::addColumn<QString>("local_part");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // a regular expression
        QTest::addColumn<QString>("body_member");
        QTest::newRow("accepted") << "ok" << int(SendStatus::SUCCESS) << 202 << ""
                                  << "";
        QTest::newRow("accepted without id") << "noid" << int(SendStatus::SUCCESS) << 202 << ""
                                             << "";
        // Acceptance is tied to 202, so even a 200 counts as a failure and its body is kept in the
        // result.
        QTest::newRow("200 is not 202") << "http200" << int(SendStatus::FAILED) << 200 << "^API error: 200$"
                                        << "message";
        QTest::newRow("400 json") << "http400json" << int(SendStatus::INVALID_REQUEST) << 400
                                  << "^Validation error: \\{\"errors\":"
                                  << "errors";
        // A body that is not JSON is wrapped under the member "raw", so the result still offers an
        // object to look into and the error text can quote it.
        QTest::newRow("400 text") << "http400text" << int(SendStatus::INVALID_REQUEST) << 400
                                  << "^Validation error: \\{\"raw\":\"Bad Request"
                                  << "raw";
        QTest::newRow("401") << "http401" << int(SendStatus::UNAUTHORIZED) << 401
                             << "^Authentication failed - check API key$"
                             << "";
        QTest::newRow("403") << "http403" << int(SendStatus::FAILED) << 403 << "^API error: 403$"
                             << "errors";
        QTest::newRow("429") << "http429" << int(SendStatus::RATE_LIMITED) << 429
                             << "^Rate limit exceeded - try again later$"
                             << "";
        QTest::newRow("500") << "http500" << int(SendStatus::FAILED) << 500 << "^API error: 500$"
                             << "errors";
        QTest::newRow("html instead of json") << "badjson" << int(SendStatus::FAILED) << 200 << "^API error: 200$"
                                              << "raw";
        // Once the whole request is out, a missing answer may hide an accepted
        // message: never a plain time-out that invites another try.
        QTest::newRow("stall") << "stall" << int(SendStatus::OUTCOME_UNKNOWN) << 0
                               << "^Outcome unknown: the provider took the request but did not answer"
                               << "";
        QTest::newRow("accepted, answer late")
            << "stallaccept" << int(SendStatus::OUTCOME_UNKNOWN) << 0 << "^Outcome unknown: "
            << "";
        QTest::newRow("accepted, connection dropped")
            << "dropaccept" << int(SendStatus::OUTCOME_UNKNOWN) << 0 << "^Outcome unknown: "
            << "";
        // This address passes the EmailMessage constructor, which throws for "nobody", but fails
        // the stricter check made when sending. The refusal comes back as a result with code 0
        // instead of an exception.
        QTest::newRow("bad recipient") << "bad address" << int(SendStatus::INVALID_REQUEST) << 0
                                       << "^Invalid recipient email address: bad address@example\\.org$"
                                       << "";
    }
    void answers() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, local_part);
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QString, body_member);
        // Starting the search window one second early keeps a mail that is stamped slightly before
        // this clock reading from being left out.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The address with a space must reach the sender unchanged because the error text quotes
        // it. The others are made unique, so the count of recorded mails concerns this row alone.
        const QString to = local_part.contains(' ') ? local_part + QStringLiteral("@example.org")
                                                    : TestPeers::unique_address(local_part);
        // The short timeout bounds the wait in the rows where the peer does not answer.
        SendGridSender sender(client(QString(), 2));
        const SendResult result = sender.send(message_to(to));
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.success, status == int(SendStatus::SUCCESS));
        QCOMPARE(result.status_code, code);
        // Accepted rows finish in this block: one recorded mail with the same id as the result, or
        // "unknown" when the answer carried no id. The error message must be a null string, which
        // is stricter than empty.
        if (result.success) {
            const QList<test::SpooledApiMail> mails = peers.api_mails(since, to);
            QCOMPARE(mails.size(), 1);
            QCOMPARE(result.message_id, local_part == "noid" ? QStringLiteral("unknown") : mails.first().message_id);
            QVERIFY(result.error_message.isNull());
            return;
        }
        // The pattern may match just part of the message. Rows without a closing $ fix the
        // beginning and leave the rest open, for instance the remainder of a quoted response body.
        QVERIFY2(QRegularExpression(message).match(result.error_message).hasMatch(), qPrintable(result.error_message));
        // The HTTP layer never posts a send again by itself.
        if (local_part.endsWith(QLatin1String("accept")))
            QCOMPARE(peers.api_mails(since, to).size(), 1);
        // Checked in both directions: a body must be present when the row names a member, and
        // absent when it does not, as for 401 and 429.
        QCOMPARE(result.response_body.has_value(), !body_member.isEmpty());
        if (result.response_body)
            QVERIFY(result.response_body->contains(body_member));
    }

    // Separates failures before the request leaves from those after it. A refused connection is a
    // plain FAILED, while silence after the request was written is OUTCOME_UNKNOWN, because a
    // repeat could deliver the mail twice.
    void network_failures() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ClientConfig config;
        config.api_key = peers.api_key;
        // With no listener on this port the connection is refused, so no request can have been
        // taken.
        config.base_url = QStringLiteral("http://127.0.0.1:1/v3");
        SendResult result = SendGridSender(std::make_shared<SendGridClient>(config)).send(message_to("a@example.org"));
        QCOMPARE(result.status, SendStatus::FAILED);
        QVERIFY2(result.error_message.startsWith(QStringLiteral("Network error: ")), qPrintable(result.error_message));
        QCOMPARE(result.status_code, 0);

        config.base_url = QStringLiteral("http://127.0.0.1:%1/v3").arg(peers.silent_port);
        config.timeout = 1;
        result = SendGridSender(std::make_shared<SendGridClient>(config)).send(message_to("a@example.org"));
        // Connected and the request written: the server may have it.
        QCOMPARE(result.status, SendStatus::OUTCOME_UNKNOWN);
        // The same silent server seen one layer down: send_mail throws HttpRequestError, whereas
        // the sender's send turns the failure into a SendResult.
        try {
            SendGridClient(config).send_mail(nlohmann::ordered_json::object());
            QFAIL("no error raised");
        } catch (const HttpRequestError& e) {
            QVERIFY(e.is_timeout());
        }
    }

    // Follows a non-ASCII name through serialization, transport and the peer's parsing. Reading it
    // back as "Jürgen" in both the recipient name and the substitution shows that the UTF-8 text
    // survived the whole way.
    void sends_the_body_the_provider_accepts() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("body"));
        EmailMessage message = message_to(to);
        message.set_to_name(QStringLiteral("Jürgen"));
        message.set_plain_content(QStringLiteral("Hi {{first_name}}"));
        message.set_personalizations({{"first_name", QStringLiteral("Jürgen")}});
        const SendResult result = SendGridSender(client()).send(message);
        QVERIFY2(result.success, qPrintable(result.error_message));
        const QList<test::SpooledApiMail> mails = peers.api_mails(since, to);
        QCOMPARE(mails.size(), 1);
        const QJsonObject personalization = mails.first().body["personalizations"].toArray().at(0).toObject();
        QCOMPARE(personalization["to"].toArray().at(0).toObject()["name"].toString(), QStringLiteral("Jürgen"));
        QCOMPARE(personalization["substitutions"].toObject()["{{first_name}}"].toString(), QStringLiteral("Jürgen"));
        // This log is looked up by path, not by recipient, so its last entry stands for this send
        // as long as nothing else posts in between.
        const QList<QJsonObject> requests = peers.api_requests(QStringLiteral("/v3/mail/send"));
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last()["content_type"].toString(), QStringLiteral("application/json"));
    }

    // The tracking boxes of the settings and the provider's unsubscribe tag
    // travel with every message; without a choice the account decides.
    void tracking_choices_reach_the_provider() {
        SendGridSender sender(client(QStringLiteral("SG.x")));
        EmailMessage message = message_to(QStringLiteral("ann@example.org"));
        QVERIFY(!sender.build_payload(message).contains("tracking_settings"));

        // The values are open tracking, click tracking and the unsubscribe tag, in that order. An
        // explicit false is still sent as "enable": false, which differs from leaving the setting
        // out, and click tracking applies the choice to enable_text as well.
        message.set_tracking({true, false, QStringLiteral("[unsubscribe_url]")});
        const QJsonObject tracking = as_object(sender.build_payload(message))["tracking_settings"].toObject();
        QCOMPARE(tracking["open_tracking"].toObject(), (QJsonObject{{"enable", true}}));
        QCOMPARE(tracking["click_tracking"].toObject(), (QJsonObject{{"enable", false}, {"enable_text", false}}));
        QCOMPARE(tracking["subscription_tracking"].toObject(),
                 (QJsonObject{{"enable", true}, {"substitution_tag", "[unsubscribe_url]"}}));

        // Both flags are swapped against the case above, so a mix-up of the two would show. A null
        // tag leaves out subscription_tracking altogether instead of sending it switched off.
        message.set_tracking({false, true, QString()});
        const QJsonObject plain = as_object(sender.build_payload(message))["tracking_settings"].toObject();
        QVERIFY(!plain.contains("subscription_tracking"));
        QCOMPARE(plain["click_tracking"].toObject()["enable"].toBool(), true);

        // The payload checks above need no server, so the peers are required just from this point
        // on.
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("tracked"));
        EmailMessage sent = message_to(to);
        sent.set_tracking({true, true, QString()});
        const SendResult result = SendGridSender(client()).send(sent);
        QVERIFY2(result.success, qPrintable(result.error_message));
        const QList<test::SpooledApiMail> mails = peers.api_mails(since, to);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().body["tracking_settings"].toObject()["open_tracking"].toObject()["enable"].toBool(),
                 true);
    }

    // The key column has two special forms. An empty key is replaced by the peers' key in
    // client(), and "switch:http500" asks api_key_with for a key that makes the peer answer in
    // that way. The last two rows show that the SG. prefix is required and that its case matters.
    void connection_test_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << "" << true << "Connection successful";
        QTest::newRow("wrong key") << "SG.wrong" << false << "Authentication failed - invalid API key";
        QTest::newRow("server error") << "switch:http500" << false << "API returned status 500";
        QTest::newRow("stall") << "switch:stall" << false << "Connection timeout";
        QTest::newRow("no prefix") << "brevlon-test-peer-key" << false << "API key not configured or invalid format";
        QTest::newRow("lower-case prefix") << "sg.key" << false << "API key not configured or invalid format";
    }
    void connection_test() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, key);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        // The prefix "switch:" is seven characters long, so mid(7) leaves the bare switch name,
        // such as "stall".
        if (key.startsWith("switch:"))
            key = peers.api_key_with(key.mid(7));
        // Counting profile requests before and after the call shows whether a badly formed key was
        // turned down locally, without any request going out.
        const qsizetype before = peers.api_requests(QStringLiteral("/v3/user/profile")).size();
        const auto [success, text] = client(key, 2)->test_connection();
        QCOMPARE(success, ok);
        QCOMPARE(text, message);
        const qsizetype after = peers.api_requests(QStringLiteral("/v3/user/profile")).size();
        if (message.startsWith("API key not configured"))
            QCOMPARE(after, before); // nothing was asked
    }

    // The status calls return a pair of flag and response data. They report trouble as false
    // instead of throwing, unlike the suppression calls tested below.
    void tracking_settings() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QCOMPARE(client(peers.api_key_with("trackingon"))->get_subscription_tracking_status().first, true);
        QCOMPARE(SendGridSender(client(peers.api_key_with("trackingon"))).is_subscription_tracking_enabled(), true);
        QCOMPARE(client(peers.api_key_with("trackingoff"))->get_click_tracking_status().first, false);
        QCOMPARE(client()->get_open_tracking_status().first, true);
        // An answer without the flag counts as disabled, but its data is still handed back, so a
        // caller can tell this case from a failed request, where the data is empty.
        const auto [enabled, data] = client(peers.api_key_with("trackingnoflag"))->get_subscription_tracking_status();
        QVERIFY(!enabled);
        QVERIFY(data.contains("landing"));
        // The capture has to exist before the failing call, since the log line is the one place
        // where the 403 shows up.
        test::LogCapture log;
        const auto [failed, empty] = client(peers.api_key_with("http403"))->get_subscription_tracking_status();
        QVERIFY(!failed);
        QVERIFY(empty.isEmpty());
        QVERIFY(log.contains("Failed to get subscription status: 403"));
        QVERIFY(!client(peers.api_key_with("stall"), 1)->get_open_tracking_status().first);
    }

    // An empty array means that the list was read and has no entries. A failed read throws with
    // the HTTP status instead, so a caller cannot mistake an error for an empty list.
    void suppression_lists() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QCOMPARE(client()->get_suppression_bounces(), QJsonArray());
        QCOMPARE(client()->get_suppression_unsubscribes(), QJsonArray());
        try {
            client(peers.api_key_with("http500"))->get_suppression_bounces();
            QFAIL("no error raised");
        } catch (const HttpRequestError& e) {
            QCOMPARE(e.status_code(), 500);
        }
    }

    // One client serves two sending threads at once, and a worker thread's
    // connection goes away with the thread.
    void threads_share_a_client() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        auto shared = client();
        SendGridSender sender(shared);
        // Each thread writes just to the slot of its own index, so the arrays need no lock. The
        // main thread reads them after both waits have returned.
        QStringList addresses[2];
        int successes[2] = {0, 0};
        // Everything is captured by reference, so the sender and both arrays must outlive the
        // threads. Successes are counted here and verified on the main thread, because QVERIFY
        // would merely return from this lambda.
        auto run = [&](int k) {
            for (int i = 0; i < 5; ++i) {
                addresses[k] << TestPeers::unique_address(QStringLiteral("apithread%1").arg(k));
                if (sender.send(message_to(addresses[k].last())).success)
                    ++successes[k];
            }
        };
        // QThread::create prepares the thread without starting it, so both exist before either
        // begins and their sends can overlap.
        std::unique_ptr<QThread> a(QThread::create(run, 0));
        std::unique_ptr<QThread> b(QThread::create(run, 1));
        a->start();
        b->start();
        QVERIFY(a->wait(60000) && b->wait(60000));
        // Two threads with five sends each make ten. The loop that follows then expects exactly
        // one mail for each address, which rules out both lost and doubled sends.
        QCOMPARE(successes[0] + successes[1], 10);
        for (int k = 0; k < 2; ++k)
            for (const QString& address : addresses[k])
                QCOMPARE(peers.api_mails(since, address).size(), 1);
        // And from this thread after the workers ended.
        QVERIFY(sender.send(message_to(TestPeers::unique_address(QStringLiteral("after")))).success);
    }

    // Checks the fixed wording as the peer received it. The text part is the first content entry,
    // and the subject sits in the personalization, as in any other message.
    void test_email() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("testmail"));
        QVERIFY(SendGridSender(client()).send_test_email(to, "news@example.org", "News").success);
        const QList<test::SpooledApiMail> mails = peers.api_mails(since, to);
        QCOMPARE(mails.size(), 1);
        const QJsonObject body = mails.first().body;
        QCOMPARE(body["personalizations"].toArray().at(0).toObject()["subject"].toString(),
                 QStringLiteral("Test Email from Non-Profit Brevlon"));
        QCOMPARE(body["content"].toArray().at(0).toObject()["value"].toString(),
                 QStringLiteral("This is a test email from Non-Profit Brevlon. If you received this message, your "
                                "email configuration is working correctly."));
    }
};

// Provides a main function with a QCoreApplication, so the tests run without a display. The moc
// file is included below because the Q_OBJECT class is defined in this .cpp and its meta-object
// code needs the full class definition.
QTEST_GUILESS_MAIN(TestEmailSender)
#include "test_sendgrid_sender.moc"
