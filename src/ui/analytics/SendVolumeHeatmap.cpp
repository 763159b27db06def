/*
 * Supplies the shared heatmap with the wording and colour scale for send counts.
 */
#include "ui/analytics/SendVolumeHeatmap.h"

namespace brevlon {

SendVolumeHeatmap::SendVolumeHeatmap(QWidget* parent)
    : EngagementHeatmap(QStringLiteral("Send Volume by Day & Hour"), QStringLiteral("Emails Sent"),
                        QStringLiteral("Blues"), parent) {}

} // namespace brevlon
