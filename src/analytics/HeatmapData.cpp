/*
 * Stores and reads the grid of weekdays by hours. Single-cell access first passes inside(), so a
 * bad index never reaches the array, while the extremes and the matrix copy walk all cells.
 */
#include "analytics/HeatmapData.h"

#include "utils/Logger.h"

#include <algorithm>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("analytics.heatmap_data"));
}

void HeatmapData::set_value(int day, int hour, double value) {
    if (!inside(day, hour)) {
        logger.warning(QStringLiteral("Invalid day %1 or hour %2").arg(day).arg(hour));
        return;
    }
    cells_[day][hour] = value;
}

void HeatmapData::add_value(int day, int hour, double value) {
    if (!inside(day, hour)) {
        logger.warning(QStringLiteral("Invalid day %1 or hour %2").arg(day).arg(hour));
        return;
    }
    cells_[day][hour] += value;
}

double HeatmapData::get_value(int day, int hour) const {
    return inside(day, hour) ? cells_[day][hour] : 0.0;
}

double HeatmapData::get_max() const {
    // Starts from a real cell rather than 0, so a grid of only negative values still reports its
    // true maximum.
    double out = cells_[0][0];
    for (const auto& row : cells_)
        out = std::max(out, *std::max_element(row.begin(), row.end()));
    return out;
}

double HeatmapData::get_min() const {
    double out = cells_[0][0];
    for (const auto& row : cells_)
        out = std::min(out, *std::min_element(row.begin(), row.end()));
    return out;
}

QList<QList<double>> HeatmapData::matrix() const {
    QList<QList<double>> out;
    for (const auto& row : cells_)
        out << QList<double>(row.begin(), row.end());
    return out;
}

HeatmapData HeatmapData::from_events(const QList<QPair<QDateTime, double>>& events) {
    HeatmapData data;
    // Qt numbers Monday 1, hence the minus one: Wednesday 14:30 goes to row 2, column 14. An
    // invalid time gives row -1, which add_value logs and ignores.
    for (const auto& [time, value] : events)
        data.add_value(time.date().dayOfWeek() - 1, time.time().hour(), value);
    return data;
}

} // namespace brevlon
