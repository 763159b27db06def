/*
 * Converts the summary to an ordered JSON object and back. from_json checks each member before
 * reading it and throws at the first one that fails, so a caller does not receive a half-filled
 * summary.
 */
#include "analytics/DashboardSummary.h"

#include "utils/DateTimeText.h"

#include <stdexcept>

namespace brevlon {

nlohmann::ordered_json DashboardSummary::to_json() const {
    // The literal 000 widens Qt's milliseconds to six fraction digits: .123 is written as .123000.
    return {{"total_subscribers", total_subscribers},
            {"total_campaigns", total_campaigns},
            {"active_campaigns", active_campaigns},
            {"calculated_at", calculated_at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'000'")).toStdString()}};
}

DashboardSummary DashboardSummary::from_json(const nlohmann::ordered_json& json) {
    auto count = [&json](const char* key) {
        const auto it = json.find(key);
        // Only whole JSON numbers pass: 5 is accepted, while 5.0 and the text "5" throw instead of
        // being converted.
        if (it == json.end() || !it->is_number_integer())
            throw std::invalid_argument(std::string("dashboard summary lacks ") + key);
        return it->get<qint64>();
    };
    if (!json.is_object())
        throw std::invalid_argument("dashboard summary must be an object");
    DashboardSummary summary;
    summary.total_subscribers = count("total_subscribers");
    summary.total_campaigns = count("total_campaigns");
    summary.active_campaigns = count("active_campaigns");
    const auto at = json.find("calculated_at");
    if (at == json.end() || !at->is_string())
        throw std::invalid_argument("dashboard summary lacks calculated_at");
    const std::optional<QDateTime> parsed = from_db_text(QString::fromStdString(at->get<std::string>()));
    if (!parsed)
        throw std::invalid_argument("dashboard summary has an unreadable calculated_at");
    summary.calculated_at = *parsed;
    return summary;
}

} // namespace brevlon
