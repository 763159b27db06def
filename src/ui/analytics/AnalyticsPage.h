#pragma once

#include "ui/analytics/AnalyticsDashboard.h"

#include <QStackedWidget>

namespace brevlon {

class CampaignDetailView;

// The window's analytics page: the dashboard, and a campaign's report in its place when one is opened.
class AnalyticsPage : public QStackedWidget {
    Q_OBJECT

  public:
    AnalyticsPage(Session& session, AnalyticsDashboard::ProviderSource provider, QWidget* parent = nullptr);

    // Shows the campaign's report; false (with a message) when it does not exist.
    bool show_report(qint64 campaign_id);
    void show_dashboard();

    AnalyticsDashboard* dashboard() const { return dashboard_; }
    CampaignDetailView* detail_view() const { return detail_; }

  private:
    AnalyticsDashboard* dashboard_ = nullptr;
    CampaignDetailView* detail_ = nullptr;
};

} // namespace brevlon
