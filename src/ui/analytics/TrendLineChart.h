#pragma once

#include "ui/analytics/LineChartWidget.h"

namespace brevlon {

// Open rate, and click rate when given, over a run of dates.
class TrendLineChart : public LineChartWidget {
    Q_OBJECT

  public:
    explicit TrendLineChart(QWidget* parent = nullptr);

    // Replaces every line; the click line only when click rates are given.
    void set_open_rate_trend(const QStringList& dates, const QList<double>& open_rates,
                             const QList<double>& click_rates = {});
};

} // namespace brevlon
