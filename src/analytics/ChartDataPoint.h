#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace brevlon {

// One labelled value of a bar or pie chart; without a colour the chart's palette decides.
struct ChartDataPoint {
    QString label;
    double value = 0.0;
    std::optional<QString> color;

    // Labels and values paired by position (the shorter list decides the
    // count), each with the colour at its position when the list has one.
    static QList<ChartDataPoint> paired(const QStringList& labels, const QList<double>& values,
                                        const QStringList& colors) {
        QList<ChartDataPoint> points;
        const qsizetype count = std::min(labels.size(), values.size());
        for (qsizetype i = 0; i < count; ++i)
            points << ChartDataPoint{labels.at(i), values.at(i),
                                     i < colors.size() ? std::optional<QString>(colors.at(i)) : std::nullopt};
        return points;
    }
};

} // namespace brevlon
