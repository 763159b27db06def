/*
 * Converts a campaign's counts to JSON and back through one table that pairs each key with its
 * member. Writing and reading both walk that table, so their keys cannot drift apart.
 */
#include "analytics/CampaignMetrics.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace brevlon {

namespace {

using Field = qint64 CampaignMetrics::*;

// A new count needs an entry here and a larger array size. Objects written before such a change
// then fail the size check in from_json and throw.
const std::array<std::pair<const char*, Field>, 12>& fields() {
    static const std::array<std::pair<const char*, Field>, 12> list{{
        {"campaign_id", &CampaignMetrics::campaign_id},
        {"processed", &CampaignMetrics::processed},
        {"delivered", &CampaignMetrics::delivered},
        {"dropped", &CampaignMetrics::dropped},
        {"deferred", &CampaignMetrics::deferred},
        {"bounces", &CampaignMetrics::bounces},
        {"opens", &CampaignMetrics::opens},
        {"unique_opens", &CampaignMetrics::unique_opens},
        {"clicks", &CampaignMetrics::clicks},
        {"unique_clicks", &CampaignMetrics::unique_clicks},
        {"spam_reports", &CampaignMetrics::spam_reports},
        {"unsubscribes", &CampaignMetrics::unsubscribes},
    }};
    return list;
}

} // namespace

nlohmann::ordered_json CampaignMetrics::to_json() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [name, field] : fields())
        json[name] = this->*field;
    return json;
}

CampaignMetrics CampaignMetrics::from_json(const nlohmann::ordered_json& json) {
    // Together with the lookup of each name below, the size check rules out extra keys: twelve
    // entries that include all twelve names leave no room for another.
    if (!json.is_object() || json.size() != fields().size())
        throw std::invalid_argument("campaign metrics must hold exactly the twelve counts");
    CampaignMetrics metrics;
    for (const auto& [name, field] : fields()) {
        const auto it = json.find(name);
        // A number stored as 5.0 is a float to the JSON library and is refused, even though its
        // value is whole.
        if (it == json.end() || !it->is_number_integer())
            throw std::invalid_argument(std::string("campaign metrics lack the count ") + name);
        metrics.*field = it->get<qint64>();
    }
    return metrics;
}

} // namespace brevlon
