/*
 * Checks that two real processes sharing one database send a due schedule once. The same
 * executable plays both parts: started normally it runs the test, and with the child database
 * variable set it acts as one application instance. The parent writes a due campaign, starts
 * itself twice and creates a file that both children wait for, so their checks begin close
 * together. It then counts the messages at the SMTP peer and reads the outcome from the database.
 */
#include "database/Database.h"
#include "database/Engine.h"
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduleExecutionHistoryRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/ScheduledCampaignSender.h"
#include "services/sending/EmailProvider.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace brevlon;
using test::TestPeers;

namespace {

// Carries the path of the shared database, and its mere presence makes main() take the child role.
const char* CHILD_DB = "BREVLON_SCHEDULER_CHILD_DB";
const char* CHILD_GO = "BREVLON_SCHEDULER_CHILD_GO";

// One application instance: waits for the go file, then runs the periodic
// check once against the shared database, sending through the SMTP peer.
int run_child() {
    test::TestSettings::install();
    // The path is set and the engine disposed before a session is asked for, so that this process
    // works on the parent's database and not on a default one.
    qputenv("DB_PATH", qgetenv(CHILD_DB));
    Engine::dispose();
    const TestPeers peers = TestPeers::from_env();
    SettingsManager settings;
    settings.set_email_provider(QStringLiteral("smtp"));
    settings.set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("127.0.0.1"));
    settings.set_value(SettingsManager::KEY_SMTP_PORT, peers.smtp_starttls_port);
    settings.set_value(SettingsManager::KEY_SMTP_USE_TLS, true);
    settings.set_value(SettingsManager::KEY_SMTP_USERNAME, peers.smtp_user);
    CredentialStore credentials(nullptr);
    credentials.store(CredentialType::SMTP_PASSWORD, peers.smtp_password);
    auto provider = std::make_shared<EmailProvider>(settings, credentials);
    EndpointOverrides endpoints;
    endpoints.ca_file = peers.ca_path;
    provider->set_endpoint_overrides(endpoints);

    std::unique_ptr<Session> session = Database::get_session();
    ScheduledCampaignSender sender(ScheduledCampaignSender::from_provider(provider));
    SchedulerConfig config;
    config.timing_thread = false;
    CampaignScheduler scheduler(*session, config, [&sender](const ScheduledSendRequest& r) { return sender.send(r); });
    const QString go = QString::fromLocal8Bit(qgetenv(CHILD_GO));
    // Polls every 5 ms, at most 1000 times, so about five seconds. If the file never appears, the
    // child goes on anyway instead of hanging.
    for (int i = 0; i < 1000 && !QFile::exists(go); ++i)
        QThread::msleep(5);
    // The scheduler is not started; this one call is all the scheduling work the child does.
    scheduler.check_pending_jobs();
    session->close();
    return 0;
}

} // namespace

class TestTwoProcesses : public QObject {
    Q_OBJECT

    TestPeers peers_ = TestPeers::from_env();

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    // Two instances reach the same due schedule together: each recipient
    // still receives exactly one message.
    void two_instances_send_a_schedule_once() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        test::TestDatabase db;
        QStringList addresses;
        for (int i = 0; i < 4; ++i) {
            // Unique addresses keep the count at the peer free of messages from other runs.
            addresses << TestPeers::unique_address(QStringLiteral("twoproc"));
            Subscriber s(addresses.last(), QStringLiteral("Ann"));
            s.give_consent();
            SubscriberRepository(db.session()).create(s);
        }
        Campaign campaign(QStringLiteral("Race"), QStringLiteral("Once only"), QStringLiteral("<p>Hello</p>"));
        campaign.set_from_email(QStringLiteral("news@example.org"));
        campaign.set_status(CampaignStatus::SCHEDULED);
        // Already five seconds overdue, so a child's first check finds it. Campaign and schedule
        // row are written directly here, so both must be given matching times.
        campaign.set_scheduled_for(utc_now().addSecs(-5));
        CampaignRepository(db.session()).create(campaign);
        ScheduledCampaign row(*campaign.id(), utc_now().addSecs(-5));
        ScheduledCampaignRepository(db.session()).create(row);
        // The children use their own connections and cannot see the rows until they are committed.
        db.session().commit();
        // One second of slack, so a message stamped just before this moment's clock reading is
        // still counted.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);

        const QString go = db.dir() + QStringLiteral("/go");
        QList<QProcess*> children;
        for (int i = 0; i < 2; ++i) {
            auto* child = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(CHILD_DB), db.path());
            env.insert(QString::fromLatin1(CHILD_GO), go);
            child->setProcessEnvironment(env);
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            // No arguments are passed: the environment alone tells the new process that it is a
            // child.
            child->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child->waitForStarted());
            children << child;
        }
        // Gives both children time to set up and reach their wait, so that the file releases them
        // together.
        QThread::msleep(300);
        // The file's existence is the signal; its content does not matter. The temporary QFile
        // closes it at once.
        QFile(go).open(QIODevice::WriteOnly);
        for (QProcess* child : children) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
        }

        // Counted per address, so a duplicate for one recipient cannot be hidden by a missing
        // message for another.
        for (const QString& address : addresses)
            QCOMPARE(peers_.smtp_messages(since, address).size(), 1);
        // A separate session reads what the children committed, not objects the parent's session
        // already holds.
        std::unique_ptr<Session> check = db.new_session();
        QCOMPARE(ScheduledCampaignRepository(*check).get_by_id(*row.id())->status(), QStringLiteral("completed"));
        // One history entry means that the instance which lost the race recorded no run.
        QCOMPARE(static_cast<int>(ScheduleExecutionHistoryRepository(*check).get_for_schedule(*row.id()).size()), 1);
        QCOMPARE(CampaignRepository(*check).get_by_id(*campaign.id())->status(), QStringLiteral("sent"));
        check->close();
    }
};

int main(int argc, char** argv) {
    // Tested before anything else: a child that ran the tests would start children of its own.
    if (qEnvironmentVariableIsSet(CHILD_DB)) {
        QCoreApplication app(argc, argv);
        return run_child();
    }
    QCoreApplication app(argc, argv);
    TestTwoProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_two_processes.moc"
