/*
 * Sends real mail through SMTPSender to local test servers, then reads back what they received to
 * check envelope, headers, body parts, logins and error texts. Server ports and accounts come from
 * the environment, and each test first requires that the servers are there. The servers are
 * shared, so a test finds its own mail by a unique address and a start time. The first part of an
 * address, such as reject550 or stall, also tells the server how to behave. A raw message passes
 * through received_for() to parse(), which decodes it with vmime into a Received.
 */
#include "services/sending/PlainTextFromHtml.h"
#include "services/smtp/SMTPSender.h"
#include "support/TestPeers.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>
#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

using namespace brevlon;
using test::TestPeers;

namespace {

// A received message, decoded with the MIME library.
struct Received {
    QByteArray raw;
    QStringList header_names; // top-level, in order
    QString subject, from_name, from_email, to_name, to_email, reply_to;
    struct Part {
        QString type, charset, encoding, text;
    };
    QString top_type;
    QList<Part> parts;

    // Gives the value as the library writes it out again, not the raw bytes. The field must be
    // present and the message parsed, since neither is checked.
    QString header(const QString& name) const {
        const vmime::string value = message->getHeader()->findField(name.toStdString())->getValue()->generate();
        return QString::fromStdString(value);
    }
    // Kept so that header() can look up fields after parse() has returned. It is null in a default
    // Received.
    std::shared_ptr<vmime::message> message;
};

// Header text can consist of several encoded words, each with its own charset; this joins them
// into one UTF-8 string.
QString utf8_of(const vmime::text& text) {
    return QString::fromStdString(text.getConvertedText(vmime::charset("utf-8")));
}

// Expects a message with From, To and a multipart body. Subject and Reply-To may be missing and
// then stay empty.
Received parse(const QByteArray& raw) {
    Received out;
    out.raw = raw;
    out.message = std::make_shared<vmime::message>();
    out.message->parse(raw.toStdString());
    auto header = out.message->getHeader();
    // The names are collected before the accessors below are used, because vmime's accessors
    // create a field that is missing, and tests rely on this list to prove a header absent.
    for (const auto& field : header->getFieldList())
        out.header_names << QString::fromStdString(field->getName());
    if (header->hasField(vmime::fields::SUBJECT))
        out.subject = utf8_of(*header->Subject()->getValue<vmime::text>());
    auto from = header->From()->getValue<vmime::mailbox>();
    out.from_name = utf8_of(from->getName());
    out.from_email = QString::fromStdString(from->getEmail().toString());
    auto to = header->To()->getValue<vmime::addressList>()->getAddressAt(0);
    // An address list may hold groups as well as mailboxes, so the first entry is cast before its
    // name and address are read. Further recipients are ignored.
    auto to_box = vmime::dynamicCast<vmime::mailbox>(to);
    out.to_name = utf8_of(to_box->getName());
    out.to_email = QString::fromStdString(to_box->getEmail().toString());
    if (header->hasField(vmime::fields::REPLY_TO)) {
        auto reply = header->ReplyTo()->getValue<vmime::mailbox>();
        out.reply_to = QString::fromStdString(reply->getEmail().toString());
    }
    out.top_type = QString::fromStdString(header->ContentType()->getValue()->generate());
    auto body = out.message->getBody();
    // Only the direct children of the top part are read; a nested multipart would not be opened.
    for (size_t i = 0; i < body->getPartCount(); ++i) {
        auto part = body->getPartAt(i);
        Received::Part p;
        // The charset is a parameter of the field, not part of its value, so the field itself is
        // cast to its concrete type.
        auto type = vmime::dynamicCast<vmime::contentTypeField>(part->getHeader()->ContentType());
        p.type = QString::fromStdString(type->getValue()->generate());
        p.charset = QString::fromStdString(type->getCharset().getName());
        p.encoding = QString::fromStdString(part->getHeader()->ContentTransferEncoding()->getValue()->generate());
        vmime::string decoded;
        vmime::utility::outputStreamStringAdapter os(decoded);
        // Extracting undoes the transfer encoding, so the text compared later is the content
        // itself and not its base64 form.
        part->getBody()->getContents()->extract(os);
        p.text = QString::fromUtf8(decoded.data(), static_cast<qsizetype>(decoded.size()));
        out.parts << p;
    }
    return out;
}

} // namespace

