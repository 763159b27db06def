#pragma once

#include "analytics/DashboardFigures.h"

#include <QGroupBox>

class QComboBox;
class QStackedWidget;

namespace brevlon {

class CampaignComparisonChart;
class EngagementChart;
class EngagementHeatmap;

// The dashboard's plotted figures for the chosen range: opens and clicks per
// day, one day-by-hour heatmap chosen from opens, clicks and sends, and the
// open rates of the most recent campaigns side by side.
class EngagementPanel : public QGroupBox {
    Q_OBJECT

  public:
    enum Heatmap { OPENS, CLICKS, SENDS };
    static constexpr int COMPARED_CAMPAIGNS = 10;

    explicit EngagementPanel(QWidget* parent = nullptr);

    // zone: " (local time, UTC+01:00)"; marker: empty, or says the figures include simulated events.
    void show_figures(const DashboardFigures& figures, const QString& zone, const QString& marker);

    EngagementChart* chart() const { return chart_; }
    QComboBox* heatmap_selector() const { return selector_; }
    EngagementHeatmap* heatmap(Heatmap which) const { return heatmaps_.at(which); }
    // The heatmap the selector shows.
    EngagementHeatmap* current_heatmap() const;
    CampaignComparisonChart* comparison_chart() const { return comparison_; }

  private:
    EngagementChart* chart_ = nullptr;
    QComboBox* selector_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QList<EngagementHeatmap*> heatmaps_;
    CampaignComparisonChart* comparison_ = nullptr;
};

} // namespace brevlon
