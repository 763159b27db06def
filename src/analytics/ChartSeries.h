#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevlon {

// One line of a line chart: its values at x = 0 … n−1 and, optionally, a label per position.
struct ChartSeries {
    QString name;
    QList<double> values;
    QStringList labels;
    std::optional<QString> color;
};

} // namespace brevlon
