#pragma once

#include <QString>

#include <optional>

namespace brevlon {

// One labelled value of a bar or pie chart; without a colour the chart's palette decides.
struct ChartDataPoint {
    QString label;
    double value = 0.0;
    std::optional<QString> color;
};

} // namespace brevlon
