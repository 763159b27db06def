/*
 * Checks the IMAP connection tester against real test servers, whose ports and credentials come
 * from the environment, and against a small scripted server that misbehaves on demand. Each case
 * compares the kind of result and the start of its message. The tester blocks its caller, so cases
 * with the scripted server run it on another thread while the test thread keeps its event loop
 * turning. The final tests drive the worker that wraps the tester, covering cancellation and the
 * signal that carries its result.
 */
#include "services/imap/ImapConnectionTester.h"
#include "services/imap/ImapTestWorker.h"
#include "support/LogCapture.h"
#include "support/TestPeers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtConcurrent>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;
using Kind = ImapTestResult::Kind;

// Lets Kind be used as a test data column and in QFETCH. The macro has to stand at global scope,
// outside the namespaces.
Q_DECLARE_METATYPE(brevlon::ImapTestResult::Kind)

namespace {

// A local stand-in for a misbehaving server. It records every byte a client
// sends and answers according to its mode.
class ScriptedServer : public QObject {
  public:
    // The values start at 0, which leaves the negative numbers free for the extra cases in
    // broken_servers_data().
    enum class Mode {
        GREET_AND_LISTEN, // says "* OK" in clear text, then only listens
        CLOSE_AT_ONCE,    // accepts and hangs up before any greeting
        CLOSE_AFTER_FIRST_LINE,
    };

    // Connects the signal before listening so that no client is missed. No port is given, so the
    // system picks a free one and port() reports it.
    explicit ScriptedServer(Mode mode) : mode_(mode) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        server_.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return server_.serverPort(); }
    const QByteArray& received() const { return received_; }

  private:
    // Runs only while the event loop of the owning thread is served. The socket is a child of
    // server_ and is deleted with it, so nothing here has to free it.
    void accept() {
        QTcpSocket* socket = server_.nextPendingConnection();
        if (mode_ == Mode::CLOSE_AT_ONCE) {
            socket->disconnectFromHost();
            return;
        }
        // The greeting goes out in clear text even if the client opens with TLS, as on a server
        // whose port does not match the client's setting.
        socket->write("* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN] ready\r\n");
        // Data may come in several pieces, so the newline is looked for in everything received so
        // far and not just in the latest chunk.
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            received_ += socket->readAll();
            if (mode_ == Mode::CLOSE_AFTER_FIRST_LINE && received_.contains('\n'))
                socket->disconnectFromHost();
        });
    }

    Mode mode_;
    QTcpServer server_;
    QByteArray received_;
};

// Runs the tester on another thread while this thread serves the scripted server.
ImapTestResult test_in_background(const ImapServerConfig& config, const QString& folder) {
    // The lambda copies the configuration and folder, so the job does not depend on the caller's
    // objects.
    QFuture<ImapTestResult> future =
        QtConcurrent::run([config, folder] { return ImapConnectionTester::test(config, folder); });
    QElapsedTimer clock;
    clock.start();
    // qWait() processes events, and that is what lets the scripted server accept and answer. After
    // 30 seconds the loop gives up, but result() below still blocks until the job ends, so
    // configurations used here need a short timeout of their own.
    while (!future.isFinished() && clock.elapsed() < 30000)
        QTest::qWait(20);
    return future.result();
}

