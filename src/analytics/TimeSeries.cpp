/*
 * Computes totals and extremes over a series' points and turns the series into JSON. Each figure
 * is worked out from the points on every call, so it stays right after points are added.
 */
#include "analytics/TimeSeries.h"

#include "utils/DateTimeText.h"

#include <algorithm>

namespace brevlon {

qint64 TimeSeries::total() const {
    qint64 sum = 0;
    for (const TimeSeriesPoint& point : points)
        sum += point.value;
    return sum;
}

// Divides by the number of points, not by the time span, so filling gaps changes the result: 4 and
// 8 average 6, but 3 once two zero points are added.
double TimeSeries::average() const {
    return points.isEmpty() ? 0.0 : static_cast<double>(total()) / static_cast<double>(points.size());
}

// An empty list has no element to dereference, so it gives 0, as min_value() does.
qint64 TimeSeries::max_value() const {
    if (points.isEmpty())
        return 0;
    return std::max_element(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.value < b.value; })
        ->value;
}

qint64 TimeSeries::min_value() const {
    if (points.isEmpty())
        return 0;
    return std::min_element(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.value < b.value; })
        ->value;
}

nlohmann::ordered_json TimeSeries::to_dict() const {
    // A null string becomes JSON null, while an empty but non-null one stays "".
    auto text_or_null = [](const QString& text) {
        return text.isNull() ? nlohmann::ordered_json() : nlohmann::ordered_json(text.toStdString());
    };
    nlohmann::ordered_json json;
    json["interval"] = enum_value(interval).toStdString();
    json["start_date"] = to_iso_text(start_date).toStdString();
    json["end_date"] = to_iso_text(end_date).toStdString();
    json["event_type"] = text_or_null(event_type);
    json["campaign_id"] = campaign_id ? nlohmann::ordered_json(*campaign_id) : nlohmann::ordered_json();
    json["total"] = total();
    json["average"] = average();
    // Set up front so that a series without points gives an empty array, not null.
    json["points"] = nlohmann::ordered_json::array();
    for (const TimeSeriesPoint& point : points)
        json["points"].push_back({{"timestamp", point.datetime_str().toStdString()}, {"value", point.value}});
    return json;
}

} // namespace brevlon
