/*
 * Opens real MainWindow objects on a fresh database for each test and checks how the window and
 * its scheduler share a lifetime. Two tests follow the scheduler through opening, a second window,
 * a refused close and an accepted one. The third plants an overdue row before the window exists,
 * answers the dialog that appears after start-up, then reads the outcome from the status bar and
 * from both tables. ModalAnswers has to be in place before the step that opens a dialog, because
 * it supplies the replies.
 */
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "support/CampaignSeed.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/scheduling/OverdueCampaignsDialog.h"

#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace brevlon;

// The window's side of scheduling: the scheduler lives as long as the
// window, and missed schedules are put to the user after start-up.
class TestMainWindowScheduling : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;

    // Writes both halves of a missed schedule straight to the database, dated two hours (7200 s)
    // ago: the campaign's status and time, and the schedule row. The returned id is the one the
    // row carries after create().
    qint64 overdue_row(const QString& name) {
        const qint64 campaign = test::CampaignSeed(db_->session()).campaign(name);
        db_->session().execute("UPDATE campaigns SET status = 'scheduled', scheduled_for = ? WHERE id = ?",
                               {to_db_text(utc_now().addSecs(-7200)), campaign});
        ScheduledCampaign row(campaign, utc_now().addSecs(-7200));
        ScheduledCampaignRepository(db_->session()).create(row);
        db_->session().commit();
        return *row.id();
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
    }
    void cleanup() { db_.reset(); }

    void scheduler_runs_while_the_window_is_open() {
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(window->scheduler());
        QVERIFY(window->scheduler()->is_running());
        QVERIFY(window->campaign_view()->schedules_button()->isEnabled());
        // One scheduler per database: a second window leaves scheduling to the first.
        auto second = std::make_unique<MainWindow>();
        QVERIFY(!second->scheduler());
        // The second window goes first, so the checks after close() speak of the first window's
        // scheduler alone.
        second.reset();
        window->close();
        // close() by itself gives up the scheduler; the window object still exists here.
        QVERIFY(!window->scheduler());
        QVERIFY(!scheduler_exists());
    }

    // Closing with a schedule pending says that sends need the application.
    void closing_with_pending_schedules_asks() {
        auto window = std::make_unique<MainWindow>();
        window->show();
        const qint64 campaign = test::CampaignSeed(db_->session()).campaign();
        db_->session().commit();
        window->scheduler()->schedule_campaign(campaign, utc_now().addSecs(3600));
        {
            ModalAnswers answers({QMessageBox::No});
            QVERIFY(!window->close());
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Scheduled Sends")});
            QVERIFY(answers.texts.first().contains(QStringLiteral("sent only while the application is running")));
        }
        // A refused close must leave scheduling as it was.
        QVERIFY(window->scheduler());
        ModalAnswers answers({QMessageBox::Yes});
        QVERIFY(window->close());
        QVERIFY(!scheduler_exists());
    }

    void overdue_schedules_are_put_to_the_user_after_start_up() {
        get_settings_manager().set_setup_complete(true);
        const qint64 row = overdue_row(QStringLiteral("Missed appeal"));
        // Runs while the dialog is open: the quick button picks Cancel for the single row, then
        // Apply submits it.
        ModalAnswers answers({}, [](QDialog* dialog) {
            auto* overdue = qobject_cast<OverdueCampaignsDialog*>(dialog);
            QVERIFY(overdue);
            QCOMPARE(static_cast<int>(overdue->rows().size()), 1);
            overdue->quick_button(OverdueAction::CANCEL)->click();
            overdue->apply_button()->click();
        });
        auto window = std::make_unique<MainWindow>();
        window->show();
        // The dialog comes up from the event loop after show(), so this check and the next one
        // wait.
        QTRY_COMPARE(answers.dialogs_seen, 1);
        QTRY_COMPARE(window->statusBar()->currentMessage(), QStringLiteral("Overdue campaigns: 1 cancelled"));
        const ScheduledCampaign stored = *ScheduledCampaignRepository(db_->session()).get_by_id(row);
        QCOMPARE(stored.status(), QStringLiteral("cancelled"));
        // Cancelling reaches both tables: the row is cancelled and its campaign goes back to
        // draft.
        QCOMPARE(CampaignRepository(db_->session()).get_by_id(stored.campaign_id())->status(), QStringLiteral("draft"));
        window.reset();
    }
};

QTEST_MAIN(TestMainWindowScheduling)
#include "test_main_window_scheduling.moc"