// Lets the system choose a free port and releases it again, so that a connection to the returned
// number is refused.
quint16 closed_port() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class TestImapConnectionTester : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

    // A configuration that should succeed; tests change single fields to provoke one failure at a
    // time. The flag also selects the port, because implicit TLS and STARTTLS are served on
    // different ones.
    ImapServerConfig mailbox(bool use_ssl = true) const {
        ImapServerConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = use_ssl ? peers.imap_tls_port : peers.imap_starttls_port;
        config.username = peers.imap_user;
        config.password = peers.imap_password;
        config.use_ssl = use_ssl;
        // The test servers' certificate is signed by a private CA that the system does not know,
        // so it has to be named here.
        config.ca_file = peers.ca_path;
        config.timeout_seconds = 10;
        return config;
    }

  private slots:
    // The expected message is compared as a prefix. For successes and missing folders it is the
    // full text, while for failed logins the server's own words may follow.
    void against_the_mailbox_data() {
        QTest::addColumn<bool>("use_ssl");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");

        const TestPeers& p = peers;
        const QString seeded = p.imap_seeded_folder;
        QTest::newRow("implicit TLS, folder with a space")
            << true << p.imap_user << p.imap_password << seeded << Kind::CONNECTED
            << QStringLiteral("Connected! %1 messages in %2").arg(p.imap_seeded_count).arg(seeded);
        QTest::newRow("INBOX") << true << p.imap_user << p.imap_password << "INBOX" << Kind::CONNECTED
                               << QStringLiteral("Connected! %1 messages in INBOX").arg(p.imap_inbox_count);
        // With use_ssl off the connection starts in clear text but is upgraded, so the same
        // credentials and message count apply as for implicit TLS.
        QTest::newRow("SSL off upgrades through STARTTLS")
            << false << p.imap_user << p.imap_password << "INBOX" << Kind::CONNECTED
            << QStringLiteral("Connected! %1 messages in INBOX").arg(p.imap_inbox_count);
        QTest::newRow("SMTP credentials reach the same mailbox")
            << true << p.smtp_user << p.smtp_password << "INBOX" << Kind::CONNECTED
            << QStringLiteral("Connected! %1 messages in INBOX").arg(p.imap_inbox_count);
        QTest::newRow("no such folder") << true << p.imap_user << p.imap_password << "No Such Folder"
                                        << Kind::FOLDER_NOT_FOUND
                                        << QStringLiteral("Connected but folder 'No Such Folder' not found");
        QTest::newRow("quoted folder name")
            << true << p.imap_user << p.imap_password << "Say \"hi\" \\ there" << Kind::FOLDER_NOT_FOUND
            << QStringLiteral("Connected but folder 'Say \"hi\" \\ there' not found");
        // The name may need another encoding on the wire, but the message has to show the original
        // characters.
        QTest::newRow("non-ASCII folder name")
            << true << p.imap_user << p.imap_password << QStringLiteral("Abmeldungen – Größe") << Kind::FOLDER_NOT_FOUND
            << QStringLiteral("Connected but folder 'Abmeldungen – Größe' not found");
        QTest::newRow("wrong password") << true << p.imap_user << "not the password"
                                        << "INBOX" << Kind::LOGIN_FAILED << "Login failed: ";
        // These characters must get through the login command intact. The expected result is an
        // ordinary refusal by the server and not a connection or syntax problem.
        QTest::newRow("password with quotes, backslash and umlauts")
            << true << p.imap_user << QStringLiteral("we\"ird\\pa ss ünï") << "INBOX" << Kind::LOGIN_FAILED
            << "Login failed: ";
        QTest::newRow("unknown user") << true << "nobody-here" << p.imap_password << "INBOX" << Kind::LOGIN_FAILED
                                      << "Login failed: ";
        // A line break ends an IMAP command, so the rest of this password would be read as a
        // command of its own. The tester refuses it beforehand and reports a failed login with a
        // fixed text.
        QTest::newRow("line break in password never reaches the server")
            << true << p.imap_user << QString(p.imap_password + "\r\nA1 LOGOUT") << "INBOX" << Kind::LOGIN_FAILED
            << "Login failed: user name and password cannot contain line breaks";
        // The same danger in the folder name, but reported as INVALID_INPUT, since it has nothing
        // to do with the credentials.
        QTest::newRow("line break in folder") << true << p.imap_user << p.imap_password << "INBOX\r\nA9 DELETE INBOX"
                                              << Kind::INVALID_INPUT << "Folder name cannot contain line breaks";
    }

    void against_the_mailbox() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(bool, use_ssl);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, folder);
        QFETCH(Kind, kind);
        QFETCH(QString, message);

        ImapServerConfig config = mailbox(use_ssl);
        config.username = user;
        config.password = password;
        const ImapTestResult result = ImapConnectionTester::test(config, folder);
        QCOMPARE(result.kind, kind);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
        // success() must be true for CONNECTED alone; a missing folder counts as a failure even
        // though the login worked.
        QCOMPARE(result.success(), kind == Kind::CONNECTED);
        // The prefix by itself would tell the user nothing, so some reason has to follow it.
        if (kind == Kind::LOGIN_FAILED)
            QVERIFY2(result.message.size() > QStringLiteral("Login failed: ").size(), qPrintable(result.message));
    }

    void success_and_failure_are_logged() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        // Created before the first attempt, because the checks below cover the output of both
        // attempts.
        LogCapture log;
        ImapTestResult result = ImapConnectionTester::test(mailbox(), QStringLiteral("INBOX"));
        QVERIFY(result.success());
        QVERIFY(log.contains(QStringLiteral("IMAP connection successful: 127.0.0.1:%1, %2 messages")
                                 .arg(peers.imap_tls_port)
                                 .arg(peers.imap_inbox_count)));
        // The password is a distinctive text, so finding it anywhere in the log can only mean that
        // it was written there.
        ImapServerConfig wrong = mailbox();
        wrong.password = QStringLiteral("Secret-That-Must-Not-Be-Logged");
        result = ImapConnectionTester::test(wrong, QStringLiteral("INBOX"));
        QCOMPARE(result.kind, Kind::LOGIN_FAILED);
        QVERIFY(log.contains(QStringLiteral("IMAP login failed: ")));
        // Searches the whole captured output, which covers the wrong password of the second
        // attempt and the valid one of the first.
        QVERIFY(!log.joined().contains(wrong.password));
        QVERIFY(!log.joined().contains(peers.imap_password));
    }

    void certificates_are_verified() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ImapServerConfig config = mailbox();
        config.ca_file.clear(); // only the system's roots: the test CA is unknown
        ImapTestResult result = ImapConnectionTester::test(config, QStringLiteral("INBOX"));
        QCOMPARE(result.kind, Kind::CONNECTION_FAILED);
        // Now a CA is given, but not the one that signed the server's certificate. Naming some CA
        // file must not be enough.
        config.ca_file = peers.other_ca_path;
        result = ImapConnectionTester::test(config, QStringLiteral("INBOX"));
        QCOMPARE(result.kind, Kind::CONNECTION_FAILED);
        // STARTTLS is checked the same way.
        config = mailbox(false);
        config.ca_file = peers.other_ca_path;
        result = ImapConnectionTester::test(config, QStringLiteral("INBOX"));
        QCOMPARE(result.kind, Kind::CONNECTION_FAILED);
    }

    void ssl_on_sends_nothing_readable_before_tls() {
        // Dovecot's plain port would accept a clear-text login; a client with
        // SSL on must start TLS instead and fail there.
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ImapServerConfig config = mailbox(true);
        // Combines SSL on with the port that expects clear text first, so the TLS handshake cannot
        // succeed.
        config.port = peers.imap_starttls_port;
        const ImapTestResult at_dovecot = ImapConnectionTester::test(config, QStringLiteral("INBOX"));
        QCOMPARE(at_dovecot.kind, Kind::CONNECTION_FAILED);

        // The scripted server repeats the situation but keeps the bytes, which shows what the
        // client really sent and not just that it failed.
        ScriptedServer listener(ScriptedServer::Mode::GREET_AND_LISTEN);
        config.port = listener.port();
        // The listener never answers the handshake, so this timeout is what ends the attempt. It
        // has to stay well below the 30 seconds that test_in_background() waits.
        config.timeout_seconds = 3;
        const ImapTestResult result = test_in_background(config, QStringLiteral("INBOX"));
        QVERIFY2(!result.success(), qPrintable(result.message));
        const QByteArray& bytes = listener.received();
        // Has to come before at(0), which must not be called on an empty array. It also keeps the
        // checks below from passing merely because nothing was received.
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(bytes.at(0), char(0x16)); // a TLS handshake record, from the very first byte
        QVERIFY(!bytes.contains(config.password.toUtf8()));
        QVERIFY(!bytes.contains(config.username.toUtf8()));
        // IMAP commands are case-insensitive, so the bytes are converted to upper case before the
        // search.
        QVERIFY(!bytes.toUpper().contains("LOGIN"));
        QVERIFY(!bytes.toUpper().contains("AUTHENTICATE"));
    }

    void broken_servers_data() {
        QTest::addColumn<int>("mode"); // -1: nothing listens, -2: the silent peer
        QTest::addColumn<bool>("use_ssl");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");

        QTest::newRow("refused") << -1 << true << Kind::CONNECTION_FAILED << "Connection failed: Connection refused";
        // The "2s" in the text is the timeout_seconds value that broken_servers() sets; change
        // both together.
        QTest::newRow("stalls before greeting, TLS")
            << -2 << true << Kind::TIMED_OUT << "Connection timed out after 2s";
        QTest::newRow("stalls before greeting, plain")
            << -2 << false << Kind::TIMED_OUT << "Connection timed out after 2s";
        QTest::newRow("hangs up at once")
            << int(ScriptedServer::Mode::CLOSE_AT_ONCE) << false << Kind::CONNECTION_FAILED << "Connection failed: ";
        // The client gets a greeting and sends its first line, and then the connection ends. This
        // must be reported as a failed connection and not as a refused login.
        QTest::newRow("hangs up mid-conversation") << int(ScriptedServer::Mode::CLOSE_AFTER_FIRST_LINE) << false
                                                   << Kind::CONNECTION_FAILED << "Connection failed: ";
    }

    void broken_servers() {
        QFETCH(int, mode);
        QFETCH(bool, use_ssl);
        QFETCH(Kind, kind);
        QFETCH(QString, message);

        ImapServerConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.username = QStringLiteral("user");
        config.password = QStringLiteral("pass word");
        config.use_ssl = use_ssl;
        config.timeout_seconds = 2;
        // Declared outside the branches so that the server lives until the test call further down
        // has returned.
        std::unique_ptr<ScriptedServer> server;
        if (mode == -1) {
            config.port = closed_port();
        } else if (mode == -2) {
            // Only this case needs the external peers, so the check stands here and the other rows
            // do not depend on them.
            BREVLON_REQUIRE_TEST_PEERS(peers);
            config.port = peers.silent_port;
        } else {
            // The remaining numbers are Mode values that the data function turned into int; this
            // turns them back.
            server = std::make_unique<ScriptedServer>(ScriptedServer::Mode(mode));
            config.port = server->port();
        }
        // The scripted server lives on this thread, so calling the tester directly would block the
        // event loop that has to accept its connection.
        const ImapTestResult result = test_in_background(config, QStringLiteral("INBOX"));
        QCOMPARE(result.kind, kind);
        QVERIFY2(result.message.startsWith(message), qPrintable(result.message));
    }

    void cancel_ends_a_stalled_test_early() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ImapServerConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = peers.silent_port;
        // Far longer than the 10 seconds allowed below, so the test passes only if the cancel flag
        // ends the attempt and not the timeout.
        config.timeout_seconds = 60;
        ImapTestWorker worker(config, QStringLiteral("INBOX"));
        QSignalSpy finished(&worker, &ImapTestWorker::finished);
        // The timer fires on this thread while the wait below processes events. The 300 ms give
        // the worker time to connect and get stuck on the silent peer before the flag is set.
        QTimer::singleShot(300, [flag = worker.cancel_flag()] { flag->store(true); });
        // The worker is captured by reference, so it has to outlive the job; the wait that follows
        // makes sure the job has ended.
        QFuture<void> run = QtConcurrent::run([&worker] { worker.run(); });
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), 10000);
        // A cancelled run still emits finished, exactly once, with false as its first argument, so
        // a listener is never left waiting.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
    }

    void worker_reports_through_its_signal() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ImapTestWorker worker(mailbox(), peers.imap_seeded_folder);
        QSignalSpy finished(&worker, &ImapTestWorker::finished);
        // Called directly on this thread, so the signal has been emitted by the time run() returns
        // and no waiting is needed.
        worker.run();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The second argument is the tester's message unchanged, with the same wording as in
        // against_the_mailbox_data().
        QCOMPARE(
            finished.at(0).at(1).toString(),
            QStringLiteral("Connected! %1 messages in %2").arg(peers.imap_seeded_count).arg(peers.imap_seeded_folder));
    }
};

// Starts the tests with a core application and no GUI, which still provides the event loop the
// sockets and timers need. The include after it brings in the moc output, required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestImapConnectionTester)
#include "test_imap_connection_tester.moc"
