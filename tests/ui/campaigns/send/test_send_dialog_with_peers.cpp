#include "models/Campaign.h"
#include "models/DeliveryLog.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/smtp/SMTPSender.h"
#include "support/MailText.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/ModalScript.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/campaigns/send/SendConfirmationPage.h"
#include "ui/campaigns/send/SendProgressPage.h"
#include "ui/campaigns/send/SendResultPage.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace brevlon;
using test::TestPeers;

// The send dialog against the local SMTP peer: what the user's settings and a
// misbehaving server do to a run, read back from what the server saw.
class TestSendDialogWithPeers : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    TestPeers peers = TestPeers::from_env();

    Session& session() { return db->session(); }

    // A login of the test's own ("<user>+<tag>"), so the peer's logs can be
    // filtered to this run.
    SMTPConfig smtp(const QString& login, int port = 0) {
        SMTPConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = port ? port : peers.smtp_starttls_port;
        config.username = login;
        config.password = peers.smtp_password;
        config.ca_file = peers.ca_path;
        config.timeout = 3;
        return config;
    }

    QString login() const {
        return peers.smtp_user + QLatin1Char('+') + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    Campaign campaign() {
        Campaign c(QStringLiteral("Spring"), QStringLiteral("Hello {{first_name}}"),
                   QStringLiteral("<p>Dear {{first_name}}</p>{{unsubscribe_links}}"));
        c.set_from_email(QStringLiteral("news@example.org"));
        c.set_from_name(QStringLiteral("Friends of the Park"));
        CampaignRepository(session()).create(c);
        session().commit();
        return c;
    }

    QString subscriber(const QString& local_part) {
        Subscriber s(TestPeers::unique_address(local_part), QStringLiteral("Ann Lee"));
        s.give_consent();
        SubscriberRepository(session()).create(s);
        session().commit();
        return s.email();
    }

    static void send_and_wait(SendCampaignDialog& d, int timeout_ms = 30000) {
        test::ModalScript answers;
        answers.box(QMessageBox::Yes);
        d.start_send();
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Confirm Send")});
        QTRY_COMPARE_WITH_TIMEOUT(d.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, timeout_ms);
    }

    QMap<QString, qint64> stats(qint64 campaign_id) {
        return DeliveryLogRepository(session()).get_campaign_stats(campaign_id);
    }
    QString stored_status(qint64 campaign_id) { return CampaignRepository(session()).get_by_id(campaign_id)->status(); }
    Campaign reloaded(const Campaign& c) { return *CampaignRepository(session()).get_by_id(*c.id()); }

    // Commands the peer saw from this login for one address.
    int rcpt_count(const QString& user, const QString& address) const {
        int count = 0;
        for (const QJsonObject& e : peers.smtp_session_events(user, QStringLiteral("rcpt")))
            count += e.value(QStringLiteral("argument")).toString() == address;
        return count;
    }

    // Deliveries per batch, as the progress page's log reports them.
    static QList<int> batch_sizes(const SendCampaignDialog& d) {
        static const QRegularExpression line(QStringLiteral("^Batch processed: (\\d+) sent, (\\d+) failed$"),
                                             QRegularExpression::MultilineOption);
        QList<int> sizes;
        auto it = line.globalMatch(d.progress_page()->activity_log()->toPlainText());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            sizes << m.captured(1).toInt() + m.captured(2).toInt();
        }
        return sizes;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        get_settings_manager().set_rate_limit(SettingsManager::MAX_RATE_LIMIT);
        db = std::make_unique<test::TestDatabase>();
    }
    void cleanup() { db.reset(); }

    void sending_settings_shape_the_run_data() {
        QTest::addColumn<int>("batch_size");
        QTest::addColumn<int>("per_second");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("batches of 10, 5 a second, 2 attempts") << 10 << 5 << 2 << QList<int>{10, 2};
        QTest::newRow("batches of 25, 100 a second, 1 attempt") << 25 << 100 << 1 << QList<int>{12};
    }

    // Batch size, pace and attempts saved in the settings govern a send from
    // the dialog: batches as long as the setting, messages no faster than
    // the pace, and a temporarily refused address tried as often as allowed.
    void sending_settings_shape_the_run() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(int, batch_size);
        QFETCH(int, per_second);
        QFETCH(int, attempts);
        QFETCH(QList<int>, batches);
        get_settings_manager().set_batch_size(batch_size);
        get_settings_manager().set_rate_limit(per_second);
        get_settings_manager().set_retry_count(attempts);
        const QString user = login();
        const Campaign c = campaign();
        QStringList accepted;
        for (int i = 0; i < 11; ++i)
            accepted << subscriber(QStringLiteral("settings"));
        const QString deferred = subscriber(QStringLiteral("defer451"));

        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(smtp(user)),
                             std::make_shared<RateLimiter>(100));
        send_and_wait(d);

        QCOMPARE(batch_sizes(d), batches);
        QCOMPARE(d.result()->sent, 11);
        QCOMPARE(d.result()->failed, 1);
        QCOMPARE(rcpt_count(user, deferred), attempts);

        QList<QDateTime> arrivals;
        for (const QString& address : accepted) {
            const QList<test::SpooledMail> mails = peers.smtp_messages({}, address);
            QCOMPARE(mails.size(), 1);
            arrivals << mails.first().received_at;
        }
        std::sort(arrivals.begin(), arrivals.end());
        // Ten gaps of at least 1/per_second each (less a little for the
        // server's clock reading after the client's).
        const qint64 least_ms = 10 * 1000 / per_second - 100;
        QVERIFY2(arrivals.first().msecsTo(arrivals.last()) >= least_ms,
                 qPrintable(QString::number(arrivals.first().msecsTo(arrivals.last()))));
    }

    // The server took the message and its answer never came: the message may
    // have arrived, so it is not tried again by itself, it is counted apart,
    // and Retry Send sends it again only when the user says so; the failed
    // one is retried without asking.
    void a_lost_answer_is_never_sent_twice_unasked() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QString user = login();
        SMTPConfig config = smtp(user);
        config.timeout = 2;
        auto sender = std::make_shared<SMTPSender>(config);
        const Campaign c = campaign();
        subscriber(QStringLiteral("lost"));
        const QString unanswered = subscriber(QStringLiteral("stalldata"));
        const QString refused = subscriber(QStringLiteral("reject550"));

        SendCampaignDialog first(session(), c, sender, std::make_shared<RateLimiter>(100));
        send_and_wait(first);
        QCOMPARE(peers.smtp_messages({}, unanswered).size(), 1);
        QCOMPARE(std::make_tuple(first.result()->sent, first.result()->failed, first.result()->unknown),
                 std::make_tuple(1, 1, 1));
        QVERIFY(first.result_page()->unknown_label()->isVisibleTo(first.result_page()));
        QCOMPARE(first.result_page()->unknown_label()->text(), QStringLiteral("Outcome unknown: 1"));
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));

        // Retry Send, declining the one in doubt: only the refused one again.
        SendCampaignDialog retry(session(), reloaded(c), sender, std::make_shared<RateLimiter>(100));
        QCOMPARE(retry.confirmation_page()->count_label()->text(), QStringLiteral("1 recipients"));
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes).box(QMessageBox::No);
            retry.start_send();
            QCOMPARE(answers.titles, (QStringList{QStringLiteral("Confirm Send"), QStringLiteral("Outcome Unknown")}));
            QVERIFY(answers.texts.last().startsWith(QStringLiteral("1 emails may already have arrived")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(retry.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 30000);
        QCOMPARE(rcpt_count(user, refused), 2);
        QCOMPARE(peers.smtp_messages({}, unanswered).size(), 1);

        // Agreeing sends it once more.
        SendCampaignDialog agreed(session(), reloaded(c), sender, std::make_shared<RateLimiter>(100));
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes).box(QMessageBox::Yes);
            agreed.start_send();
        }
        QTRY_COMPARE_WITH_TIMEOUT(agreed.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 30000);
        QCOMPARE(peers.smtp_messages({}, unanswered).size(), 2);
    }

    // Stop does not wait out the back-off of a temporarily refused address.
    void stop_cuts_a_retry_wait_short() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        get_settings_manager().set_retry_count(SettingsManager::MAX_RETRY_COUNT);
        const QString user = login();
        const Campaign c = campaign();
        const QString deferred = subscriber(QStringLiteral("defer451"));
        subscriber(QStringLiteral("later"));
        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(smtp(user)),
                             std::make_shared<RateLimiter>(100));
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d.start_send();
        }
        QTRY_VERIFY_WITH_TIMEOUT(rcpt_count(user, deferred) >= 2, 10000); // now in a 2 s wait
        QElapsedTimer stopping;
        stopping.start();
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d.stop_send();
        }
        QTRY_COMPARE_WITH_TIMEOUT(d.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 10000);
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(stats(*c.id()).value("queued"), 2); // nothing was accepted
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
    }

    // What large mailbox providers expect of a message: Date, a Message-ID
    // that leads back to the delivery, the saved Reply-To, an unsubscribe
    // header for the mailto method, a text part, and a greeting with a
    // fully qualified name.
    void messages_carry_what_servers_expect() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        get_settings_manager().set_reply_to(QStringLiteral("office@example.org"));
        get_settings_manager().set_unsubscribe_method(QStringLiteral("mailto"));
        const Campaign c = campaign();
        const QString to = subscriber(QStringLiteral("headers"));
        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(smtp(login())),
                             std::make_shared<RateLimiter>(100));
        send_and_wait(d);
        const QList<test::SpooledMail> mails = peers.smtp_messages({}, to);
        QCOMPARE(mails.size(), 1);
        const QByteArray& raw = mails.first().raw;

        const QDateTime date = QDateTime::fromString(test::MailText::header(raw, "Date"), Qt::RFC2822Date);
        QVERIFY2(date.isValid(), qPrintable(test::MailText::header(raw, "Date")));
        QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        const std::vector<DeliveryLog> logs = DeliveryLogRepository(session()).get_by_campaign(*c.id());
        QCOMPARE(test::MailText::header(raw, "Message-ID"),
                 QLatin1Char('<') + logs.front().sendgrid_message_id() + QStringLiteral("@example.org>"));
        QVERIFY(logs.front().sendgrid_message_id().startsWith(QStringLiteral("smtp-")));
        QVERIFY(test::MailText::header(raw, "Reply-To").contains(QStringLiteral("office@example.org")));
        const QString unsubscribe = test::MailText::header(raw, "List-Unsubscribe");
        QVERIFY2(unsubscribe.startsWith(QStringLiteral("<mailto:")) &&
                     unsubscribe.contains(QStringLiteral("?subject=Unsubscribe%20Request&body=")) &&
                     unsubscribe.endsWith(QLatin1Char('>')),
                 qPrintable(unsubscribe));
        QVERIFY(test::MailText::header(raw, "List-Unsubscribe-Post").isNull());
        const QString plain = test::MailText::plain_part(raw);
        QVERIFY2(plain.startsWith(QStringLiteral("Dear Ann")), qPrintable(plain));
        // The unsubscribe block reads as text there too, its link spelled out.
        QVERIFY2(!plain.contains(QStringLiteral("<a ")) && !plain.contains(QStringLiteral("<p")), qPrintable(plain));
        QVERIFY2(plain.contains(QStringLiteral("Unsubscribe (mailto:")), qPrintable(plain));
        QCOMPARE(mails.first().helo, QStringLiteral("example.org"));
    }

    // A refused login ends the run at once with one message: one failed
    // login, not one per recipient, and everyone still queued.
    void a_refused_login_ends_the_run() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QString user = QStringLiteral("badlogin+") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const Campaign c = campaign();
        for (int i = 0; i < 5; ++i)
            subscriber(QStringLiteral("lockout"));
        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(smtp(user)),
                             std::make_shared<RateLimiter>(100));
        send_and_wait(d);
        QCOMPARE(peers.smtp_auth_events(user).size(), 1);
        QCOMPARE(stats(*c.id()).value("queued"), 5);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        const QStringList lines = d.result_page()->error_lines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(QStringLiteral("SMTP authentication failed: 535")),
                 qPrintable(lines.first()));
        QVERIFY(lines.first().endsWith(QStringLiteral("Check the SMTP username and password in Settings.")));
        QCOMPARE(lines.last(), QStringLiteral("5 emails remain queued. Use Retry Send to send them."));
    }

    // Credentials with TLS off at a server that offers the login only after
    // STARTTLS: the run stops and says to turn TLS on; no password goes out
    // and no recipient is blamed.
    void no_login_without_tls() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QString user = login();
        SMTPConfig config = smtp(user);
        config.use_tls = false;
        const Campaign c = campaign();
        const QString to = subscriber(QStringLiteral("cleartext"));
        subscriber(QStringLiteral("cleartext"));
        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(config), std::make_shared<RateLimiter>(100));
        send_and_wait(d);
        QVERIFY(peers.smtp_auth_events(user).isEmpty());
        QVERIFY(peers.smtp_messages({}, to).isEmpty());
        QCOMPARE(stats(*c.id()).value("queued"), 2);
        QCOMPARE(d.result_page()->error_lines().first(),
                 QStringLiteral("The server accepts the login only over an encrypted connection, and the password is "
                                "never sent unencrypted. Turn on TLS in Settings."));
    }
};

QTEST_MAIN(TestSendDialogWithPeers)
#include "test_send_dialog_with_peers.moc"