class TestSMTPSender : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

    // Builds the settings for one of the server's listeners, chosen by name; a name missing from
    // the map gives port 0. TLS is on for every kind but plain. For port465 the implicit TLS port
    // is left at its default, so that case tests the default itself.
    SMTPConfig config_for(const QString& kind, int timeout = 5) const {
        SMTPConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.username = peers.smtp_user;
        config.password = peers.smtp_password;
        config.timeout = timeout;
        config.ca_file = peers.ca_path;
        config.use_tls = kind != QLatin1String("plain");
        const QMap<QString, int> ports{{"starttls", peers.smtp_starttls_port},
                                       {"tls", peers.smtp_tls_port},
                                       {"plain", peers.smtp_plain_port},
                                       {"other_ca", peers.smtp_other_ca_port},
                                       {"wrong_host", peers.smtp_wrong_host_port},
                                       {"silent", peers.silent_port},
                                       {"port465", peers.smtp_port_465}};
        config.port = ports.value(kind);
        // The test peer's implicit-TLS ports are not 465.
        if (kind == QLatin1String("tls") || kind == QLatin1String("other_ca") || kind == QLatin1String("wrong_host"))
            config.implicit_tls_port = config.port;
        return config;
    }

    // The one message the peer received for the address since the given time.
    Received received_for(const QString& address, const QDateTime& since) {
        const QList<test::SpooledMail> mails = peers.smtp_messages(since, address);
        // Anything but exactly one message is reported as a warning and gives an empty Received.
        // QCOMPARE cannot be used here, because on failure it returns without a value.
        if (mails.size() != 1) {
            qWarning("expected one message for %s, found %lld", qPrintable(address), qlonglong(mails.size()));
            return Received();
        }
        return parse(mails.first().raw);
    }

    // A minimal message with no tokens and no recipient name, for tests that care about the
    // connection or the outcome and not the content.
    static EmailMessage simple(const QString& to, const QString& from = QStringLiteral("news@example.org")) {
        return EmailMessage(to, QStringLiteral("Hello"), QStringLiteral("<p>Hi</p>"), from, QStringLiteral("News"));
    }

  private slots:
    void delivers_over_each_connection_mode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("tls");
        QTest::newRow("starttls") << "starttls" << true;
        QTest::newRow("implicit tls") << "tls" << true;
        QTest::newRow("plain") << "plain" << false;
        QTest::newRow("implicit tls on 465") << "port465" << true;
    }
    void delivers_over_each_connection_mode() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, kind);
        QFETCH(bool, tls);
        // Port 0 marks a listener that the environment does not offer, so this row is skipped and
        // not failed.
        if (kind == QLatin1String("port465") && peers.smtp_port_465 == 0)
            QSKIP("port 465 is not served here");
        // One second of slack, so that mail stamped slightly earlier than this clock reading is
        // still found.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("mode"));
        SMTPSender sender(config_for(kind));
        const SendResult result = sender.send(simple(to));
        QVERIFY2(result.success, qPrintable(result.error_message));
        QCOMPARE(result.status, SendStatus::SUCCESS);
        QCOMPARE(result.status_code, 250);
        // The prefix of 5 characters and 16 hex digits make an id of 21 characters.
        QVERIFY(QRegularExpression(QStringLiteral("^smtp-[0-9a-f]{16}$")).match(result.message_id).hasMatch());
        const QList<test::SpooledMail> mails = peers.smtp_messages(since, to);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().tls, tls);
        // The server records the name of the listener that took the mail, not a number, so it can
        // be compared with the kind directly.
        QCOMPARE(mails.first().port, kind);
        QCOMPARE(mails.first().auth_user, peers.smtp_user);
        // Recipient and sender are checked on the envelope, which SMTP carries apart from the To
        // and From headers.
        QCOMPARE(mails.first().rcpt_tos, QStringList{to});
        QCOMPARE(mails.first().mail_from, QStringLiteral("news@example.org"));
    }

    void composes_headers_and_parts() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("compose"));
        // Covers several things in one message: non-ASCII text, a sender name with a comma and
        // quotes, and tokens with and without a value. The organization_name token gets no value
        // and must therefore arrive unchanged.
        EmailMessage message(to, QStringLiteral("Grüße, {{first_name}} – {{organization_name}}"),
                             QStringLiteral("<p>Hallo {{first_name}}</p><p>{{organization_address}}</p>"),
                             QStringLiteral("news@example.org"), QStringLiteral("Verein Köln, \"Nord\""));
        message.set_to_name(QStringLiteral("Jürgen Weiß"));
        message.set_plain_content(QStringLiteral("Hallo {{first_name}} {{missing}}"));
        message.set_reply_to(QStringLiteral("office@example.org"));
        message.set_headers({{"List-Unsubscribe", "<mailto:u@example.org?subject=Unsubscribe>"},
                             {"List-Unsubscribe-Post", "List-Unsubscribe=One-Click"}});
        // The line break in the address matters: in HTML it has to become a br tag, or both lines
        // would run together.
        message.set_personalizations(
            {{"first_name", QStringLiteral("Jürgen")}, {"organization_address", QStringLiteral("1 Road\nTown")}});
        SMTPSender sender(config_for(QStringLiteral("starttls")));
        const SendResult result = sender.send(message);
        QVERIFY2(result.success, qPrintable(result.error_message));

        const Received mail = received_for(to, since);
        // Everything on the wire is ASCII: non-ASCII text travels encoded.
        for (const char c : mail.raw)
            QVERIFY2(static_cast<unsigned char>(c) < 128, "non-ASCII byte on the wire");
        // The whole list is compared, so an extra, missing, repeated or moved header fails the
        // test. Extra headers come last, in the order they were set.
        QCOMPARE(mail.header_names,
                 (QStringList{"Content-Type", "MIME-Version", "Date", "Message-Id", "Subject", "From", "To", "Reply-To",
                              "List-Unsubscribe", "List-Unsubscribe-Post"}));
        // The id the delivery log keeps, at the sender's domain.
        QCOMPARE(mail.header("Message-Id"), QLatin1Char('<') + result.message_id + QStringLiteral("@example.org>"));
        QVERIFY(QDateTime::fromString(mail.header("Date"), Qt::RFC2822Date).isValid());
        // Looks at the raw bytes, because the decoded subject would read the same whether or not
        // it had been encoded.
        QVERIFY(mail.raw.contains("Subject: =?utf-8?"));
        QCOMPARE(mail.subject, QStringLiteral("Grüße, Jürgen – {{organization_name}}"));
        QCOMPARE(mail.from_name, QStringLiteral("Verein Köln, \"Nord\""));
        QCOMPARE(mail.from_email, QStringLiteral("news@example.org"));
        QCOMPARE(mail.to_name, QStringLiteral("Jürgen Weiß"));
        QCOMPARE(mail.to_email, to);
        QCOMPARE(mail.reply_to, QStringLiteral("office@example.org"));
        QCOMPARE(mail.header("List-Unsubscribe"), QStringLiteral("<mailto:u@example.org?subject=Unsubscribe>"));
        QCOMPARE(mail.header("List-Unsubscribe-Post"), QStringLiteral("List-Unsubscribe=One-Click"));
        QCOMPARE(mail.header("MIME-Version"), QStringLiteral("1.0"));
        QVERIFY(mail.top_type.startsWith(QStringLiteral("multipart/alternative")));
        QCOMPARE(mail.parts.size(), 2);
        QCOMPARE(mail.parts[0].type, QStringLiteral("text/plain"));
        QCOMPARE(mail.parts[1].type, QStringLiteral("text/html"));
        for (const Received::Part& part : mail.parts) {
            QCOMPARE(part.charset, QStringLiteral("utf-8"));
            QCOMPARE(part.encoding, QStringLiteral("base64"));
        }
        // The first token is replaced and the unknown one stays as typed. The HTML part shows the
        // other rule: 1 Road, a line break and Town arrive as 1 Road<br>Town.
        QCOMPARE(mail.parts[0].text, QStringLiteral("Hallo Jürgen {{missing}}"));
        QCOMPARE(mail.parts[1].text, QStringLiteral("<p>Hallo Jürgen</p><p>1 Road<br>Town</p>"));
    }

    // An empty text part is made from the HTML: mail with HTML alone reads
    // as spam to many filters.
    void text_part_from_html_when_empty_and_bare_address_without_name() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("htmlonly"));
        EmailMessage message = simple(to);
        // The plain text is not empty as written; it becomes empty only once the token is replaced
        // by an empty value. The check for emptiness must therefore come after the replacement.
        message.set_plain_content(QStringLiteral("{{nothing}}"));
        message.set_personalizations({{"nothing", QString()}});
        const SendResult result = SMTPSender(config_for(QStringLiteral("plain"))).send(message);
        QVERIFY2(result.success, qPrintable(result.error_message));
        const Received mail = received_for(to, since);
        QCOMPARE(mail.parts.size(), 2);
        QCOMPARE(mail.parts[0].type, QStringLiteral("text/plain"));
        // Converts the HTML that arrived, not the template, so the test holds whatever layout the
        // converter picks.
        QCOMPARE(mail.parts[0].text, PlainTextFromHtml::convert(mail.parts[1].text));
        QVERIFY(!mail.parts[0].text.isEmpty());
        QCOMPARE(mail.parts[1].type, QStringLiteral("text/html"));
        // Checked on the raw line: without a recipient name the address stands bare, with neither
        // an empty name nor angle brackets.
        QVERIFY(mail.raw.contains(("\r\nTo: " + to + "\r\n").toUtf8()));
        QVERIFY(!mail.header_names.contains(QStringLiteral("Reply-To")));
        QVERIFY(mail.header_names.contains(QStringLiteral("Date")));
        QVERIFY(mail.header_names.contains(QStringLiteral("Message-Id")));
    }

    // A subscriber's value is text wherever it lands: escaped in the HTML
    // (element text and a quoted attribute alike), as typed in the text
    // part and the subject; control characters go nowhere.
    void subscriber_values_cannot_become_markup() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("escape"));
        EmailMessage message(to, QStringLiteral("For {{name}}"),
                             QStringLiteral("<p>Dear {{name}}</p><a href=\"https://x.org/?n={{name}}\">x</a>"),
                             QStringLiteral("news@example.org"), QStringLiteral("News"));
        message.set_plain_content(QStringLiteral("Dear {{name}}"));
        const QString name = QStringLiteral("\"Mallory, Inc\" <evil@example.net><script>x</script>");
        // The value ends in a NUL character, while the expected texts below are built from the
        // name without it. They match only if the character is dropped in both parts and in the
        // subject.
        message.set_personalizations({{"name", name + QChar(0)}});
        const SendResult result = SMTPSender(config_for(QStringLiteral("plain"))).send(message);
        QVERIFY2(result.success, qPrintable(result.error_message));
        const Received mail = received_for(to, since);
        const QString escaped =
            QStringLiteral("&quot;Mallory, Inc&quot; &lt;evil@example.net&gt;&lt;script&gt;x&lt;/script&gt;");
        // The single arg() call fills both places, so element text and attribute value are held to
        // the same escaping: a quote becomes &quot; and an opening angle bracket &lt;.
        QCOMPARE(mail.parts[1].text,
                 QStringLiteral("<p>Dear %1</p><a href=\"https://x.org/?n=%1\">x</a>").arg(escaped));
        QCOMPARE(mail.parts[0].text, QStringLiteral("Dear ") + name);
        QCOMPARE(mail.subject, QStringLiteral("For ") + name);
        QVERIFY(!mail.raw.contains('\0'));
    }

    // One connection (and one login) carries message after message; a
    // failed message closes its connection and the next opens a fresh one,
    // so nothing is lost or sent twice.
    void connection_kept_for_the_next_message_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("starttls") << "starttls";
        QTest::newRow("implicit tls") << "tls";
    }
    void connection_kept_for_the_next_message() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, kind);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        SMTPConfig config = config_for(kind, 3);
        // A user name of its own for this run, so the login events counted at the end belong to
        // this sender alone.
        config.username =
            peers.smtp_user + QStringLiteral("+reuse") + QString::number(QDateTime::currentMSecsSinceEpoch());
        // One sender object for the whole loop, since the kept connection belongs to it; a new
        // sender per message would log in each time.
        SMTPSender sender(config);
        // The first login carries messages one to three and ends with the refusal. The second
        // carries four and five and ends with the drop, and the third carries the last two.
        const QStringList switches{"ok", "ok", "reject550", "ok", "dropdata", "ok", "ok"};
        QStringList addresses;
        QList<bool> sent;
        for (const QString& which : switches) {
            addresses << TestPeers::unique_address(which);
            sent << sender.send(simple(addresses.back())).success;
        }
        // The dropdata message counts as failed although the server holds one copy of it. Finding
        // one copy and not two shows that the sender did not repeat it by itself.
        QCOMPARE(sent, (QList<bool>{true, true, false, true, false, true, true}));
        for (qsizetype i = 0; i < addresses.size(); ++i)
            QCOMPARE(int(peers.smtp_messages(since, addresses[i]).size()), switches[i] == "reject550" ? 0 : 1);
        // One login per connection: the first, one after the refusal, one after the drop.
        QCOMPARE(int(peers.smtp_auth_events(config.username).size()), 3);
    }

    // No value may add or split a header line.
    void header_values_cannot_inject_lines_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("subject token") << "subject";
        QTest::newRow("sender name") << "from_name";
        QTest::newRow("recipient name") << "to_name";
        QTest::newRow("extra header value") << "header_value";
        QTest::newRow("extra header name") << "header_name";
        QTest::newRow("reply-to") << "reply_to";
    }
    void header_values_cannot_inject_lines() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, where);
        // A line break followed by two complete header lines. If it went out as it stands, the
        // message would gain a Bcc and an X-Injected header.
        const QString evil = QStringLiteral("x\r\nBcc: victim@example.org\r\nX-Injected: yes");
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("inject"));
        EmailMessage message(to, QStringLiteral("Hi {{name}}"), QStringLiteral("<p>x</p>"),
                             QStringLiteral("news@example.org"), where == "from_name" ? evil : QStringLiteral("N"));
        // The subject is reached through a token's value, so here the line break enters during
        // replacement and not through the template.
        message.set_personalizations({{"name", where == "subject" ? evil : QStringLiteral("Ann")}});
        if (where == "to_name")
            message.set_to_name(evil);
        if (where == "header_value")
            message.set_headers({{"X-Campaign", evil}});
        if (where == "header_name")
            message.set_headers({{"X-A: b\r\nBcc", "victim@example.org"}});
        if (where == "reply_to")
            message.set_reply_to(QStringLiteral("a@example.org\r\nBcc: victim@example.org"));
        const SendResult result = SMTPSender(config_for(QStringLiteral("plain"))).send(message);
        // The message is still delivered in each of these cases: the line breaks are made harmless
        // and do not cause a refusal.
        QVERIFY2(result.success, qPrintable(result.error_message));
        const QList<test::SpooledMail> mails = peers.smtp_messages(since, to);
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().rcpt_tos, QStringList{to});
        const Received mail = parse(mails.first().raw);
        // Checked twice, by the parsed header names and by the raw bytes, so the result does not
        // rest on how the library reads a malformed header.
        QVERIFY(!mail.header_names.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
        QVERIFY(!mail.header_names.contains(QStringLiteral("X-Injected"), Qt::CaseInsensitive));
        // Cut at the first blank line, where the headers end, so that body text cannot affect the
        // search.
        const QByteArray head = mail.raw.left(mail.raw.indexOf("\r\n\r\n"));
        QVERIFY(!head.contains("\nBcc:"));
        QVERIFY(!head.contains("\nX-Injected:"));
    }

    // The recipient column holds a switch for the server, to which a unique suffix is added; the
    // patterns allow for it with a plus sign and word characters. An empty user keeps the normal
    // login.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // a regular expression
        const QString ok_from = QStringLiteral("news@example.org");
        QTest::newRow("recipient refused") << "starttls"
                                           << "reject550" << ok_from << "" << int(SendStatus::INVALID_REQUEST)
                                           << "^Recipients refused: reject550\\+\\w+@example\\.org: 550 5\\.1\\.1 ";
        // Here the sender's address carries the switch, while the recipient is one the server
        // accepts.
        QTest::newRow("sender refused") << "starttls"
                                        << "ok"
                                        << "reject550@example.org"
                                        << "" << int(SendStatus::INVALID_REQUEST) << "^Sender refused: 550 5\\.7\\.1 ";
        QTest::newRow("message refused") << "tls"
                                         << "fail554" << ok_from << "" << int(SendStatus::FAILED)
                                         << "^SMTP error: 554 5\\.6\\.0 Transaction failed";
        // Any refusal of the only recipient, temporary ones included.
        // A temporary refusal asks to try again later: retryable, unlike a 5xx.
        QTest::newRow("recipient deferred") << "plain"
                                            << "defer451" << ok_from << "" << int(SendStatus::DEFERRED)
                                            << "^Temporarily refused: defer451\\+\\w+@example\\.org: 451 4\\.7\\.1 ";
        QTest::newRow("login refused") << "starttls"
                                       << "ok" << ok_from << "badlogin" << int(SendStatus::UNAUTHORIZED)
                                       << "^SMTP authentication failed: 535";
        QTest::newRow("recipient stalls")
            << "plain"
            << "stall" << ok_from << "" << int(SendStatus::TIMEOUT) << "^SMTP connection timeout$";
        // This server accepts the connection and then says nothing, so only the client's own time
        // limit can end the attempt.
        QTest::newRow("silent server") << "silent"
                                       << "ok" << ok_from << "" << int(SendStatus::TIMEOUT)
                                       << "^SMTP connection timeout$";
        QTest::newRow("certificate of another CA")
            << "other_ca"
            << "ok" << ok_from << "" << int(SendStatus::FAILED)
            << "^The server's certificate is not trusted \\(.+\\) — check the SMTP host";
        QTest::newRow("certificate for another host")
            << "wrong_host"
            << "ok" << ok_from << "" << int(SendStatus::FAILED)
            << "^The server's certificate is not trusted \\(issued for another name than 127\\.0\\.0\\.1\\)";
        // This kind is unknown to config_for(); failures() handles it by taking the plain settings
        // and changing the port.
        QTest::newRow("nothing listening")
            << "closed"
            << "ok" << ok_from << "" << int(SendStatus::FAILED)
            << "^Could not connect to 127\\.0\\.0\\.1:1 — check the SMTP host and port in "
               "Settings$";
        QTest::newRow("bad recipient") << "plain"
                                       << "bad address@example.org" << ok_from << "" << int(SendStatus::INVALID_REQUEST)
                                       << "^Invalid recipient email address: bad address@example\\.org$";
        // A line break in the sender's address makes the whole send fail, unlike one in the
        // reply-to address, where the message still goes out.
        QTest::newRow("bad sender") << "plain"
                                    << "ok"
                                    << "news@example.org\r\nBcc: x@y.org"
                                    << "" << int(SendStatus::INVALID_REQUEST) << "^Invalid sender email address: ";
    }
    void failures() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, kind);
        QFETCH(QString, recipient);
        QFETCH(QString, sender);
        QFETCH(QString, user);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Two seconds instead of the usual five, because the stalling and silent rows wait for the
        // full time limit.
        SMTPConfig config = kind == "closed" ? config_for("plain", 2) : config_for(kind, 2);
        if (kind == "closed")
            config.port = 1; // nothing listens there
        if (!user.isEmpty())
            config.username = user;
        // The malformed address is used as it stands, as the expected error quotes it; the others
        // are made unique so their mail can be told apart.
        const QString to = recipient.contains(' ') ? recipient : TestPeers::unique_address(recipient);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const SendResult result = SMTPSender(config).send(simple(to, sender));
        QVERIFY(!result.success);
        QCOMPARE(int(result.status), status);
        // Stays 0 even where the server answered with a code such as 550; that code appears only
        // in the error text.
        QCOMPARE(result.status_code, 0);
        QVERIFY2(QRegularExpression(message).match(result.error_message).hasMatch(), qPrintable(result.error_message));
        // No mail may have been stored for a failed send. The malformed address is left out of
        // this lookup.
        if (!recipient.contains(' '))
            QVERIFY(peers.smtp_messages(since, to).isEmpty());
    }

    // A refused certificate means the password never left the client.
    void no_login_before_the_certificate_is_trusted() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        SMTPConfig config = config_for(QStringLiteral("other_ca"), 2);
        // The separate user name means that any login event found for it must come from this
        // attempt.
        config.username = peers.smtp_user + QStringLiteral("+otherca");
        QVERIFY(!SMTPSender(config).send(simple(TestPeers::unique_address("ok"))).success);
        QVERIFY(peers.smtp_auth_events(config.username).isEmpty());
        // Without the test CA the peer's own certificate is refused too.
        SMTPConfig untrusted = config_for(QStringLiteral("starttls"), 2);
        // The same server as in the passing tests, but checked against the wrong CA, which shows
        // that trust comes from the configured file.
        untrusted.ca_file = peers.other_ca_path;
        const SendResult result = SMTPSender(untrusted).send(simple(TestPeers::unique_address("ok")));
        QVERIFY2(result.error_message.startsWith(QStringLiteral("The server's certificate is not trusted")),
                 qPrintable(result.error_message));
    }

    void tls_off_on_an_implicit_tls_port_is_plain() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        SMTPConfig config = config_for(QStringLiteral("tls"), 2);
        config.use_tls = false; // a plain connection to a TLS port: the greeting never comes
        const SendResult result = SMTPSender(config).send(simple(TestPeers::unique_address("ok")));
        QVERIFY(!result.success);
        // Either outcome is accepted, because it depends on whether the server waits in silence or
        // closes the connection first.
        QVERIFY(result.status == SendStatus::TIMEOUT || result.status == SendStatus::FAILED);
    }

    void message_ids_differ_and_threads_share_a_sender() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        SMTPSender sender(config_for(QStringLiteral("starttls")));
        // One slot per thread: each thread appends only to its own lists, so they need no lock and
        // are read after both threads have ended.
        QStringList ids[2];
        QStringList addresses[2];
        auto run = [&](int k) {
            for (int i = 0; i < 4; ++i) {
                addresses[k] << TestPeers::unique_address(QStringLiteral("thread%1").arg(k));
                const SendResult r = sender.send(simple(addresses[k].last()));
                // On failure the error text takes the place of the id, so the check below prints
                // the reason.
                ids[k] << (r.success ? r.message_id : r.error_message);
            }
        };
        std::unique_ptr<QThread> a(QThread::create(run, 0));
        std::unique_ptr<QThread> b(QThread::create(run, 1));
        a->start();
        b->start();
        // Both threads must be done before their lists are read, and before the sender and lists
        // they refer to go out of scope.
        QVERIFY(a->wait(60000) && b->wait(60000));
        QSet<QString> unique;
        for (int k = 0; k < 2; ++k) {
            for (const QString& id : ids[k]) {
                QVERIFY2(id.startsWith("smtp-") && id.size() == 21, qPrintable(id));
                unique.insert(id);
            }
            for (const QString& address : addresses[k])
                QCOMPARE(peers.smtp_messages(since, address).size(), 1);
        }
        // Two threads with four messages each give 8 ids, so a smaller set would mean that an id
        // was used twice.
        QCOMPARE(unique.size(), 8);
    }

    void connection_test_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("starttls") << "starttls"
                                  << "" << true << "^Successfully connected to 127\\.0\\.0\\.1:\\d+$";
        QTest::newRow("implicit tls") << "tls"
                                      << "" << true << "^Successfully connected to ";
        QTest::newRow("login refused") << "plain"
                                       << "badlogin" << false << "^Authentication failed: 535";
        QTest::newRow("silent server") << "silent"
                                       << "" << false << "^Connection timed out$";
        // The pattern matches any text that is not empty: this row asks only that some reason is
        // given.
        QTest::newRow("another CA") << "other_ca"
                                    << "" << false << ".";
    }
    void connection_test() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, kind);
        QFETCH(QString, user);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        SMTPConfig config = config_for(kind, 2);
        if (!user.isEmpty())
            config.username = user;
        // Runs the connection check without sending a message. Its error texts differ from those
        // of send(): a silent server gives Connection timed out here but SMTP connection timeout
        // there, so the two sets of patterns are not interchangeable.
        const auto [success, text] = SMTPSender(config).test_connection();
        QCOMPARE(success, ok);
        QVERIFY2(QRegularExpression(message).match(text).hasMatch(), qPrintable(text));
    }

    void test_email() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString to = TestPeers::unique_address(QStringLiteral("testmail"));
        SMTPSender sender(config_for(QStringLiteral("plain")));
        // Plain SMTP offers no subscription tracking, so the sender has to say so.
        QVERIFY(!sender.is_subscription_tracking_enabled());
        QVERIFY(sender.send_test_email(to, QStringLiteral("news@example.org"), QStringLiteral("News")).success);
        const Received mail = received_for(to, since);
        QCOMPARE(mail.subject, QStringLiteral("Test Email from Non-Profit Brevlon"));
        QCOMPARE(mail.parts.size(), 2);
        // Both parts are checked by a fragment, so the rest of the wording can change without
        // breaking the test.
        QVERIFY(mail.parts[0].text.contains(QStringLiteral("your SMTP configuration is working correctly.")));
        QVERIFY(mail.parts[1].text.contains(QStringLiteral("<h1>Test Email</h1>")));
    }
};

// The test class is declared in a .cpp file, so the moc output included below is needed for its
// slots to be found and run.
QTEST_GUILESS_MAIN(TestSMTPSender)
#include "test_smtp_sender.moc"
