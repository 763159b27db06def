#pragma once

#include "repositories/DeliveryLogRepository.h"
#include "services/events/EventSyncService.h"
#include "services/events/SimulationConfig.h"
#include "services/events/SimulationResult.h"

#include <functional>

namespace brevlon {

// Believable provider events for a sent campaign, so analytics can be tried
// without the provider's activity API. For each log in "sent" it draws
// bounce, spam report, delivery, open and click, and feeds the payloads
// through the event sync. Simulated events carry ids beginning "sim_", and
// each names the log it was made for, so a shared "unknown" message id never
// mixes logs up. Works in the caller's session and never commits.
class EventSimulator {
  public:
    using Progress = std::function<void(qint64 current, qint64 total)>;

    explicit EventSimulator(Session& session, SimulationConfig config = SimulationConfig());

    void set_progress_callback(Progress callback) { progress_ = std::move(callback); }
    SimulationResult simulate_campaign_events(qint64 campaign_id,
                                              const std::optional<SimulationConfig>& config = std::nullopt);
    // One payload of "delivered", "open", "click" or "bounce", stamped now,
    // processed at once for the log's campaign.
    EventSyncResult simulate_single_event(const DeliveryLog& log, const QString& event_type);

    // Removes the campaign's simulated events only, and returns to "sent" only
    // the logs the simulation moved and no real event touched.
    SimulationReset reset_simulation(qint64 campaign_id);
    // Whether the campaign has provider events that were not simulated (the
    // caller asks before simulating over them).
    bool has_real_events(qint64 campaign_id);

  private:
    std::vector<nlohmann::ordered_json> events_for(const DeliveryLog& log, const SimulationConfig& config);
    std::optional<QString> address_of(qint64 subscriber_id);

    Session& session_;
    SimulationConfig config_;
    DeliveryLogRepository logs_;
    EventSyncService sync_;
    Progress progress_;
};

} // namespace brevlon
