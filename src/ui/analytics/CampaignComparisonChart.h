#pragma once

#include "ui/analytics/BarChartWidget.h"

namespace brevlon {

// One bar per campaign for one metric, titled after the metric.
class CampaignComparisonChart : public BarChartWidget {
    Q_OBJECT

  public:
    explicit CampaignComparisonChart(QWidget* parent = nullptr);

    void set_campaign_comparison(const QStringList& campaign_names, const QList<double>& values,
                                 const QString& metric_name = QStringLiteral("Value"));
};

} // namespace brevlon
