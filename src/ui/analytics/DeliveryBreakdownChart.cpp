/*
 * Turns five message counts into the labels, values and colours of a pie, leaving out outcomes
 * that did not occur, and redraws it.
 */
#include "ui/analytics/DeliveryBreakdownChart.h"

#include "ui/theme/ThemeManager.h"

namespace brevlon {

DeliveryBreakdownChart::DeliveryBreakdownChart(QWidget* parent) : PieChartWidget(parent) {
    set_title(QStringLiteral("Delivery Breakdown"));
    setMinimumSize(scaled(300), scaled(240));
}

// The three lists grow together, so the same index in each describes one slice. Colours are tied
// to the outcome, not to the slice's place: with 90 delivered, 0 bounced and 10 dropped there are
// two slices, and the dropped one is still orange.
void DeliveryBreakdownChart::set_delivery_data(qint64 delivered, qint64 bounced, qint64 dropped, qint64 deferred,
                                               qint64 spam) {
    const std::pair<qint64, std::pair<const char*, const char*>> parts[] = {{delivered, {"Delivered", "#4CAF50"}},
                                                                            {bounced, {"Bounced", "#F44336"}},
                                                                            {dropped, {"Dropped", "#FF9800"}},
                                                                            {deferred, {"Deferred", "#FFC107"}},
                                                                            {spam, {"Spam Reports", "#9C27B0"}}};
    QStringList labels, colours;
    QList<double> values;
    for (const auto& [count, part] : parts) {
        // Skips negative counts as well as zero; if nothing is left, the pie is given empty lists.
        if (count <= 0)
            continue;
        labels << QString::fromLatin1(part.first);
        colours << QString::fromLatin1(part.second);
        values << static_cast<double>(count);
    }
    set_data(labels, values, colours);
    plot();
}

} // namespace brevlon
