/*
 * Checks the unsubscribe scan from single messages up to whole IMAP folders. The first tests feed
 * text in memory to the nesting counter, the message parser, the address extraction and the step
 * that sorts senders into applied or held for confirmation. The later ones scan folders on local
 * test servers described by TestPeers, whose manifest holds the expected senders. They also
 * compare Maildir listings from before and after, as a scan must leave the mailbox as it was. The
 * last tests cover refused logins, missing folders and servers that stop answering.
 */
#include "services/imap/MimeNesting.h"
#include "services/imap/UnsubscribeAddresses.h"
#include "services/imap/UnsubscribeMessage.h"
#include "services/imap/UnsubscribeScanner.h"
#include "support/TestPeers.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;
using Outcome = UnsubscribeScanResult::Outcome;

namespace {

// Builds a mail of the given number of multiparts, one inside the other, with a text part in the
// innermost. For 3 the top header names boundary n1, the loop opens n2 inside n1 and n3 inside n2,
// and the text goes into n3.
QByteArray nested(int levels) {
    QByteArray head, tail;
    for (int i = 1; i < levels; ++i) {
        head +=
            QStringLiteral("--n%1\nContent-Type: multipart/mixed; boundary=\"n%2\"\n\n").arg(i).arg(i + 1).toLatin1();
        // Closing lines are put in front, so the innermost boundary closes first: n3, then n2,
        // then n1.
        tail.prepend(QStringLiteral("--n%1--\n").arg(i).toLatin1());
    }
    head += QStringLiteral("--n%1\nContent-Type: text/plain\n\nremove inner@x.org\n").arg(levels).toLatin1();
    tail.prepend(QStringLiteral("--n%1--\n").arg(levels).toLatin1());
    return "From: a@x.org\nSubject: Unsubscribe Request\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"n1\"\n\n" +
           head + tail;
}

// A missing key or a value that is no array gives an empty list, so a manifest without an entry
// means that nothing is expected there.
QStringList strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& v : value.toArray())
        out << v.toString();
    return out;
}

// File names carry a Maildir message's flags, so equal listings mean
// nothing was moved, added, removed or flagged.
QStringList maildir_listing(const QString& folder_dir) {
    QStringList names;
    // The folder name stays in each entry, so a message moved from new to cur changes the listing
    // even if its file name stays the same.
    for (const char* sub : {"cur", "new"}) {
        QDirIterator it(folder_dir + "/" + sub, QDir::Files);
        while (it.hasNext())
            names << QString(sub) + "/" + QFileInfo(it.next()).fileName();
    }
    // A directory is read in no fixed order, so two listings can be compared only once sorted.
    names.sort();
    return names;
}

// The hostile folder's scan as its manifest expects it: every request found,
// and each sender applied, held for confirmation or skipped as written there.
void check_hostile_result(const UnsubscribeScanResult& result, const QJsonObject& expected) {
    // A failed QCOMPARE returns from this helper only, not from the test that called it. Callers
    // must therefore ask QTest::currentTestFailed() before they go on.
    QCOMPARE(result.outcome, Outcome::FOUND);
    QCOMPARE(result.message_count, expected["request_count"].toInt());
    QStringList applied, confirm, skipped;
    for (const UnsubscribeFinding& f : result.findings)
        (f.needs_confirmation ? confirm : applied) << f.address;
    for (const SkippedRequest& s : result.skipped)
        skipped << s.sender;
    // The lists are compared with their order, so the manifest must name the addresses in the
    // order in which the scan reports them.
    QCOMPARE(applied, strings(expected["applied"]));
    QCOMPARE(confirm, strings(expected["needs_confirmation"]));
    QCOMPARE(skipped, strings(expected["skipped_senders"]));
}

} // namespace

