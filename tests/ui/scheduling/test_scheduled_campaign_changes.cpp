/*
 * Checks what happens when a scheduled campaign is touched by something other than its schedule.
 * Tests that need a scheduler call make_scheduler(), which routes due rows through a
 * ScheduledCampaignSender into the same RecordingSender the send dialog uses, so messages from
 * both routes add up in one list. Time moves only when a test assigns to the shared clock, and due
 * rows are then sent by run_due_now(). The editor tests change the campaign's status in the
 * database behind an open dialog, while the window test lets MainWindow bring its own scheduler.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/CampaignStatusClaims.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/ScheduledCampaignSender.h"
#include "support/RecordingSender.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/ModalScript.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/scheduling/CampaignScheduleDialog.h"
#include "ui/scheduling/ScheduleDateTimeWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace brevlon;

// A scheduled campaign changed by hand: sent now from the send dialog,
// edited while a scheduled send takes it, or scheduled again.
class TestScheduledCampaignChanges : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // Shared by the send dialog and scheduled sends, so its recipient list counts messages from
    // either route.
    std::shared_ptr<test::RecordingSender> sender_;
    std::shared_ptr<RateLimiter> limiter_;
    // The scheduler's callback copies this pointer, not the time, so assigning through it moves
    // the scheduler's clock as well.
    std::shared_ptr<QDateTime> clock_;
    // Reached from the scheduler's send callback through this, so it has to outlive scheduler_.
    std::unique_ptr<ScheduledCampaignSender> send_op_;
    std::unique_ptr<CampaignScheduler> scheduler_;

    Session& session() { return db_->session(); }

    // Adds consenting subscribers numbered from 0. A second call within one test would start again
    // at person0 and repeat addresses.
    void subscribers(int count) {
        SubscriberRepository repo(session());
        for (int i = 0; i < count; ++i) {
            Subscriber s(QStringLiteral("person%1@example.org").arg(i), QStringLiteral("Ann %1").arg(i));
            s.give_consent();
            repo.create(s);
        }
        session().commit();
    }

    // Commits the campaign before returning, so dialogs and the scheduler work from stored data.
    // The id is read after create().
    qint64 campaign(const QString& name = QStringLiteral("Spring")) {
        Campaign c(name, QStringLiteral("Hello {{first_name}}"), QStringLiteral("<p>Dear {{first_name}}</p>"));
        c.set_from_email(QStringLiteral("news@example.org"));
        c.set_from_name(QStringLiteral("Friends of the Park"));
        CampaignRepository(session()).create(c);
        session().commit();
        return *c.id();
    }

    // Reads the campaign afresh on each call, so a test sees what is in the database and not an
    // earlier copy. The result is dereferenced unchecked: the id must exist.
    Campaign stored(qint64 id) { return *CampaignRepository(session()).get_by_id(id); }
    ScheduledCampaign row(qint64 id) { return *ScheduledCampaignRepository(session()).get_by_id(id); }

    // Needs the objects made in init(). The send operation is built before the scheduler whose
    // callback uses it.
    void make_scheduler() {
        // Supplies the services for scheduled sends: the recording sender takes the place of a
        // mail connection, whatever provider type is named.
        send_op_ = std::make_unique<ScheduledCampaignSender>([this](QString&) {
            auto services = std::make_shared<EmailServices>();
            services->sender = sender_;
            services->rate_limiter = limiter_;
            services->provider_type = ProviderKind::SMTP;
            return services;
        });
        SchedulerConfig config;
        // Without the timing thread nothing is sent in the background; a test decides the moment
        // by calling run_due_now().
        config.timing_thread = false;
        scheduler_ = std::make_unique<CampaignScheduler>(
            session(), config, [this](const ScheduledSendRequest& r) { return send_op_->send(r); },
            [c = clock_] { return *c; });
        scheduler_->start();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        // Set to the maximum so that pacing does not slow the sends down.
        get_settings_manager().set_rate_limit(SettingsManager::MAX_RATE_LIMIT);
        get_settings_manager().set_setup_complete(true);
        db_ = std::make_unique<test::TestDatabase>();
        sender_ = std::make_shared<test::RecordingSender>();
        limiter_ = std::make_shared<RateLimiter>(1000);
        clock_ = std::make_shared<QDateTime>(utc_now());
    }
    void cleanup() {
        // Tests that never call make_scheduler() leave this null.
        if (scheduler_)
            scheduler_->stop();
        // The scheduler goes first because its callback uses send_op_ and it works on the database
        // session; the database goes last.
        scheduler_.reset();
        send_op_.reset();
        db_.reset();
    }

    // Send Now in the send dialog takes a one-time schedule's place, so the
    // scheduler cannot send the campaign a second time. A series keeps its
    // row: each occurrence is a send of its own.
    void send_now_of_a_scheduled_campaign_data() {
        QTest::addColumn<int>("recurrence");
        QTest::addColumn<QString>("row_after_send_now");
        QTest::addColumn<int>("messages_after_its_time");
        // Two subscribers get the Send Now message, and the cancelled row adds nothing later: 2 +
        // 0 = 2.
        QTest::newRow("once: the row is cancelled") << int(RecurrenceType::ONCE) << "cancelled" << 2;
        // Send Now reaches two subscribers and the weekly occurrence reaches the same two again: 2
        // + 2 = 4.
        QTest::newRow("weekly: the series goes on") << int(RecurrenceType::WEEKLY) << "pending" << 4;
    }
    void send_now_of_a_scheduled_campaign() {
        QFETCH(int, recurrence);
        QFETCH(QString, row_after_send_now);
        QFETCH(int, messages_after_its_time);
        make_scheduler();
        subscribers(2);
        const qint64 c = campaign();
        const QDateTime when = clock_->addSecs(3600);
        const ScheduledCampaign s =
            scheduler_->schedule_campaign(c, when, QStringLiteral("UTC"), RecurrenceType(recurrence));
        QCOMPARE(stored(c).status(), QStringLiteral("scheduled"));

        // The dialog is given the campaign as it reads now, in scheduled status, which is the case
        // under test.
        SendCampaignDialog dialog(session(), stored(c), sender_, limiter_);
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            dialog.start_send();
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Confirm Send")});
            // The send goes on after start_send() returns, so the result page is awaited for up to
            // 20 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 20000);
        }
        QCOMPARE(sender_->recipients().size(), 2);
        QCOMPARE(stored(c).status(), QStringLiteral("sent"));
        // The row is settled by Send Now itself, before the clock reaches the scheduled time.
        QCOMPARE(row(*s.id()).status(), row_after_send_now);

        *clock_ = when.addSecs(1);
        // The clock is one second past the schedule, so a row still pending is due. The weekly one
        // sends although its campaign already reads sent.
        scheduler_->run_due_now();
        QCOMPARE(sender_->recipients().size(), messages_after_its_time);
    }

    // The editor saves only over the status it opened with: a scheduled send
    // that took the campaign meanwhile is never overwritten.
    void editor_refuses_to_save_over_a_changed_status_data() {
        // The value names the change to make and is also the status expected afterwards.
        QTest::addColumn<QString>("change");
        QTest::newRow("a scheduled send started") << "sending";
        QTest::newRow("the schedule was cancelled elsewhere") << "draft";
    }
    void editor_refuses_to_save_over_a_changed_status() {
        QFETCH(QString, change);
        const qint64 c = campaign();
        // Sets the scheduled status directly; no schedule row or running scheduler is needed for
        // this check.
        CampaignStatusClaims(session()).mark_scheduled(c, utc_now().addSecs(3600));
        session().commit();
        // The editor opens on a copy read while the status is scheduled. What follows changes only
        // the database, so the two disagree by the time of saving.
        CampaignEditorDialog editor(session(), stored(c));
        QVERIFY(!editor.is_read_only());
        editor.subject_edit()->setText(QStringLiteral("Edited subject"));

        // The claim succeeds only from a listed status, here scheduled, as it would for a
        // scheduled send taking the campaign.
        if (change == QLatin1String("sending"))
            QVERIFY(CampaignStatusClaims(session()).claim_for_sending(c, {QStringLiteral("scheduled")}));
        else
            QVERIFY(CampaignStatusClaims(session()).return_to_draft(c));
        session().commit();

        ModalAnswers answers;
        QVERIFY(!editor.save_as_draft());
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Campaign Changed")});
        QVERIFY(answers.texts.first().contains(QStringLiteral("from scheduled to ") + change));
        // The refusal covers the whole save: the edited subject is not written, and the new status
        // stays.
        QCOMPARE(stored(c).subject(), QStringLiteral("Hello {{first_name}}"));
        QCOMPARE(stored(c).status(), change);
    }

    // Unchanged, the same edit is saved.
    void editor_saves_over_the_status_it_opened_with() {
        const qint64 c = campaign();
        CampaignEditorDialog editor(session(), stored(c));
        editor.subject_edit()->setText(QStringLiteral("Edited subject"));
        ModalAnswers answers;
        QVERIFY(editor.save_as_draft());
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Draft Saved")});
        QCOMPARE(stored(c).subject(), QStringLiteral("Edited subject"));
    }

    void daily_limit_warning_data() {
        QTest::addColumn<int>("recipients");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("warned");
        // The warning needs strictly more recipients than the limit: 101 against 100 warns, 100
        // against 100 does not.
        QTest::newRow("over the limit") << 101 << 100 << true;
        QTest::newRow("exactly the limit") << 100 << 100 << false;
        QTest::newRow("under the limit") << 3 << 100 << false;
    }
    void daily_limit_warning() {
        QFETCH(int, recipients);
        QFETCH(int, limit);
        QFETCH(bool, warned);
        make_scheduler();
        CampaignScheduleDialog dialog(stored(campaign()), *scheduler_);
        dialog.set_recipient_count(recipients, limit);
        // The dialog is never shown, so isVisible() would be false either way; isHidden() tells
        // whether the label itself was hidden.
        QCOMPARE(!dialog.limit_warning()->isHidden(), warned);
        if (warned)
            QVERIFY(dialog.limit_warning()->text().contains(
                QStringLiteral("%1 recipients, more than the daily sending limit of %2").arg(recipients).arg(limit)));
    }

    // Through the window: the dialog warns when the audience is more than a
    // day's sends, and the zone chosen is offered first next time.
    void window_warns_of_the_daily_limit_and_remembers_the_zone() {
        subscribers(3);
        // Three subscribers against a limit of two put the audience one over.
        get_settings_manager().set_daily_limit(2);
        const qint64 first = campaign(QStringLiteral("First"));
        const qint64 second = campaign(QStringLiteral("Second"));
        QCOMPARE(get_settings_manager().get_last_schedule_timezone(), QString());

        // make_scheduler() is not used here: a database has one scheduler, and the window must be
        // the one to own it.
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(window->scheduler());
        QString warning;
        {
            ModalAnswers answers({}, [&](QDialog* d) {
                auto* dialog = qobject_cast<CampaignScheduleDialog*>(d);
                QVERIFY(dialog);
                // The text is copied out while the dialog is open, for checking after it has
                // closed.
                warning = dialog->limit_warning()->isHidden() ? QString() : dialog->limit_warning()->text();
                dialog->picker()->set_datetime(utc_now().addSecs(7200), QStringLiteral("Asia/Tokyo"), true);
                dialog->schedule_button()->click();
            });
            QVERIFY(window->open_schedule_dialog(first, window.get()));
            QCOMPARE(answers.dialogs_seen, 1);
        }
        QVERIFY(warning.contains(QStringLiteral("3 recipients, more than the daily sending limit of 2")));
        QCOMPARE(get_settings_manager().get_last_schedule_timezone(), QStringLiteral("Asia/Tokyo"));

        QString second_zone;
        {
            ModalAnswers answers({}, [&](QDialog* d) {
                // Reads the zone offered on opening, before anything is chosen, then leaves
                // without scheduling, so the call returns false.
                second_zone = qobject_cast<CampaignScheduleDialog*>(d)->picker()->timezone();
                d->reject();
            });
            QVERIFY(!window->open_schedule_dialog(second, window.get()));
        }
        QCOMPARE(second_zone, QStringLiteral("Asia/Tokyo"));
        {
            // The first campaign is still pending, so closing asks for confirmation.
            ModalAnswers answers({QMessageBox::Yes});
            window->close();
        }
        // The window goes before cleanup() drops the database it uses.
        window.reset();
    }

    // A remembered zone that is no longer offered falls back to the computer's.
    void unknown_remembered_zone_is_not_used() {
        make_scheduler();
        // Stored directly in the settings, since the picker would not offer such a zone.
        get_settings_manager().set_last_schedule_timezone(QStringLiteral("Mars/Olympus_Mons"));
        CampaignScheduleDialog dialog(stored(campaign()), *scheduler_);
        QVERIFY(dialog.picker()->timezone() != QStringLiteral("Mars/Olympus_Mons"));
        QVERIFY(!dialog.picker()->timezone().isEmpty());
    }
};

QTEST_MAIN(TestScheduledCampaignChanges)
#include "test_scheduled_campaign_changes.moc"
