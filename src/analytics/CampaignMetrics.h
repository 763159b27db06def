#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace brevlon {

// One campaign's counts and the six rates every analytics view shows. Rates are
// percentages, not rounded, and 0.0 whenever their denominator is 0.
struct CampaignMetrics {
    qint64 campaign_id = 0;
    qint64 processed = 0;
    qint64 delivered = 0;
    qint64 dropped = 0;
    qint64 deferred = 0;
    qint64 bounces = 0;
    qint64 opens = 0;
    qint64 unique_opens = 0;
    qint64 clicks = 0;
    qint64 unique_clicks = 0;
    qint64 spam_reports = 0;
    qint64 unsubscribes = 0;

    double delivery_rate() const { return percent(delivered, processed); }
    double open_rate() const { return percent(unique_opens, delivered); }
    double click_rate() const { return percent(unique_clicks, delivered); }
    double bounce_rate() const { return percent(bounces, processed); }
    double spam_rate() const { return percent(spam_reports, delivered); }
    double unsubscribe_rate() const { return percent(unsubscribes, delivered); }

    // The twelve counts in declared order; the rates are recomputed on reading.
    nlohmann::ordered_json to_json() const;
    // Throws std::invalid_argument unless the object holds exactly the twelve
    // counts as whole numbers.
    static CampaignMetrics from_json(const nlohmann::ordered_json& json);

    static double percent(qint64 part, qint64 whole) {
        return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole) * 100.0;
    }

    bool operator==(const CampaignMetrics&) const = default;
};

} // namespace brevlon
