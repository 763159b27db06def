/*
 * Drives the analytics page through the real main window and checks what it shows before a sync,
 * after a complete one and after a refused one. Each test gets a new database, key store and
 * provider from init(). The tests that sync first send six messages to the API fake, then open the
 * window, then click through the sync dialog. Sending and syncing use the same base URL, so the
 * events that come back belong to the messages just sent. Figures are counted on a worker, so
 * checks on fresh ones wait with a QTRY macro, while checks on buttons and colours can follow at
 * once.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/EmailProvider.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/SendWorker.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/analytics/AnalyticsPage.h"
#include "ui/analytics/CampaignComparisonChart.h"
#include "ui/analytics/CampaignDetailView.h"
#include "ui/analytics/ClickRateHeatmap.h"
#include "ui/analytics/DashboardCampaignTable.h"
#include "ui/analytics/DeliveryBreakdownChart.h"
#include "ui/analytics/EngagementChart.h"
#include "ui/analytics/EngagementHeatmap.h"
#include "ui/analytics/EngagementPanel.h"
#include "ui/analytics/MetricCard.h"
#include "ui/analytics/OpenRateHeatmap.h"
#include "ui/analytics/SendVolumeHeatmap.h"
#include "ui/analytics/SyncEventsDialog.h"
#include "ui/analytics/TrendLineChart.h"
#include "ui/campaigns/CampaignData.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/campaigns/CampaignTableModel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

using namespace brevlon;
using test::TestPeers;

// The analytics page in the running main window: a campaign sent through
// the provider-API fake, its events synced from the dashboard, and its
// report opened from the dashboard and from the campaign page.
class TestAnalyticsPage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // init() builds the provider from this store, and tests put a key in it afterwards and still
    // expect the dashboard to be configured. The store therefore has to outlive the provider and
    // must not be swapped in the middle of a test.
    std::unique_ptr<CredentialStore> credentials_;
    std::shared_ptr<EmailProvider> provider_;
    std::unique_ptr<MainWindow> window_;
    TestPeers peers_ = TestPeers::from_env();

    // The key comes straight from peers_, not from credentials_, so sending works whatever key a
    // test has stored for the dashboard.
    ClientConfig api_config() const {
        ClientConfig c;
        c.api_key = peers_.api_key;
        c.base_url = peers_.api_base_url;
        c.timeout = 10;
        return c;
    }

    // Six recipients whose addresses make the fake report open, click, bounce, drop and two deliveries.
    qint64 send_campaign(const QString& name) {
        Session& session = db_->session();
        Campaign campaign(name, "Hello {{first_name}}", "<p>Dear {{first_name}}, thank you.</p>");
        // A sync passes over a campaign that has no sender address, so this has to be set for the
        // events to be fetched later.
        campaign.set_from_email(TestPeers::unique_address("appeal"));
        CampaignRepository(session).create(campaign);
        QList<qint64> recipients;
        for (const char* kind : {"open", "click", "bounce", "not_delivered", "reader", "reader"}) {
            Subscriber s(TestPeers::unique_address(kind), "Ann");
            s.give_consent();
            SubscriberRepository(session).create(s);
            // The id is dereferenced after create(), which fills it in; before that there is no id
            // to read.
            recipients << *s.id();
        }
        // The worker is handed ids and not this session, so the campaign and its recipients are
        // committed before it starts.
        session.commit();
        SendWorker send(*campaign.id(), recipients,
                        std::make_shared<SendGridSender>(std::make_shared<SendGridClient>(api_config())),
                        std::make_shared<RateLimiter>(1000));
        // Calling run() directly keeps the work on this thread: when it returns, the messages have
        // been sent and the status changes below can follow.
        send.run();
        CampaignRepository(session).start_sending(*campaign.id());
        CampaignRepository(session).mark_complete(*campaign.id());
        session.commit();
        return *campaign.id();
    }

    // Builds a new window, gives it the provider before it is shown, and goes to the analytics
    // view by its keyboard shortcut. Stored keys and sent campaigns should be in place before this
    // call, since callers check the dashboard straight after it.
    AnalyticsDashboard* open_analytics() {
        window_ = std::make_unique<MainWindow>();
        window_->set_email_provider(provider_);
        window_->show();
        window_->activateWindow();
        // A key sequence needs an active window to reach its shortcut. The result is not asserted,
        // because the check on the current view below already fails if the shortcut did not
        // arrive.
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(window_.get());
        QTest::keySequence(window_.get(), QKeySequence(QStringLiteral("Ctrl+4")));
        // On failure QCOMPARE executes a plain return, which does not compile in a function that
        // returns a pointer. The lambda gives it a void function to leave, so a failure is
        // recorded and the dashboard is still returned.
        [&] { QCOMPARE(window_->current_view(), MainWindow::VIEW_ANALYTICS); }();
        return window_->analytics_page()->dashboard();
    }

    // Runs Sync Events from the dashboard and answers its dialog and boxes.
    QStringList sync_from(AnalyticsDashboard* dashboard) {
        // The handler has to exist before the click below, because the click opens a modal dialog
        // that nothing else would answer. The titles of the message boxes shown meanwhile are
        // collected in answers and returned.
        ModalAnswers answers({}, [](QDialog* dialog) {
            auto* sync = qobject_cast<SyncEventsDialog*>(dialog);
            QVERIFY(sync);
            sync->sync_button()->click();
            // Cancel is refused while the run goes on.
            if (sync->is_running()) {
                sync->reject();
                QVERIFY(sync->isVisible());
            }
        });
        dashboard->sync_button()->click();
        return answers.titles;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Settings are cleared first so that nothing saved by the previous test reaches the objects
    // built here.
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        credentials_ = std::make_unique<CredentialStore>(nullptr);
        provider_ = std::make_shared<EmailProvider>(get_settings_manager(), *credentials_);
        // Sends the provider's requests to the fake, the same base URL that api_config() uses for
        // sending.
        EndpointOverrides endpoints;
        endpoints.sendgrid_base_url = peers_.api_base_url;
        provider_->set_endpoint_overrides(endpoints);
    }
    // Tears down in the reverse order of use: the window works with the provider and the database
    // session, and the provider was built from the credential store.
    void cleanup() {
        window_.reset();
        provider_.reset();
        credentials_.reset();
        db_.reset();
    }

    void without_a_key_the_rate_row_is_disabled_and_sync_refused() {
        AnalyticsDashboard* dashboard = open_analytics();
        // Whether a key exists is known as soon as the page opens, so these checks need no
        // waiting, unlike the figures further down.
        QVERIFY(!dashboard->is_configured());
        QVERIFY(!dashboard->sync_button()->isEnabled());
        QVERIFY(dashboard->banner()->isVisible());
        for (MetricCard* card : dashboard->rate_cards())
            QVERIFY(!card->isEnabled());
        // The figures are read on a worker and arrive a moment later.
        QTRY_VERIFY(!dashboard->is_refreshing());
        // With nothing sent the rate has a zero denominator and has to read 0.0% and not fail or
        // stay blank.
        QCOMPARE(dashboard->card("open_rate")->get_value(), QStringLiteral("0.0%"));
        QCOMPARE(dashboard->card("emails_sent")->get_value(), QStringLiteral("0"));
        QCOMPARE(dashboard->sync_status_label()->text(),
                 QStringLiteral("Events have not been synced from SendGrid yet."));

        QTest::mouseClick(dashboard->card("active_campaigns"), Qt::LeftButton);
        QCOMPARE(window_->current_view(), MainWindow::VIEW_CAMPAIGNS);
    }

    void synced_figures_show_and_the_report_opens_from_the_row_and_the_campaign_page() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        credentials_->store(CredentialType::SENDGRID_API_KEY, peers_.api_key);
        const qint64 id = send_campaign(QStringLiteral("Winter appeal"));
        AnalyticsDashboard* dashboard = open_analytics();
        QVERIFY(dashboard->is_configured());
        QVERIFY(dashboard->sync_button()->isEnabled());
        QVERIFY(!dashboard->banner()->isVisible());
        // Sent, but nothing synced yet: the logs say six were processed.
        QTRY_COMPARE(dashboard->card("emails_sent")->get_value(), QStringLiteral("6"));
        QCOMPARE(dashboard->card("open_rate")->get_value(), QStringLiteral("0.0%"));

        const QStringList titles = sync_from(dashboard);
        QCOMPARE(titles, QStringList{"Sync Complete"});
        QCOMPARE(dashboard->last_sync_outcome(), SyncOutcome::COMPLETE);
        // The new figures are counted on a worker: the window returns at once and shows them when they arrive.
        QVERIFY(dashboard->is_refreshing());
        // No event loop has run since the sync returned, so the figure from before the sync must
        // still be showing.
        QCOMPARE(dashboard->card("open_rate")->get_value(), QStringLiteral("0.0%"));
        QTRY_VERIFY(!dashboard->is_refreshing());
        // Green stands for a complete sync. A refused key turns the row red, as the next test
        // checks.
        QCOMPARE(dashboard->rate_row_colour(), AnalyticsDashboard::RowColour::GREEN);
        QVERIFY(dashboard->sync_status_label()->text().startsWith(QStringLiteral("Events last synced: ")));

        const QMap<QString, QString> metrics = dashboard->get_metrics();
        QCOMPARE(metrics["subscribers"], QStringLiteral("6"));
        QCOMPARE(metrics["emails_sent"], QStringLiteral("6"));
        // Four of the six messages were delivered: open, click and the two readers. The click
        // recipient counts as an opener too, so the open rate is 2 / 4 = 50.0% and the click rate
        // 1 / 4 = 25.0%.
        QCOMPARE(metrics["open_rate"], QStringLiteral("50.0%"));
        QCOMPARE(metrics["click_rate"], QStringLiteral("25.0%"));
        // Bounces are measured against messages sent, not delivered: 1 / 6 = 16.7%.
        QCOMPARE(metrics["bounce_rate"], QStringLiteral("16.7%"));
        QCOMPARE(dashboard->card("open_rate")->get_subtitle(), QStringLiteral("From 1 campaigns"));

        // Chart and heatmap carry the synced opens and clicks.
        double opens = 0, clicks = 0;
        // Adding up the whole series makes the check independent of which point on the time axis
        // the events fall on.
        for (const QPointF& p : dashboard->chart()->opens_series()->points())
            opens += p.y();
        for (const QPointF& p : dashboard->chart()->clicks_series()->points())
            clicks += p.y();
        QCOMPARE(opens, 2.0);
        QCOMPARE(clicks, 1.0);
        double heat = 0;
        for (const QList<double>& row : dashboard->heatmap()->get_data().matrix())
            for (double cell : row)
                heat += cell;
        QCOMPARE(heat, 2.0);
        const QDateTime now = QDateTime::currentDateTime();
        // dayOfWeek() counts Monday as 1 while the grid's rows start at 0, so a Wednesday, 3, is
        // row 2. An open made at 13:59 and checked at 14:00 sits in the previous hour's cell,
        // which is why the first two minutes of an hour are let through.
        QVERIFY(dashboard->heatmap()->get_data().get_value(now.date().dayOfWeek() - 1, now.time().hour()) > 0 ||
                now.time().minute() < 2); // the opens were made moments ago, in this local hour

        // The selector above the heatmap switches to clicks, then to messages sent.
        EngagementPanel* panel = dashboard->engagement_panel();
        QVERIFY(qobject_cast<OpenRateHeatmap*>(dashboard->heatmap()));
        const auto grid_total = [](const EngagementHeatmap* heatmap) {
            double total = 0;
            for (const QList<double>& row : heatmap->get_data().matrix())
                for (double cell : row)
                    total += cell;
            return total;
        };
        panel->heatmap_selector()->setFocus();
        QTest::keyClick(panel->heatmap_selector(), Qt::Key_Down);
        // Changing the selector puts another heatmap widget in place, so dashboard->heatmap() is
        // asked again after each key press and no pointer is kept.
        QVERIFY(qobject_cast<ClickRateHeatmap*>(dashboard->heatmap()));
        QVERIFY(dashboard->heatmap()->isVisible());
        QCOMPARE(grid_total(dashboard->heatmap()), 1.0);
        QTest::keyClick(panel->heatmap_selector(), Qt::Key_Down);
        QVERIFY(qobject_cast<SendVolumeHeatmap*>(dashboard->heatmap()));
        // Messages sent include the bounced and the dropped one, hence six and not the four
        // delivered.
        QCOMPARE(grid_total(dashboard->heatmap()), 6.0);
        QVERIFY(dashboard->heatmap()->title().startsWith(QStringLiteral("Emails Sent by Day & Hour (local time")));
        // The campaigns of the range side by side.
        CampaignComparisonChart* comparison = panel->comparison_chart();
        QVERIFY(comparison->isVisibleTo(window_.get()));
        QCOMPARE(comparison->title(), QStringLiteral("Campaign Comparison: Open Rate (%)"));
        QCOMPARE(comparison->value_texts(), QStringList{"50"});

        // The row opens the report.
        DashboardCampaignTable* table = dashboard->campaign_table();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, DashboardCampaignTable::OPEN_RATE)->text(), QStringLiteral("50.0%"));
        // What counts as activating a cell depends on the platform style, so the signal is emitted
        // directly and not provoked with mouse events.
        emit table->cellActivated(0, 0);
        AnalyticsPage* page = window_->analytics_page();
        CampaignDetailView* detail = page->detail_view();
        QCOMPARE(page->currentWidget(), detail);
        QCOMPARE(detail->title_label()->text(), QStringLiteral("Campaign: Winter appeal"));
        QCOMPARE(detail->card("Unique Opens")->get_value(), QStringLiteral("2"));
        QCOMPARE(detail->card("Open Rate")->get_value(), QStringLiteral("50.0%"));
        // The report's rate trend ends where its cards stand, and its pie shows the outcomes.
        const QList<ChartSeries> trend = detail->trend_chart()->series();
        QCOMPARE(trend.size(), 2);
        // The first series is the open rate and the last the click rate, and both must end on the
        // same values as the dashboard's figures.
        QCOMPARE(trend.first().values.last(), 50.0);
        QCOMPARE(trend.last().values.last(), 25.0);
        QVERIFY(!detail->breakdown_chart()->slices().isEmpty());
        QCOMPARE(detail->recipient_table()->rowCount(), 6);
        QVERIFY(detail->simulated_label()->isHidden());
        detail->back_button()->click();
        QCOMPARE(page->currentWidget(), dashboard);

        // More recipients than a page: the table pages by 50.
        test::AnalyticsSeed seed(db_->session());
        // The six messages sent earlier and these 60 make 66 log rows, so the first page holds 50
        // and the second 16.
        seed.logs(id, QStringLiteral("failed"), 60, QStringLiteral("late"));
        db_->session().commit();

        // "View Report" on the campaign page, offered for the sent campaign.
        window_->_switch_view(MainWindow::VIEW_CAMPAIGNS);
        window_->campaign_view()->refresh();
        const std::optional<CampaignData> data = window_->campaign_view()->model()->get_campaign(0);
        QVERIFY(data);
        // The test takes ownership of the menu, which is freed when the function ends and so
        // before cleanup() destroys the window.
        std::unique_ptr<QMenu> menu(window_->campaign_view()->build_context_menu(*data, window_.get()));
        QAction* view_report = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("View Report"))
                view_report = action;
        QVERIFY(view_report);
        view_report->trigger();
        QCOMPARE(window_->current_view(), MainWindow::VIEW_ANALYTICS);
        // The same detail view is reused, and its page label shows that it has read the campaign
        // again with the added rows.
        QCOMPARE(page->currentWidget(), detail);
        QCOMPARE(detail->page_label()->text(), QStringLiteral("Page 1 of 2"));
        QCOMPARE(detail->recipient_table()->rowCount(), 50);
        QVERIFY(!detail->previous_button()->isEnabled());
        detail->next_button()->click();
        QCOMPARE(detail->page_label()->text(), QStringLiteral("Page 2 of 2"));
        QCOMPARE(detail->recipient_table()->rowCount(), 16);
        QVERIFY(!detail->next_button()->isEnabled());
        QVERIFY(detail->previous_button()->isEnabled());
    }

    void a_refused_key_never_reads_complete_and_the_row_stays_red() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        credentials_->store(CredentialType::SENDGRID_API_KEY, peers_.api_key);
        send_campaign(QStringLiteral("Spring appeal"));
        // Replaced after sending and before the window opens, so the messages exist and it is the
        // sync that meets the refusal.
        credentials_->store(CredentialType::SENDGRID_API_KEY, peers_.api_key_with(QStringLiteral("http400auth")));
        AnalyticsDashboard* dashboard = open_analytics();
        const QStringList titles = sync_from(dashboard);
        QCOMPARE(titles, QStringList{"Sync Limited"});
        QVERIFY(dashboard->auth_failed());
        QCOMPARE(dashboard->rate_row_colour(), AnalyticsDashboard::RowColour::RED);
        // Later refreshes keep saying so, and keep the cards' own style.
        dashboard->refresh_button()->click();
        QTRY_VERIFY(!dashboard->is_refreshing());
        for (MetricCard* card : dashboard->rate_cards()) {
            QCOMPARE(card->get_subtitle(), QStringLiteral("Requires SendGrid Pro/Premier"));
            QVERIFY(card->styleSheet().contains(QStringLiteral("border-radius")));
            QVERIFY(card->value_colour().isValid());
        }
        // A refused sync must not count as one: the label still speaks of no sync at all.
        QCOMPARE(dashboard->sync_status_label()->text(),
                 QStringLiteral("Events have not been synced from SendGrid yet."));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the code moc generates for it is included after the
// class, where its definition is complete.
QTEST_MAIN(TestAnalyticsPage)
#include "test_analytics_page.moc"
