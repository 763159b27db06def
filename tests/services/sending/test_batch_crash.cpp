#include "database/Database.h"
#include "models/Subscriber.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/sending/BatchQueue.h"
#include "services/sending/EmailSenderProtocol.h"
#include "services/smtp/MailLibraries.h"
#include "services/smtp/SMTPSender.h"
#include "support/CampaignSeed.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <memory>
#include <thread>

using namespace brevlon;
using test::TestPeers;

namespace {

constexpr const char* CHILD_FLAG = "--send-child";
constexpr int RECIPIENTS = 60;

std::shared_ptr<SMTPSender> plain_sender(const TestPeers& peers) {
    SMTPConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = peers.smtp_plain_port;
    config.use_tls = false;
    config.username = peers.smtp_user;
    config.password = peers.smtp_password;
    config.timeout = 10;
    return std::make_shared<SMTPSender>(config);
}

// Sends through the SMTP peer, and once `pause_after` messages have gone
// out, stops for good right after the next one reached the peer and before
// the queue can record it: the kill then lands at a known point, with one
// message in flight.
class PausingSender : public EmailSenderProtocol {
  public:
    PausingSender(std::shared_ptr<SMTPSender> inner, int pause_after)
        : inner_(std::move(inner)), pause_after_(pause_after) {}

    // The queue's road: composed ahead, handed over on the transfer thread.
    std::unique_ptr<PreparedSend> prepare(const EmailMessage& message, const HeaderList& headers) override {
        return inner_->prepare(message, headers);
    }
    SendResult deliver(const PreparedSend& prepared) override { return after_send(inner_->deliver(prepared)); }
    bool transfers_in_background() const override { return inner_->transfers_in_background(); }
    SendResult send(const EmailMessage& message) override { return after_send(inner_->send(message)); }
    bool validate_email(const QString& address) const override { return inner_->validate_email(address); }
    SendResult send_test_email(const QString& to, const QString& subject, const QString& body) override {
        return inner_->send_test_email(to, subject, body);
    }
    bool is_subscription_tracking_enabled() override { return false; }

    static constexpr const char* PAUSED_LINE = "paused\n";

  private:
    SendResult after_send(SendResult result) {
        if (++sent_ > pause_after_) {
            std::fputs(PAUSED_LINE, stdout);
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        return result;
    }

    std::shared_ptr<SMTPSender> inner_;
    int pause_after_;
    int sent_ = 0;
};

// The sending process that the test kills: works through the queued
// deliveries of one campaign in the database named by DB_PATH.
int run_child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestSettings::install();
    MailLibraries::initialize();
    const qint64 campaign_id = QByteArray(argv[2]).toLongLong();
    const int pause_after = QByteArray(argv[3]).toInt();
    SettingsManager settings;
    std::unique_ptr<Session> session = Database::get_session();
    BatchQueue queue(*session, std::make_shared<PausingSender>(plain_sender(TestPeers::from_env()), pause_after),
                     std::make_shared<RateLimiter>(100000), RetryPolicy(), BatchConfig(), nullptr, {}, &settings);
    queue.process_all_pending(campaign_id);
    return 0;
}

} // namespace

