/*
 * Builds the analytics widgets and dialogs one at a time, without a main window, and checks their
 * texts, colours, paging and outcomes. Tests that need rows create their own database, seed it and
 * commit before the widget under test reads it. Dialogs and message boxes are modal, so a
 * ModalAnswers object is set up before the call that opens them and afterwards holds the titles
 * and texts that appeared. The dashboard counts on a worker, so its figures are awaited, while the
 * list and the report can be read right after loading. The theme is the state the tests share, and
 * cleanup() puts it back to light.
 */
#include "services/CredentialStore.h"
#include "services/sending/EmailProvider.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/ModalAnswers.h"
#include "ui/analytics/AnalyticsDashboard.h"
#include "ui/analytics/CampaignDetailView.h"
#include "ui/analytics/CampaignListWidget.h"
#include "ui/analytics/ColorScale.h"
#include "ui/analytics/DeliveryBreakdownChart.h"
#include "ui/analytics/EngagementChart.h"
#include "ui/analytics/EngagementHeatmap.h"
#include "ui/analytics/MetricCard.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/analytics/SimulateEventsDialog.h"
#include "ui/analytics/SyncEventsDialog.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace brevlon;
using test::AnalyticsSeed;

// The analytics page's parts on their own: card, colour scale and heatmap,
// the sync summary, the report's pager and export name, the simulation reset.
class TestAnalyticsWidgets : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // The theme manager outlives the single test. This runs after a failed test too, so a card
    // test that stops while dark does not colour the tests after it.
    void cleanup() { get_theme_manager().apply_theme(ThemeMode::LIGHT); }

    void card_subtitle_click_and_theme() {
        MetricCard plain(QStringLiteral("Emails Sent"));
        // The card is not shown on screen, so isVisible() would be false for its labels in any
        // case. isHidden() tells whether the label itself has been hidden.
        QVERIFY(plain.subtitle_label()->isHidden());
        plain.set_subtitle(QStringLiteral("In selected period"));
        QVERIFY(!plain.subtitle_label()->isHidden());
        // Clearing the subtitle hides its label again, so a card without one keeps no empty line.
        plain.set_subtitle(QString());
        QVERIFY(plain.subtitle_label()->isHidden());
        QSignalSpy plain_clicks(&plain, &MetricCard::clicked);
        QTest::mouseClick(&plain, Qt::LeftButton);
        QCOMPARE(plain_clicks.size(), 0);
        QCOMPARE(plain.cursor().shape(), Qt::ArrowCursor);

        // The last argument makes the card clickable. Without it, as for the plain card above, a
        // click emits nothing and the cursor stays an arrow.
        MetricCard clickable(QStringLiteral("Total Subscribers"), QStringLiteral("0"), QStringLiteral("Active"), true);
        QSignalSpy clicks(&clickable, &MetricCard::clicked);
        QTest::mouseClick(&clickable, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clickable.cursor().shape(), Qt::PointingHandCursor);

        // The card is not told about the change: it follows the theme manager and restyles itself
        // and its labels.
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
        QVERIFY(clickable.styleSheet().contains(QStringLiteral("#ffffff")));
        get_theme_manager().apply_theme(ThemeMode::DARK);
        QVERIFY(clickable.styleSheet().contains(QStringLiteral("#2d2d2d")));
        QVERIFY(clickable.title_label()->styleSheet().contains(QStringLiteral("#b0b0b0")));
        // A coloured value keeps the card's own style.
        clickable.set_value_colour(QColor(QStringLiteral("#e74c3c")));
        QVERIFY(clickable.styleSheet().contains(QStringLiteral("#2d2d2d")));
        QVERIFY(clickable.value_label()->styleSheet().contains(QStringLiteral("#e74c3c")));
        // Values are plain text.
        clickable.set_value(QStringLiteral("<b>1</b>"));
        // With plain text format the label shows the tags as typed and does not turn the value
        // bold.
        QCOMPARE(clickable.value_label()->textFormat(), Qt::PlainText);
    }

    // Typing dates refreshes once, after the typing has paused.
    void date_edits_refresh_once_after_a_pause() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        // Sent 40 days ago, which both start dates chosen below, 45 and 50 days back, take in.
        const QDateTime sent = QDateTime::currentDateTimeUtc().addDays(-40);
        db.session().execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?"),
                             {sent, id});
        AnalyticsSeed(db.session())
            .log(id, seed.base().subscriber(QStringLiteral("a@example.org")), QStringLiteral("delivered"),
                 QStringLiteral("m1"), sent);
        db.session().commit();
        // The dashboard asks this function for its provider. A null one leaves it unconfigured, so
        // the rate cards are disabled, but the counts from the local logs still work.
        AnalyticsDashboard dashboard(db.session(), [] { return std::shared_ptr<EmailProvider>(); });
        QVERIFY(!dashboard.is_configured());
        QCOMPARE(dashboard.card("emails_sent")->get_value(), QStringLiteral("0"));
        QVERIFY(!dashboard.card("open_rate")->isEnabled());
        dashboard.from_edit()->setDate(QDate::currentDate().addDays(-45));
        dashboard.from_edit()->setDate(QDate::currentDate().addDays(-50));
        // Either new date would already bring the figure to 1, so a 0 here shows that the refresh
        // is still waiting for the pause. The next line then waits for it.
        QCOMPARE(dashboard.card("emails_sent")->get_value(), QStringLiteral("0"));
        QTRY_COMPARE(dashboard.card("emails_sent")->get_value(), QStringLiteral("1"));
        QCOMPARE(dashboard.card("open_rate")->get_subtitle(), QStringLiteral("From 1 campaigns"));
    }

    void colour_scale_and_heatmap_never_divide_by_zero() {
        // The arguments are value, lowest and highest, and the result is the share of the way
        // between them: 10 between 0 and 20 gives 0.5. When lowest and highest are equal the span
        // is zero and the position is 0.
        QCOMPARE(ColorScale::position(5, 5, 5), 0.0);
        QCOMPARE(ColorScale::position(0, 0, 0), 0.0);
        QCOMPARE(ColorScale::position(10, 0, 20), 0.5);
        // An unknown scale name falls back to YlOrRd and is not an error.
        QCOMPARE(ColorScale(QStringLiteral("nonsense")).name(), QStringLiteral("YlOrRd"));
        const ColorScale blues(QStringLiteral("Blues"));
        QCOMPARE(blues.at(0.0), QColor(QStringLiteral("#f7fbff")));
        QCOMPARE(blues.at(1.0), QColor(QStringLiteral("#08306b")));

        EngagementHeatmap heatmap;
        heatmap.resize(720, 260);
        // Plotted before any data is set: the cells have to stay without text and take the colour
        // at the bottom of the scale.
        heatmap.plot();
        for (int day = 0; day < 7; ++day)
            for (int hour = 0; hour < 24; ++hour)
                QVERIFY(heatmap.cell_text(day, hour).isEmpty());
        QCOMPARE(heatmap.cell_colour(3, 4), heatmap.scale().at(0.0));
        HeatmapData data;
        // Row 0, hour 9 holds the highest value, so its position on the scale is 1.0. Its text is
        // rounded to a whole number, 4.4 becoming 4.
        data.set_value(0, 9, 4.4);
        data.set_value(1, 10, 2.0);
        heatmap.set_data(data);
        heatmap.set_colormap(QStringLiteral("PuBu"));
        heatmap.set_title(QStringLiteral("Opens"));
        heatmap.plot();
        QCOMPARE(heatmap.scale().name(), QStringLiteral("PuBu"));
        QCOMPARE(heatmap.cell_text(0, 9), QStringLiteral("4"));
        QCOMPARE(heatmap.cell_colour(0, 9), heatmap.scale().at(1.0));
        // grab() renders a widget that is not on screen, so the painting code runs here without a
        // window.
        QVERIFY(!heatmap.grab().isNull()); // paints without dividing by zero
    }

    void sync_summary_lists_five_errors_and_recognises_refusals_data() {
        // Qt Test runs this before the test of the same name without _data, once to fill the
        // table. The column names have to match those given to QFETCH.
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("auth");
        QTest::newRow("rate limited") << QStringList{"Appeal: Rate limited - try again later"} << false;
        QTest::newRow("plan") << QStringList{"Appeal: authorization required"} << true;
        // One refusal in the list is enough, even beside errors that say nothing about access. A
        // rate limit, as in the first row, is not a refusal, because the key itself was not turned
        // down.
        QTest::newRow("access denied") << QStringList{"x", "Appeal: Access Denied"} << true;
        QTest::newRow("activity api") << QStringList{"Your plan lacks the activity api"} << true;
    }
    void sync_summary_lists_five_errors_and_recognises_refusals() {
        QFETCH(QStringList, errors);
        QFETCH(bool, auth);
        QCOMPARE(SyncEventsDialog::is_auth_failure(errors), auth);

        SyncResult result;
        result.campaigns_synced = 2;
        for (int i = 1; i <= 7; ++i)
            result.errors << QStringLiteral("error %1").arg(i);
        const QStringList lines = SyncEventsDialog::summary_text(result).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(2), QStringLiteral("Campaigns synced: 2"));
        QCOMPARE(lines.at(6), QStringLiteral("Errors (7):"));
        QCOMPARE(lines.at(7), QStringLiteral("  - error 1"));
        QCOMPARE(lines.at(11), QStringLiteral("  - error 5"));
        QCOMPARE(lines.last(), QStringLiteral("  ... and 2 more"));
    }

    void pie_of_nothing_has_no_slices_and_one_outcome_is_whole() {
        DeliveryBreakdownChart pie;
        // With a total of zero there are no shares to work out, so the pie stays empty.
        pie.set_delivery_data(0);
        QVERIFY(pie.slices().isEmpty());
        pie.set_delivery_data(12);
        // Outcomes with a count of zero get no slice, which leaves 12 / 12 = 100.0%. The extra
        // parentheses keep the commas of the braced list from being read as further macro
        // arguments.
        QCOMPARE(pie.slices(), (QList<QPair<QString, QString>>{{"Delivered", "100.0%"}}));
    }

    void outside_texts_are_cut_and_shown_literally() {
        const QString long_reason = QString(500, QLatin1Char('x'));
        // The limit of 300 includes the three dots, so 297 characters of the original text remain.
        QCOMPARE(plain_message::readable(long_reason).size(), 300);
        QVERIFY(plain_message::readable(long_reason).endsWith(QStringLiteral("...")));
        // Tooltips interpret markup, so the text is escaped before it is wrapped in a paragraph.
        // The pre-wrap style keeps its line breaks while still letting long lines wrap.
        QCOMPARE(plain_message::tooltip(QStringLiteral("<b>bounce</b>")),
                 QStringLiteral("<p style='white-space:pre-wrap'>&lt;b&gt;bounce&lt;/b&gt;</p>"));
        ModalAnswers answers;
        // The box is modal and would block here, which is why answers is created first.
        plain_message::critical(nullptr, QStringLiteral("Sync Error"), QStringLiteral("<i>server</i>"));
        QCOMPARE(answers.texts, QStringList{"<i>server</i>"});
    }

    void report_pages_recipients_and_proposes_a_safe_file_name() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign(QStringLiteral("Spring/Summer: Appeal"));
        seed.logs(id, QStringLiteral("delivered"), 100, QStringLiteral("d"));
        seed.logs(id, QStringLiteral("bounced"), 20, QStringLiteral("b"));
        db.session().commit();

        CampaignDetailView view(db.session());
        // An unknown id makes load_campaign() return false and leaves the general title in place.
        // The same view can then load a real campaign.
        QVERIFY(!view.load_campaign(4242));
        QCOMPARE(view.title_label()->text(), QStringLiteral("Campaign Details"));
        QVERIFY(view.load_campaign(id));
        QCOMPARE(view.title_label()->text(), QStringLiteral("Campaign: Spring/Summer: Appeal"));
        QCOMPARE(view.card("Sent")->get_value(), QStringLiteral("120"));
        // 20 of 120 messages bounced, 16.7%, and the other 100 make up the 83.3% slice.
        QCOMPARE(view.card("Bounce Rate")->get_value(), QStringLiteral("16.7%"));
        QCOMPARE(view.breakdown_chart()->slices(),
                 (QList<QPair<QString, QString>>{{"Delivered", "83.3%"}, {"Bounced", "16.7%"}}));
        // 120 rows at 50 to a page make three pages, the last one holding 20.
        QCOMPARE(view.page_label()->text(), QStringLiteral("Page 1 of 3"));
        view.next_button()->click();
        view.next_button()->click();
        QCOMPARE(view.page_label()->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!view.next_button()->isEnabled());
        QCOMPARE(view.recipient_table()->rowCount(), 20);
        QSignalSpy selected(&view, &CampaignDetailView::subscriber_selected);
        // Clicking a recipient's status cell reports the subscriber's id, so the row has to carry
        // the id along with its visible text.
        emit view.recipient_table()->cellClicked(0, CampaignDetailView::STATUS);
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected.first().first().toLongLong() > 0);

        const QString name = CampaignDetailView::proposed_file_name(QStringLiteral("Spring/Summer: Appeal"), id,
                                                                    QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // The slash, the colon and the space are each replaced by one underscore, so the colon and
        // space in a row leave two. The time stamp is padded to fixed widths.
        QCOMPARE(name, QStringLiteral("Spring_Summer__Appeal_report_20260304_050607.csv"));
        // A campaign without a name is called by its id.
        QCOMPARE(CampaignDetailView::proposed_file_name(QString(), 7, QDateTime(QDate(2026, 1, 1), QTime(0, 0))),
                 QStringLiteral("campaign_7_report_20260101_000000.csv"));

        ModalAnswers answers;
        // A finished export announces itself in a box, so answers has to be in place before this
        // call.
        QVERIFY(view.export_to(db.dir() + QStringLiteral("/report.csv")));
        QCOMPARE(answers.titles, QStringList{"Export Complete"});
        QVERIFY(QFile::exists(db.dir() + QStringLiteral("/report.csv")));
    }

    void campaign_list_pages_by_ten_and_sorts_by_header() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        for (int i = 1; i <= 24; ++i) {
            // The number is padded to two digits, so the ninth campaign is named "Campaign 09".
            const qint64 id = seed.base().campaign(QStringLiteral("Campaign %1").arg(i, 2, 10, QLatin1Char('0')));
            db.session().execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?"),
                                 {AnalyticsSeed::T0.addDays(i), id});
        }
        const qint64 draft = seed.base().campaign(QStringLiteral("A draft"));
        // Ids in a new database count up from 1 in order of creation, so the last campaign of the
        // loop has id 24, and the draft after it has 25.
        const qint64 newest = 24;
        seed.logs(newest, QStringLiteral("opened"), 3, QStringLiteral("o"));
        seed.logs(newest, QStringLiteral("delivered"), 1, QStringLiteral("d"));
        db.session().commit();

        CampaignListWidget list(db.session());
        QCOMPARE(list.page_label()->text(), QStringLiteral("Page 1 of 3"));
        QCOMPARE(list.table()->rowCount(), 10);
        // Newest sent first; the draft, never sent, sorts last.
        QCOMPARE(list.table()->item(0, CampaignListWidget::NAME)->text(), QStringLiteral("Campaign 24"));
        // Recipients are counted over the log rows whatever their status: 3 opened and 1
        // delivered.
        QCOMPARE(list.table()->item(0, CampaignListWidget::RECIPIENTS)->text(), QStringLiteral("4"));
        QCOMPARE(list.table()->item(0, CampaignListWidget::STATUS)->text(), QStringLiteral("Sent"));
        list.next_button()->click();
        list.next_button()->click();
        // The 24 sent campaigns and the draft make 25 rows, so the third page holds the four
        // oldest sent ones and the draft.
        QCOMPARE(list.table()->rowCount(), 5);
        QVERIFY(!list.next_button()->isEnabled());
        const int last = list.table()->rowCount() - 1;
        QCOMPARE(list.table()->item(last, CampaignListWidget::NAME)->text(), QStringLiteral("A draft"));
        // A campaign that has not been sent has no date and no rate to show, so a dash stands in
        // for both, not a zero.
        QCOMPARE(list.table()->item(last, CampaignListWidget::SENT_DATE)->text(), QStringLiteral("-"));
        QCOMPARE(list.table()->item(last, CampaignListWidget::OPEN_RATE)->text(), QStringLiteral("-"));

        // Choosing a new column starts it in descending order and returns to the first page.
        // Choosing it again reverses the order.
        list.sort_by(CampaignListWidget::STATUS);
        QCOMPARE(list.current_page(), 0);
        QVERIFY(list.sort_descending());
        QCOMPARE(list.table()->item(0, CampaignListWidget::STATUS)->text(), QStringLiteral("Sent"));
        list.sort_by(CampaignListWidget::STATUS);
        QVERIFY(!list.sort_descending());
        // The draft was on the last page before, so its place in the first row shows that sorting
        // covers the whole list and not just the page in view.
        QCOMPARE(list.table()->item(0, CampaignListWidget::STATUS)->text(), QStringLiteral("Draft"));

        QSignalSpy opened(&list, &CampaignListWidget::campaign_double_clicked);
        emit list.table()->cellDoubleClicked(0, 0);
        QCOMPARE(opened.first().first().toLongLong(), draft);
        // A page size of zero is ignored and the old one kept, as it would leave the number of
        // pages undefined.
        list.set_page_size(0);
        QCOMPARE(list.page_size(), 10);
        list.set_page_size(30);
        QCOMPARE(list.page_label()->text(), QStringLiteral("Page 1 of 1"));
    }

    // Without a key nothing runs; a run that synced no campaign is a warning, never "Sync Complete".
    void sync_without_key_or_without_campaigns_synced() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign(); // no sender address: the run skips it
        seed.log(id, seed.base().subscriber(QStringLiteral("a@example.org")), QStringLiteral("sent"),
                 QStringLiteral("m1"), QDateTime::currentDateTimeUtc());
        db.session().commit();
        CredentialStore credentials(nullptr);
        EndpointOverrides nowhere;
        // The endpoint is on the local machine, so no request from this test could reach the real
        // provider.
        nowhere.sendgrid_base_url = QStringLiteral("http://127.0.0.1:9/v3");
        // Opens a new dialog on the same credential store, presses its sync button and compares
        // the boxes and the outcome. exec() blocks until the dialog closes, so the handler has to
        // make sure that it does.
        auto run = [&](SyncOutcome expected, const QStringList& titles) {
            SyncEventsDialog dialog({id}, credentials, nowhere);
            ModalAnswers answers({}, [](QDialog* opened) {
                qobject_cast<SyncEventsDialog*>(opened)->sync_button()->click();
                // A dialog that declined to start stays open and has to be closed by hand for
                // exec() to return. One that is still running is left alone, since it refuses to
                // be cancelled.
                if (opened->isVisible() && !qobject_cast<SyncEventsDialog*>(opened)->is_running())
                    opened->reject();
            });
            dialog.exec();
            QCOMPARE(answers.titles, titles);
            QCOMPARE(dialog.outcome(), expected);
        };
        // The order matters: this run needs the store to be empty, and the key stored after it
        // stays there for the second run.
        run(SyncOutcome::NOT_RUN, {"API Key Required"});
        credentials.store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key"));
        run(SyncOutcome::NOTHING_SYNCED, {"Nothing Synced"});
    }

    void simulating_from_the_dashboard_marks_the_figures_simulated() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        db.session().execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?"),
                             {QDateTime::currentDateTimeUtc(), id});
        for (int i = 0; i < 4; ++i)
            seed.log(id, seed.base().subscriber(QStringLiteral("s%1@example.org").arg(i)), QStringLiteral("sent"),
                     QStringLiteral("m%1").arg(i), QDateTime::currentDateTimeUtc());
        db.session().commit();
        AnalyticsDashboard dashboard(db.session(), [] { return std::shared_ptr<EmailProvider>(); });
        // Lets the first count finish, so that a late result from before the simulation cannot be
        // taken for the new figures.
        QTRY_VERIFY(!dashboard.is_refreshing());
        ModalAnswers answers({}, [](QDialog* opened) {
            auto* simulate = qobject_cast<SimulateEventsDialog*>(opened);
            QVERIFY(simulate);
            // Full delivery and opening with no bounces make sure that the simulated events give
            // the open rate something to show.
            simulate->open_field()->setValue(100.0);
            simulate->bounce_field()->setValue(0.0);
            simulate->delivery_field()->setValue(100.0);
            simulate->simulate_button()->click();
        });
        dashboard.simulate_button()->click();
        // The simulation may still be at work when the click returns, so its closing box is
        // awaited, for up to 20 seconds and not the default five.
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles, QStringList{"Simulation Complete"}, 20000);
        // The simulated figures are counted on a worker too.
        QTRY_COMPARE(dashboard.rate_row_colour(), AnalyticsDashboard::RowColour::PURPLE);
        for (MetricCard* card : dashboard.rate_cards()) {
            // Without a provider these cards would be disabled. Simulated events enable them, and
            // the subtitle says where the figures come from.
            QVERIFY(card->isEnabled());
            QCOMPARE(card->get_subtitle(), QStringLiteral("Simulated data"));
        }
        QVERIFY(dashboard.figures().includes_simulated);
        QVERIFY(dashboard.chart()->title().contains(QStringLiteral("includes simulated events")));
        QVERIFY(dashboard.card("open_rate")->get_value() != QStringLiteral("0.0%"));
    }

    // The reset says what it removes first, and removes simulated events only.
    void simulation_reset_keeps_provider_events() {
        test::TestDatabase db;
        AnalyticsSeed seed(db.session());
        const qint64 id = seed.base().campaign();
        db.session().execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?"),
                             {AnalyticsSeed::T0, id});
        seed.logs(id, QStringLiteral("sent"), 4, QStringLiteral("s"));
        // The prefix of the event id tells where an event came from. The reset goes by it, so the
        // two events marked poll_ have to survive and the three marked sim_ have to go.
        seed.events(id, QStringLiteral("open"), 2, QStringLiteral("poll_"));
        seed.events(id, QStringLiteral("open"), 3, QStringLiteral("sim_"));
        db.session().commit();

        SimulateEventsDialog dialog({{id, QStringLiteral("Spring appeal"), AnalyticsSeed::T0}}, db.session());
        QCOMPARE(dialog.campaign_box()->itemText(0), QStringLiteral("Spring appeal (sent: 2025-06-02)"));
        // The Yes answers the question that the reset asks before it removes anything. The handler
        // deals with the dialog itself.
        ModalAnswers answers({QMessageBox::Yes}, [](QDialog* opened) {
            auto* simulate = qobject_cast<SimulateEventsDialog*>(opened);
            QVERIFY(simulate);
            simulate->open_field()->setValue(100.0);
            simulate->reset_check()->setChecked(true);
            simulate->simulate_button()->click();
            // Cancel is refused while the run goes on.
            if (simulate->is_running()) {
                simulate->reject();
                QVERIFY(simulate->isVisible());
            }
        });
        // exec() returns an int, and QCOMPARE wants both sides of the same type, hence the
        // conversion.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The order of the titles shows that the question came before the run was reported
        // complete.
        QCOMPARE(answers.titles, (QStringList{"Reset Simulation", "Simulation Complete"}));
        QVERIFY(answers.texts.first().contains(QStringLiteral("3 simulated event(s)")));
        // In LIKE an underscore matches any single character, so it is escaped here to mean
        // itself. Without that, an id such as pollX1 would be counted too.
        const qint64 real = db.session()
                                .scalar(QStringLiteral("SELECT COUNT(*) FROM email_events WHERE sg_event_id LIKE "
                                                       "'poll\\_%' ESCAPE '\\'"))
                                .toLongLong();
        QCOMPARE(real, 2);
    }
};

// As the class is declared in a .cpp, the code that moc generates for it is included below, once
// the definition is complete.
QTEST_MAIN(TestAnalyticsWidgets)
#include "test_analytics_widgets.moc"
