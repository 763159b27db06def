/*
 * Supplies the shared heatmap with the wording and colour scale for open rates.
 */
#include "ui/analytics/OpenRateHeatmap.h"

namespace brevlon {

OpenRateHeatmap::OpenRateHeatmap(QWidget* parent)
    : EngagementHeatmap(QStringLiteral("Open Rate by Day & Hour"), QStringLiteral("Open Rate (%)"),
                        QStringLiteral("RdYlGn"), parent) {}

} // namespace brevlon
