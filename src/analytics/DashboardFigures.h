#pragma once

#include "analytics/CampaignMetrics.h"
#include "analytics/HeatmapData.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace brevlon {

// Everything the analytics dashboard shows for one date range.
struct DashboardFigures {
    struct CampaignRow {
        qint64 id = 0;
        QString name;
        QDateTime sent_at; // naive UTC
        CampaignMetrics metrics;
    };
    struct DayCounts {
        qint64 opens = 0;
        qint64 clicks = 0;
    };

    qint64 consenting_subscribers = 0;
    qint64 active_campaigns = 0; // scheduled or sending
    // Sums over the campaigns sent in the range, newest first.
    QList<CampaignRow> campaigns;
    qint64 processed = 0;
    qint64 delivered = 0;
    qint64 unique_opens = 0;
    qint64 unique_clicks = 0;
    qint64 bounces = 0;
    // Opens and clicks per local day of the range (every day present).
    QMap<QDate, DayCounts> daily;
    // Opens, clicks and messages sent per local weekday and hour.
    HeatmapData open_heatmap;
    HeatmapData click_heatmap;
    HeatmapData send_heatmap;
    bool includes_simulated = false;

    // Pooled over the sums: delivered is the base, processed when nothing was delivered.
    double open_rate() const { return CampaignMetrics::percent(unique_opens, engagement_base()); }
    double click_rate() const { return CampaignMetrics::percent(unique_clicks, engagement_base()); }
    double bounce_rate() const { return CampaignMetrics::percent(bounces, processed); }

  private:
    qint64 engagement_base() const { return delivered > 0 ? delivered : processed; }
};

} // namespace brevlon
