/*
 * Stores the name and value pairs, titles the chart after the metric, then draws the bars with the
 * default plot options.
 */
#include "ui/analytics/CampaignComparisonChart.h"

namespace brevlon {

CampaignComparisonChart::CampaignComparisonChart(QWidget* parent) : BarChartWidget(parent) {}

void CampaignComparisonChart::set_campaign_comparison(const QStringList& campaign_names, const QList<double>& values,
                                                      const QString& metric_name) {
    set_data(campaign_names, values);
    set_title(QStringLiteral("Campaign Comparison: %1").arg(metric_name));
    plot();
}

} // namespace brevlon
