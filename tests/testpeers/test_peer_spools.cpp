// The test-peer helper reads back what the local peers received, so other
// tests can assert on delivered mail and API bodies.
#include "support/TestPeers.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtTest>

using brevlon::test::TestPeers;

namespace {

// Reads one complete (possibly multi-line) SMTP reply.
QByteArray read_reply(QSslSocket& socket) {
    QByteArray reply;
    while (true) {
        // A peer that stays silent for five seconds ends the wait, and whatever has arrived so far
        // is returned, possibly nothing. The callers' startsWith() checks then fail instead of the
        // test hanging.
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(5000))
                return reply;
        const QByteArray line = socket.readLine();
        reply += line;
        // "250-SIZE" has a hyphen as its fourth byte and announces more lines, while "250 OK" has
        // a space there and is the last. A line under four bytes also ends the reply, which keeps
        // at(3) within bounds.
        if (line.size() < 4 || line.at(3) == ' ')
            return reply;
    }
}

// Takes the line without its CRLF and waits for the reply before returning, so each reply is
// matched to the command that caused it.
QByteArray command(QSslSocket& socket, const QByteArray& line) {
    socket.write(line + "\r\n");
    return read_reply(socket);
}

} // namespace

class TestPeerSpools : public QObject {
    Q_OBJECT

  private slots:
    void smtp_spool_is_filtered_by_time_and_recipient();
    void api_spool_keeps_the_answered_message_id();
};

void TestPeerSpools::smtp_spool_is_filtered_by_time_and_recipient() {
    const TestPeers peers = TestPeers::from_env();
    BREVLON_REQUIRE_TEST_PEERS(peers);
    const QDateTime since = QDateTime::currentDateTimeUtc();
    const QString to = TestPeers::unique_address(QStringLiteral("spool"));
    const QString cc = TestPeers::unique_address(QStringLiteral("spool"));
    // The suffixed name is used both to log in and to look up the login events, so the peer has to
    // accept it with the base user's password and record it in full.
    const QString user = peers.smtp_user + QStringLiteral("+spooltest");

    QSslSocket socket;
    // The CA list must be in place before connecting, because the handshake checks the peer's
    // certificate against it.
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(peers.ca_path));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), peers.smtp_tls_port);
    QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    // The greeting arrives unasked and has to be read first, or it would be taken for the answer
    // to EHLO.
    QVERIFY(read_reply(socket).startsWith("220"));
    QVERIFY(command(socket, "EHLO test").startsWith("250"));
    // PLAIN joins an empty authorization identity, the user and the password with zero bytes. The
    // first one is built with QByteArray(1, '\0') because the literal "\0" would convert to an
    // empty array.
    const QByteArray login = QByteArray(1, '\0') + user.toUtf8() + '\0' + peers.smtp_password.toUtf8();
    QVERIFY(command(socket, "AUTH PLAIN " + login.toBase64()).startsWith("235"));
    QVERIFY(command(socket, "MAIL FROM:<org@example.org>").startsWith("250"));
    QVERIFY(command(socket, "RCPT TO:<" + to.toUtf8() + ">").startsWith("250"));
    QVERIFY(command(socket, "RCPT TO:<" + cc.toUtf8() + ">").startsWith("250"));
    QVERIFY(command(socket, "DATA").startsWith("354"));
    // The text stops at "\r\n." because command() adds the last "\r\n", which completes the
    // end-of-data mark.
    QVERIFY(command(socket, "Subject: spool check\r\n\r\nHello " + to.toUtf8() + "\r\n.").startsWith("250"));
    command(socket, "QUIT");

    // Searching for the second recipient in upper case shows that the filter ignores case and
    // looks beyond the first RCPT. One message to two recipients is one entry, holding both
    // addresses in the order they were given.
    const auto mails = peers.smtp_messages(since, cc.toUpper());
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].rcpt_tos, QStringList({to, cc}));
    QCOMPARE(mails[0].mail_from, QStringLiteral("org@example.org"));
    QCOMPARE(mails[0].auth_user, user);
    QVERIFY(mails[0].tls);
    QCOMPARE(mails[0].port, QStringLiteral("tls"));
    QVERIFY(mails[0].raw.contains("Hello " + to.toUtf8()));
    QVERIFY(mails[0].received_at >= since);

    QVERIFY(peers.smtp_messages(since, QStringLiteral("nobody@example.org")).isEmpty());
    // The recipient matches here, so only the time filter can keep the mail out.
    QVERIFY(peers.smtp_messages(since.addSecs(3600), to).isEmpty());
    const auto events = peers.smtp_auth_events(user);
    QVERIFY(!events.isEmpty());
    // Earlier runs log in under the same name, so the newest event is the one that belongs to this
    // login.
    QCOMPARE(events.last().value(QStringLiteral("result")).toString(), QStringLiteral("accepted"));
}

void TestPeerSpools::api_spool_keeps_the_answered_message_id() {
    const TestPeers peers = TestPeers::from_env();
    BREVLON_REQUIRE_TEST_PEERS(peers);
    const QDateTime since = QDateTime::currentDateTimeUtc();
    const QString to = TestPeers::unique_address(QStringLiteral("ada"));
    const QJsonObject body{
        {QStringLiteral("personalizations"),
         QJsonArray{QJsonObject{{QStringLiteral("to"), QJsonArray{QJsonObject{{QStringLiteral("email"), to}}}},
                                {QStringLiteral("subject"), QStringLiteral("Spool check")}}}},
        {QStringLiteral("from"), QJsonObject{{QStringLiteral("email"), QStringLiteral("org@example.org")}}},
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text/html")},
                                                           {QStringLiteral("value"), QStringLiteral("<p>Hi</p>")}}}},
    };

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(peers.api_base_url + QStringLiteral("/mail/send")));
    request.setRawHeader("Authorization", "Bearer " + peers.api_key.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    // finished is delivered through the event loop, so connecting after post() but before exec()
    // cannot miss it.
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP response the attribute is invalid and converts to 0, so a failed connection
    // is caught here too.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 202);
    const QString message_id = QString::fromUtf8(reply->rawHeader("X-Message-Id"));
    reply->deleteLater();
    QVERIFY(!message_id.isEmpty());

    const auto mails = peers.api_mails(since, to);
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].message_id, message_id);
    QCOMPARE(mails[0].recipients(), QStringList{to});
    // Comparing parsed objects makes the whitespace and key order of the posted text irrelevant.
    QCOMPARE(mails[0].body, body);
    QVERIFY(peers.api_mails(since.addSecs(3600), to).isEmpty());
    const auto requests = peers.api_requests(QStringLiteral("/v3/mail/send"));
    QVERIFY(!requests.isEmpty());
}

// The socket and network classes need an application object and event loop but no display, so no
// GUI application is created.
QTEST_GUILESS_MAIN(TestPeerSpools)
#include "test_peer_spools.moc"
