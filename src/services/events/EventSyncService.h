#pragma once

#include "models/DeliveryStatus.h"
#include "models/EmailEventType.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/EmailEventRepository.h"
#include "services/events/DeliveryLogMatcher.h"
#include "services/events/EventSyncResult.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace brevlon {

// Which delivery status an event moves a log to; other types move nothing.
const std::map<EmailEventType, DeliveryStatus>& event_to_delivery_status();

// Stores provider event payloads (webhook shape) as events, each once, and
// moves the delivery log they belong to along its status chain. An event
// takes its campaign from that log; a payload that matches no log of this
// installation is skipped, not stored. Works in the caller's session and
// never commits.
class EventSyncService {
  public:
    using Payload = nlohmann::ordered_json;

    explicit EventSyncService(Session& session);

    // `delivery_log_id` names the log directly (the simulator knows it);
    // otherwise the payload's "sg_message_id" finds it. `campaign_id` is kept
    // for the log line only: the matched log decides the campaign.
    EventSyncResult process_event(const Payload& payload, qint64 campaign_id,
                                  std::optional<qint64> delivery_log_id = std::nullopt);
    EventSyncResult process_events(const std::vector<Payload>& payloads, qint64 campaign_id);
    // Re-applies the campaign's stored events to its logs; returns how many logs changed.
    qint64 sync_delivery_from_events(qint64 campaign_id);

  private:
    // Applies the event's status, with the steps it implies (an open or
    // unsubscribe means the message was delivered, a click that it was
    // opened). A missing reason (`has_reason` false) gets the default text;
    // an empty one leaves the stored message as it was.
    bool update_delivery_log(DeliveryLog& log, const QString& event_type, bool has_reason, const QString& reason);
    std::optional<qint64> subscriber_id_for(const QString& email);

    Session& session_;
    EmailEventRepository events_;
    DeliveryLogRepository logs_;
    DeliveryLogMatcher matcher_;
};

} // namespace brevlon