class TestBatchCrash : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    // A sending process killed at any moment sends nothing twice when the
    // campaign is queued again: the messages whose answer it never recorded
    // read as "outcome unknown" and wait for the user's word; with it, they
    // go out again and everyone has the campaign.
    void kill_and_resume_data() {
        QTest::addColumn<int>("kill_after");
        QTest::newRow("early") << 3;
        QTest::newRow("middle") << 23;
        QTest::newRow("late") << 51;
    }
    void kill_and_resume() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(int, kill_after);
        test::TestDatabase db;
        SettingsManager settings;
        settings.set_sender_email(QStringLiteral("office@example.org"));
        test::CampaignSeed seed(db.session());
        const qint64 campaign_id = seed.campaign();
        db.session().execute(QStringLiteral("UPDATE campaigns SET from_email = 'news@example.org' WHERE id = ?"),
                             {campaign_id});
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
        QList<qint64> ids;
        QStringList addresses;
        for (int i = 0; i < RECIPIENTS; ++i) {
            addresses << QStringLiteral("crash+%1n%2@example.org").arg(tag).arg(i);
            ids << seed.subscriber(addresses.last());
        }
        db.session().commit();
        BatchQueue(db.session(), plain_sender(peers), std::make_shared<RateLimiter>(100000), RetryPolicy(),
                   BatchConfig(), nullptr, {}, &settings)
            .queue_campaign(campaign_id, ids);

        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        auto delivered = [&] {
            int count = 0;
            for (const test::SpooledMail& mail : peers.smtp_messages(since))
                if (mail.rcpt_tos.value(0).contains(tag))
                    ++count;
            return count;
        };
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DB_PATH"), db.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(CHILD_FLAG), QString::number(campaign_id), QString::number(kill_after)});
        QVERIFY(child.waitForStarted());
        // The child says when it has stopped with a message in flight.
        QByteArray said;
        while (!said.contains(PausingSender::PAUSED_LINE) && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains(PausingSender::PAUSED_LINE), "the sending process never reached its pause");
        child.kill(); // SIGKILL: no clean-up of any kind
        child.waitForFinished();
        const int at_kill = delivered();
        QVERIFY2(at_kill >= kill_after && at_kill < RECIPIENTS,
                 qPrintable(QStringLiteral("killed after %1 messages").arg(at_kill)));

        // Resume the way the application does: queue the campaign again.
        std::unique_ptr<Session> session = db.new_session();
        BatchQueue resumed(*session, plain_sender(peers), std::make_shared<RateLimiter>(100000), RetryPolicy(),
                           BatchConfig(), nullptr, {}, &settings);
        const QueueStatus status = resumed.queue_campaign(campaign_id, ids);
        const int unknown = RECIPIENTS - status.sent - status.remaining;
        // The message in flight, and at most the one before it (answered,
        // not yet written) and the one after it (claimed, not yet sent).
        QVERIFY2(unknown >= 1 && unknown <= 3, qPrintable(QStringLiteral("%1 with an unknown outcome").arg(unknown)));
        QCOMPARE(status.failed, unknown);
        QVERIFY(status.sent >= at_kill - 2);
        BatchResult result = resumed.process_all_pending(campaign_id);
        QCOMPARE(result.failed, 0);

        auto copies = [&] {
            QMap<QString, int> per_recipient;
            for (const test::SpooledMail& mail : peers.smtp_messages(since))
                if (mail.rcpt_tos.value(0).contains(tag))
                    ++per_recipient[mail.rcpt_tos.value(0)];
            return per_recipient;
        };
        QMap<QString, int> per_recipient = copies();
        int missing = 0;
        for (const QString& address : addresses) {
            QVERIFY2(per_recipient.value(address) <= 1, qPrintable(address + " got the campaign twice"));
            missing += per_recipient.value(address) == 0 ? 1 : 0;
        }
        QVERIFY(missing <= unknown - 1);

        // The user agrees to send the unknown ones again.
        resumed.queue_campaign(campaign_id, ids, true);
        result = resumed.process_all_pending(campaign_id);
        QCOMPARE(result.failed, 0);
        per_recipient = copies();
        int duplicates = 0;
        for (const QString& address : addresses) {
            QVERIFY2(per_recipient.value(address) >= 1, qPrintable(address + " got nothing"));
            duplicates += per_recipient.value(address) - 1;
        }
        QVERIFY2(duplicates <= unknown, qPrintable(QStringLiteral("%1 messages went out twice").arg(duplicates)));
        QCOMPARE(resumed.get_status(campaign_id).sent, RECIPIENTS);
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], CHILD_FLAG) == 0)
        return run_child(argc, argv);
    QCoreApplication app(argc, argv);
    TestBatchCrash test_object;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test_object, argc, argv);
}

#include "test_batch_crash.moc"
