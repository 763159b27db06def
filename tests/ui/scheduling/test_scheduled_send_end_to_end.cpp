/*
 * Runs one weekly campaign along the whole path: schedule dialog, scheduler, sender, email
 * provider and a local SMTP peer. The database, settings and credentials are set up first, then
 * the provider is built on them and handed to the sender that the scheduler calls. A shared clock
 * stands in for waiting: the test moves it to a due time, calls run_due_now() and counts what the
 * peer received for each address. The second occurrence is run the same way, so the counts also
 * show that neither run mails anyone twice.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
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
#include "ui/ModalAnswers.h"
#include "ui/scheduling/CampaignScheduleDialog.h"
#include "ui/scheduling/RecurrenceWidgetGroup.h"
#include "ui/scheduling/ScheduleDateTimeWidget.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace brevlon;
using test::TestPeers;

// A campaign scheduled in the schedule dialog is sent by the scheduler when
// its clock reaches the time, through SMTP to the local peer.
class TestScheduledSendEndToEnd : public QObject {
    Q_OBJECT

    TestPeers peers_ = TestPeers::from_env();
    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<SettingsManager> settings_;
    std::unique_ptr<CredentialStore> credentials_;

    // Stores one subscriber; consent is the only thing that separates those who should be mailed
    // from the one who should not.
    qint64 subscriber(const QString& email, bool consent) {
        Subscriber s(email, QStringLiteral("Ann Example"));
        if (consent)
            s.give_consent();
        SubscriberRepository(db_->session()).create(s);
        db_->session().commit();
        return *s.id();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        settings_ = std::make_unique<SettingsManager>();
        credentials_ = std::make_unique<CredentialStore>(nullptr);
    }
    void cleanup() { db_.reset(); }

    void scheduled_in_the_dialog_and_sent_once_per_consenting_recipient() {
        // Stands first because the settings below take their port, login and CA file from the
        // peers.
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        settings_->set_email_provider(QStringLiteral("smtp"));
        settings_->set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("127.0.0.1"));
        settings_->set_value(SettingsManager::KEY_SMTP_PORT, peers_.smtp_starttls_port);
        settings_->set_value(SettingsManager::KEY_SMTP_USE_TLS, true);
        settings_->set_value(SettingsManager::KEY_SMTP_USERNAME, peers_.smtp_user);
        credentials_->store(CredentialType::SMTP_PASSWORD, peers_.smtp_password);
        auto provider = std::make_shared<EmailProvider>(*settings_, *credentials_);
        EndpointOverrides endpoints;
        // The peer's certificate is checked against the peers' own CA file.
        endpoints.ca_file = peers_.ca_path;
        provider->set_endpoint_overrides(endpoints);
        QVERIFY(provider->is_configured());

        QStringList consenting;
        for (int i = 0; i < 3; ++i) {
            // Messages are looked up by address, so a unique one keeps mail from other runs out of
            // the counts.
            consenting << TestPeers::unique_address(QStringLiteral("scheduled"));
            subscriber(consenting.last(), true);
        }
        const QString without_consent = TestPeers::unique_address(QStringLiteral("scheduled"));
        subscriber(without_consent, false);
        Campaign campaign(QStringLiteral("Weekly digest"), QStringLiteral("Hello {{first_name}}"),
                          QStringLiteral("<p>Dear {{first_name}}, news from the pier.</p>"));
        campaign.set_from_email(QStringLiteral("news@example.org"));
        // create() gives this object its id, which the dialog and the status check at the end rely
        // on.
        CampaignRepository(db_->session()).create(campaign);
        db_->session().commit();

        auto clock = std::make_shared<QDateTime>(utc_now());
        // Declared before the scheduler, whose callback holds a reference to it; locals are
        // destroyed in reverse order, so the sender outlives the scheduler.
        ScheduledCampaignSender sender(ScheduledCampaignSender::from_provider(provider));
        SchedulerConfig config;
        config.timing_thread = false;
        CampaignScheduler scheduler(
            db_->session(), config, [&sender](const ScheduledSendRequest& r) { return sender.send(r); },
            [clock] { return *clock; });
        scheduler.start();
        // Taken from the real clock, not the scheduler's, because the peer receives mail in real
        // time. The second subtracted leaves some slack.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);

        CampaignScheduleDialog dialog(campaign, scheduler);
        const QDateTime when = clock->addSecs(600);
        dialog.picker()->set_datetime(when, QStringLiteral("Europe/London"), true);
        dialog.recurrence()->widget()->button(RecurrenceType::WEEKLY)->click();
        // Would record a message box raised by the click; the empty title list below shows that
        // scheduling met no objection.
        ModalAnswers answers;
        dialog.schedule_button()->click();
        QCOMPARE(answers.titles, QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Ten minutes early nothing is due, so the run handles no rows.
        QCOMPARE(scheduler.run_due_now(), 0);
        *clock = dialog.picker()->utc_datetime()->addSecs(1);
        // The clock was set from the picker's own UTC time and not from when, so it follows what
        // was really scheduled.
        scheduler.run_due_now();
        for (const QString& address : consenting)
            QCOMPARE(int(peers_.smtp_messages(since, address).size()), 1);
        QVERIFY(peers_.smtp_messages(since, without_consent).isEmpty());
        QCOMPARE(CampaignRepository(db_->session()).get_by_id(*campaign.id())->status(), QStringLiteral("sent"));

        // The series' second occurrence mails everyone again, once.
        const auto pending = scheduler.get_pending_schedules();
        // The weekly series leaves exactly one row pending: its next occurrence.
        QCOMPARE(static_cast<int>(pending.size()), 1);
        *clock = pending[0].scheduled_time();
        // The clock stands exactly on the scheduled time this time, with no extra second: a row is
        // due at its time, not only after it.
        scheduler.run_due_now();
        // Counts run from the same starting moment, so one message per occurrence makes 1 + 1 = 2.
        for (const QString& address : consenting)
            QCOMPARE(int(peers_.smtp_messages(since, address).size()), 2);
        scheduler.stop();
    }
};

QTEST_MAIN(TestScheduledSendEndToEnd)
#include "test_scheduled_send_end_to_end.moc"
