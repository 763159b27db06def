/*
 * Supplies the title, value label and colour scale that make the general heatmap one for click
 * rates.
 */
#include "ui/analytics/ClickRateHeatmap.h"

namespace brevlon {

ClickRateHeatmap::ClickRateHeatmap(QWidget* parent)
    : EngagementHeatmap(QStringLiteral("Click Rate by Day & Hour"), QStringLiteral("Click Rate (%)"),
                        QStringLiteral("PuBu"), parent) {}

} // namespace brevlon
