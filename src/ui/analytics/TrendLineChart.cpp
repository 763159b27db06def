/*
 * Draws rates as lines by refilling the base chart's series and plotting once, with both lines
 * sharing one list of dates.
 */
#include "ui/analytics/TrendLineChart.h"

namespace brevlon {

TrendLineChart::TrendLineChart(QWidget* parent) : LineChartWidget(parent) {}

void TrendLineChart::set_open_rate_trend(const QStringList& dates, const QList<double>& open_rates,
                                         const QList<double>& click_rates) {
    // Without this, a second call would add to the earlier lines.
    clear_series();
    add_series(QStringLiteral("Open Rate"), open_rates, dates, QStringLiteral("#2196F3"));
    if (!click_rates.isEmpty())
        add_series(QStringLiteral("Click Rate"), click_rates, dates, QStringLiteral("#4CAF50"));
    PlotOptions options;
    options.y_label = QStringLiteral("Rate (%)");
    plot(options);
}

} // namespace brevlon
