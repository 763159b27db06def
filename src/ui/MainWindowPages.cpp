// The five views of the main window: each create_*_page() builds its view
// and connects the view's signals to the window.
#include "ui/MainWindow.h"
#include "ui/NavigationPanel.h"
#include "ui/analytics/AnalyticsPage.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/segmentation/SegmentListView.h"
#include "ui/settings/SettingsView.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"

#include <QStackedWidget>

namespace brevlon {

// The order of the calls matters twice. Each page must land at the index of its VIEW_ constant,
// and the analytics page connects to campaign_view_, which create_campaign_page sets. The
// navigation panel and the page stack must exist before this runs.
void MainWindow::build_pages() {
    add_page(VIEW_SUBSCRIBERS, QStringLiteral("Subscribers"), QStringLiteral("Manage your subscriber list"),
             create_subscriber_page());
    add_page(VIEW_CAMPAIGNS, QStringLiteral("Campaigns"), QStringLiteral("Create and send email campaigns"),
             create_campaign_page());
    add_page(VIEW_SEGMENTS, QStringLiteral("Segments"),
             QStringLiteral("Create subscriber segments for targeted campaigns"), create_segment_page());
    add_page(VIEW_ANALYTICS, QStringLiteral("Analytics"), QStringLiteral("View campaign performance"),
             create_analytics_page());
    add_page(VIEW_SETTINGS, QStringLiteral("Settings"), QStringLiteral("Application settings"), create_settings_page());
}

// Adds the navigation entry and the page together, so that both have the same index. The assertion
// catches a wrong order in debug builds: when Campaigns is added, the stack holds one page, so its
// index must be 1. The stack takes ownership of the page.
void MainWindow::add_page(int index, const QString& title, const QString& tooltip, QWidget* page) {
    Q_ASSERT(views_->count() == index);
    navigation_->add_entry(title, tooltip);
    views_->addWidget(page);
}

// Sets subscriber_page_ and subscriber_view_, which the bulk actions use later. The list view is
// obtained from the page and not created here.
QWidget* MainWindow::create_subscriber_page() {
    subscriber_page_ = new SubscriberPageView(*session_, views_);
    subscriber_view_ = subscriber_page_->list_view();
    connect(subscriber_page_, &SubscriberPageView::bulk_requested, this, &MainWindow::bulk_operation);
    // Two separate export paths: this one goes to export_subscriber_scope, while the list's own
    // request below opens the same dialog as the File menu.
    connect(subscriber_page_, &SubscriberPageView::export_requested, this, &MainWindow::export_subscriber_scope);
    connect(subscriber_view_, &SubscriberListView::add_requested, this, &MainWindow::add_subscriber);
    connect(subscriber_view_, &SubscriberListView::edit_requested, this, &MainWindow::edit_subscriber);
    connect(subscriber_view_, &SubscriberListView::delete_requested, this, &MainWindow::delete_subscribers);
    connect(subscriber_view_, &SubscriberListView::export_requested, this, &MainWindow::export_subscribers);
    // Comes after the export connection, so the command is not offered before something answers
    // it.
    subscriber_view_->set_export_available(true);
    return subscriber_page_;
}

// Sets campaign_view_, which the campaign handlers refresh after each change.
QWidget* MainWindow::create_campaign_page() {
    campaign_view_ = new CampaignListView(*session_, views_);
    connect(campaign_view_, &CampaignListView::create_requested, this, &MainWindow::new_campaign);
    connect(campaign_view_, &CampaignListView::edit_requested, this, &MainWindow::edit_campaign);
    connect(campaign_view_, &CampaignListView::send_requested, this, &MainWindow::send_campaign);
    // Despite the signal's name, the slot only does the follow-up and deletes nothing.
    connect(campaign_view_, &CampaignListView::delete_requested, this, &MainWindow::campaign_deleted);
    // The lambda supplies the window as parent and drops the result, which matters only to the
    // editor's launcher.
    connect(campaign_view_, &CampaignListView::schedule_requested, this,
            [this](qint64 id) { open_schedule_dialog(id, this); });
    connect(campaign_view_, &CampaignListView::cancel_schedule_requested, this, &MainWindow::cancel_campaign_schedule);
    connect(campaign_view_, &CampaignListView::manage_schedules_requested, this, &MainWindow::open_schedule_manager);
    return campaign_view_;
}

// The view only emits requests; creating, editing, duplicating and deleting are left to handlers
// of the window.
QWidget* MainWindow::create_segment_page() {
    segment_view_ = new SegmentListView(*session_, views_);
    connect(segment_view_, &SegmentListView::create_requested, this, &MainWindow::new_segment);
    connect(segment_view_, &SegmentListView::edit_requested, this, &MainWindow::edit_segment);
    connect(segment_view_, &SegmentListView::duplicate_requested, this, &MainWindow::duplicate_segment);
    connect(segment_view_, &SegmentListView::delete_requested, this, &MainWindow::delete_segment);
    return segment_view_;
}

// The page gets a function instead of a provider, so it can ask for the current one whenever it
// needs it and does not hold on to the one from startup.
QWidget* MainWindow::create_analytics_page() {
    analytics_page_ = new AnalyticsPage(
        *session_, [this] { return current_email_provider(); }, views_);
    AnalyticsDashboard* dashboard = analytics_page_->dashboard();
    connect(dashboard, &AnalyticsDashboard::subscribers_clicked, this, [this] { _switch_view(VIEW_SUBSCRIBERS); });
    connect(dashboard, &AnalyticsDashboard::campaigns_clicked, this, [this] { _switch_view(VIEW_CAMPAIGNS); });
    connect(dashboard, &AnalyticsDashboard::help_requested, this,
            [this] { show_user_guide(QStringLiteral("analytics")); });
    // Connected here and not with the other campaign signals, because it needs both pages. The
    // view is switched first, so the report is the last thing applied to the page.
    connect(campaign_view_, &CampaignListView::report_requested, this, [this](qint64 id) {
        _switch_view(VIEW_ANALYTICS);
        analytics_page_->show_report(id);
    });
    return analytics_page_;
}

// No member keeps this view. The getting-started wizard looks it up with findChild on views_, so
// it must remain a descendant of the stack.
QWidget* MainWindow::create_settings_page() {
    return new SettingsView(views_);
}

} // namespace brevlon
