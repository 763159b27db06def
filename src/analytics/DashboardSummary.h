#pragma once

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace brevlon {

// Whole-database counts shown at the top of the dashboard.
struct DashboardSummary {
    qint64 total_subscribers = 0;
    qint64 total_campaigns = 0;
    qint64 active_campaigns = 0; // draft, scheduled or sending
    QDateTime calculated_at;

    nlohmann::ordered_json to_json() const;
    // Throws std::invalid_argument when a member is missing or of the wrong kind.
    static DashboardSummary from_json(const nlohmann::ordered_json& json);
};

} // namespace brevlon