// Tests that need a server say so first with BREVLON_REQUIRE_TEST_PEERS; the others work on
// messages built in the test.
class TestUnsubscribeScanner : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

    // Gives a request with working settings for the TLS test server. The failure and batch tests
    // change single fields of it, so whatever differs in their result comes from those fields.
    UnsubscribeScanRequest request(const QString& folder) const {
        UnsubscribeScanRequest r;
        r.server.host = QStringLiteral("127.0.0.1");
        r.server.port = peers.imap_tls_port;
        r.server.username = peers.imap_user;
        r.server.password = peers.imap_password;
        r.server.ca_file = peers.ca_path;
        r.server.timeout_seconds = 10;
        r.folder = folder;
        r.own_addresses = strings(peers.imap_manifest_json().value("own_addresses"));
        return r;
    }

  private slots:
    void nesting_depth() {
        QCOMPARE(MimeNesting::depth("From: a@x.org\n\nhello\n", 20), 1);
        QCOMPARE(MimeNesting::depth(nested(3), 20), 3);
        QCOMPARE(MimeNesting::depth(nested(20), 20), 20);
        // Counting stops one above the limit: 4000 levels with a limit of 20 give 21, which is
        // enough to tell "too deep" from the 20 levels that are still allowed.
        QCOMPARE(MimeNesting::depth(nested(4000), 20), 21);
    }

    void too_deep_is_never_parsed() {
        // The depth is checked against the limit given to parse, and the message carries the
        // refusal in its error field instead of a sender and text.
        const UnsubscribeMessage deep = UnsubscribeMessage::parse(nested(4000), 20);
        QCOMPARE(deep.error, QStringLiteral("nested more than 20 levels deep"));
        const UnsubscribeMessage fine = UnsubscribeMessage::parse(nested(5), 20);
        QVERIFY(fine.error.isEmpty());
        QCOMPARE(fine.from_address, QStringLiteral("a@x.org"));
        QVERIFY(fine.text.contains("inner@x.org"));
    }

    // The display name here is itself an address. Only the one in angle brackets counts, and it
    // comes out in lower case; the encoded subject is decoded, with its underscore read as a
    // space.
    void sender_is_the_address_not_the_display_name() {
        const UnsubscribeMessage m = UnsubscribeMessage::parse(
            "From: \"boss@example.org\" <Mallory@Example.NET>\nSubject: =?UTF-8?Q?Unsubscribe_Request?=\n"
            "Date: Mon, 1 Dec 2025 10:00:00 +0100\nMessage-ID: <abc@x>\n\nremove me\n",
            20);
        QCOMPARE(m.from_address, QStringLiteral("mallory@example.net"));
        QCOMPARE(m.subject, QStringLiteral("Unsubscribe Request"));
        QCOMPARE(m.message_id, QStringLiteral("<abc@x>"));
        // 10:00 at +0100 is 09:00 in UTC.
        QCOMPARE(*m.date, QDateTime(QDate(2025, 12, 1), QTime(9, 0), QTimeZone::utc()));
    }

    void address_in_an_unknown_charset_is_no_sender() {
        // The mail library cannot write such an address out (and leaked a
        // converter trying): the mail stays readable, without a sender.
        const UnsubscribeMessage m =
            UnsubscribeMessage::parse("From: =?u!f-8?B?w5Zs?=@x.org\nSubject: Unsubscribe\n\nremove b@x.org\n", 20);
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        // An unreadable sender is no parse error: from_address is just empty, so code that uses a
        // message must check both fields.
        QVERIFY(m.from_address.isEmpty());
        QVERIFY(m.text.contains("b@x.org"));
    }

    // The whole subject has to be a request, apart from reply or forward prefixes, letter case and
    // blanks at the end. A subject that merely contains the word is refused, or newsletters on the
    // topic would count as requests.
    void request_subjects_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("request");
        QTest::newRow("mailto link") << "Unsubscribe Request" << true;
        QTest::newRow("reply, lower case") << "Re: unsubscribe request" << true;
        QTest::newRow("one-click header") << "Unsubscribe" << true;
        QTest::newRow("forwarded one-click") << "Fwd: UNSUBSCRIBE " << true;
        QTest::newRow("newsletter about it") << "Unsubscribe tips for newsletters" << false;
    }

    void request_subjects() {
        QFETCH(QString, subject);
        QFETCH(bool, request);
        QCOMPARE(UnsubscribeMessage::is_request_subject(subject), request);
    }

    // Follows four mails through add_message and finish without a server. The result builds up
    // over the calls, so a later mail can change what an earlier one left behind.
    void who_is_applied_and_who_needs_confirmation() {
        UnsubscribeScanRequest req;
        req.own_addresses = {"lists@org.org"};
        UnsubscribeScanResult result;
        // The day sets both the date and the message ID, so a finding shows which mail it was
        // taken from: day 3 gives <3@x>.
        auto message = [](QString from, QString text, int day) {
            UnsubscribeMessage m;
            m.from_address = from;
            m.text = text;
            m.date = QDateTime(QDate(2025, 1, day), QTime(0, 0), QTimeZone::utc());
            m.message_id = QStringLiteral("<%1@x>").arg(day);
            return m;
        };
        UnsubscribeScanner::add_message(result, message("eve@x.org", "remove ann@x.org and lists@org.org", 1), req);
        UnsubscribeScanner::add_message(result, message("ann@x.org", "remove me, ann@x.org", 2), req);
        UnsubscribeScanner::add_message(result, message("ann@x.org", "again", 3), req);
        UnsubscribeScanner::add_message(result,
                                        message("bulk@x.org", "a1@x.org a2@x.org a3@x.org a4@x.org a5@x.org", 4), req);
        // Has to come after the last add_message, as it settles the outcome for all messages
        // together.
        UnsubscribeScanner::finish(result);
        // The outcome goes by the message count, not by the findings, so it is NO_MESSAGES here
        // although eight findings exist.
        QCOMPARE(result.outcome, Outcome::NO_MESSAGES); // no message counted by hand here
        QCOMPARE(result.own_addresses_ignored, QStringList{"lists@org.org"});
        QCOMPARE(result.findings[0].address, QStringLiteral("eve@x.org"));
        QVERIFY(!result.findings[0].needs_confirmation);
        // Ann asked herself: applied, dated by her latest request.
        QCOMPARE(result.findings[1].address, QStringLiteral("ann@x.org"));
        QVERIFY(!result.findings[1].needs_confirmation);
        QCOMPARE(result.findings[1].message_id, QStringLiteral("<3@x>"));
        // Six addresses in one mail: even its sender needs confirmation.
        QCOMPARE(result.findings.size(), 8);
        // Findings 0 and 1 are Eve and Ann. Bulk's sender address and the five in its text fill 2
        // to 7, which makes eight.
        for (int i = 2; i < 8; ++i)
            QVERIFY(result.findings[i].needs_confirmation);
        QCOMPARE(result.findings[2].note, QStringLiteral("The message names 6 addresses"));
    }

    // The two spellings of one address become a single lower-case entry, and x@y is dropped
    // because its domain has no dot.
    void pasted_text_extraction() {
        QCOMPARE(UnsubscribeAddresses::extract("Please remove ME@Example.ORG now. me@example.org, x@y"),
                 QStringList{"me@example.org"});
    }

    void seeded_folder_gives_the_plain_addresses() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const UnsubscribeScanResult result = UnsubscribeScanner::scan(request(peers.imap_seeded_folder));
        // Shows the status and the error text on failure, so a server problem can be told from a
        // wrong result.
        QVERIFY2(result.outcome == Outcome::FOUND, qPrintable(result.status_text() + " " + result.error));
        QCOMPARE(result.message_count, peers.imap_seeded_unsub_count);
        QStringList found;
        for (const UnsubscribeFinding& f : result.findings)
            found << f.address;
        QCOMPARE(found, peers.imap_seeded_addresses);
        QCOMPARE(
            result.status_text(),
            QStringLiteral("Found %1 email(s) in %2 message(s)").arg(found.size()).arg(peers.imap_seeded_unsub_count));
    }

    void hostile_folder_and_mailbox_left_unchanged() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QJsonObject manifest = peers.imap_manifest_json();
        const QString folder = QStringLiteral("Hostile Requests");
        const QJsonObject expected = manifest["folders"][folder]["expected"].toObject();
        // On disk a Maildir subfolder is a directory whose name starts with a dot.
        const QString folder_dir = manifest["root"].toString() + "/." + folder;
        const QStringList before = maildir_listing(folder_dir);
        // A wrong path would give an empty listing both times, and the comparison at the end would
        // pass without having checked a thing.
        QVERIFY(!before.isEmpty());

        // The second round must find the same as the first. It would not if the first had marked,
        // moved or removed messages.
        for (int round = 0; round < 2; ++round) {
            const UnsubscribeScanResult result = UnsubscribeScanner::scan(request(folder));
            check_hostile_result(result, expected);
            if (QTest::currentTestFailed())
                return;
            for (const QString& own : strings(manifest["own_addresses"]))
                QVERIFY(result.own_addresses_ignored.contains(own));
        }
        QCOMPARE(maildir_listing(folder_dir), before);
    }

    // Mail is fetched many messages per exchange; however the exchanges
    // are cut, the scan finds the same, skips the same and changes nothing.
    void fetch_batches_data() {
        QTest::addColumn<int>("batch");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("one per exchange") << 1 << qint64(4 * 1024 * 1024);
        QTest::newRow("three per exchange") << 3 << qint64(4 * 1024 * 1024);
        // With a budget of 1 byte no mail fits, yet the scan must still fetch each of them and not
        // stop or leave one out.
        QTest::newRow("byte budget below every mail") << 200 << qint64(1);
        QTest::newRow("byte budget of a few mails") << 200 << qint64(3000);
    }

    void fetch_batches() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(int, batch);
        QFETCH(qint64, bytes);
        const QJsonObject manifest = peers.imap_manifest_json();
        const QString hostile = QStringLiteral("Hostile Requests");
        const QJsonObject expected = manifest["folders"][hostile]["expected"].toObject();
        const QString folder_dir = manifest["root"].toString() + "/." + hostile;
        const QStringList before = maildir_listing(folder_dir);

        UnsubscribeScanRequest req = request(hostile);
        req.fetch_batch = batch;
        req.fetch_batch_bytes = bytes;
        const UnsubscribeScanResult result = UnsubscribeScanner::scan(req);
        check_hostile_result(result, expected);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(maildir_listing(folder_dir), before);

        // The request is built anew for the second folder, so both batch settings have to be set
        // again.
        req = request(peers.imap_seeded_folder);
        req.fetch_batch = batch;
        req.fetch_batch_bytes = bytes;
        QStringList found;
        for (const UnsubscribeFinding& f : UnsubscribeScanner::scan(req).findings)
            found << f.address;
        QCOMPARE(found, peers.imap_seeded_addresses);
    }

    void failures_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("wrong password") << "password";
        QTest::newRow("no such folder") << "folder";
        QTest::newRow("silent server") << "silent";
    }

    // Separates two kinds of failure. A server that answers with a refusal gives IMAP_ERROR and
    // the "IMAP error: " prefix; one that says nothing gives ERROR with the time-out text. Neither
    // leaves findings.
    void failures() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, what);
        UnsubscribeScanRequest req = request(peers.imap_seeded_folder);
        if (what == "password")
            req.server.password = "wrong-password";
        if (what == "folder")
            req.folder = "No Such Folder";
        if (what == "silent") {
            req.server.port = peers.silent_port;
            // Two seconds keep the test short, and the same number shows up in the expected
            // message.
            req.server.timeout_seconds = 2;
        }
        const UnsubscribeScanResult result = UnsubscribeScanner::scan(req);
        QVERIFY(result.findings.isEmpty());
        if (what == "silent") {
            QCOMPARE(result.outcome, Outcome::ERROR);
            QCOMPARE(result.status_text(), QStringLiteral("Error: Timed out after 2s waiting for the server"));
        } else {
            QCOMPARE(result.outcome, Outcome::IMAP_ERROR);
            QVERIFY2(result.status_text().startsWith("IMAP error: "), qPrintable(result.status_text()));
        }
    }

    void stalled_exchange_ends_the_scan_data() {
        QTest::addColumn<QString>("step");
        for (const char* step : {"login", "select", "search", "fetch"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }

    // A server that greets and then stops answering at some step: each
    // exchange has a time-out of its own, so the scan ends with a clear
    // error long before the server would give up.
    void stalled_exchange_ends_the_scan() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, step);
        UnsubscribeScanRequest req;
        req.server.host = QStringLiteral("127.0.0.1");
        req.server.port = peers.imap_stall_port;
        req.server.use_ssl = false;
        // The user name tells the test server at which step to fall silent, such as "stall-fetch".
        req.server.username = QStringLiteral("stall-") + step;
        req.server.password = QStringLiteral("any");
        req.server.timeout_seconds = 2;
        req.folder = QStringLiteral("INBOX");
        QElapsedTimer clock;
        clock.start();
        const UnsubscribeScanResult result = UnsubscribeScanner::scan(req);
        // The scan must end in less than half the time the server stays silent; with a stall of 20
        // seconds the bound would be 10000 ms. A scan that just waited for the server to give up
        // would fail here.
        QVERIFY2(clock.elapsed() < qint64(peers.stall_seconds) * 1000 / 2,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(result.outcome, Outcome::ERROR);
        QCOMPARE(result.status_text(), QStringLiteral("Error: Timed out after 2s waiting for the server"));
        QVERIFY(result.findings.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUnsubscribeScanner)
#include "test_unsubscribe_scanner.moc"
