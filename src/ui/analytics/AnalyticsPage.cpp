/*
 * Switches one stacked widget between the dashboard and a single campaign's report. The
 * dashboard's report request leads to show_report, and the report's back signal returns to the
 * dashboard; both views are built once and reused.
 */
#include "ui/analytics/AnalyticsPage.h"

#include "ui/analytics/CampaignDetailView.h"
#include "ui/analytics/PlainMessage.h"

namespace brevlon {

AnalyticsPage::AnalyticsPage(Session& session, AnalyticsDashboard::ProviderSource provider, QWidget* parent)
    : QStackedWidget(parent) {
    dashboard_ = new AnalyticsDashboard(session, std::move(provider), this);
    detail_ = new CampaignDetailView(session, this);
    addWidget(dashboard_);
    addWidget(detail_);
    connect(dashboard_, &AnalyticsDashboard::campaign_report_requested, this, &AnalyticsPage::show_report);
    connect(detail_, &CampaignDetailView::back_clicked, this, &AnalyticsPage::show_dashboard);
}

bool AnalyticsPage::show_report(qint64 campaign_id) {
    // Loading comes before the switch, so a failed load leaves the current view in place behind
    // the warning.
    if (!detail_->load_campaign(campaign_id)) {
        plain_message::warning(this, QStringLiteral("Campaign Not Found"),
                               QStringLiteral("Could not find campaign with ID %1.").arg(campaign_id));
        return false;
    }
    setCurrentWidget(detail_);
    return true;
}

void AnalyticsPage::show_dashboard() {
    setCurrentWidget(dashboard_);
}

} // namespace brevlon
