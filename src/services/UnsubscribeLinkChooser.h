#pragma once

#include "services/UnsubscribeLink.h"
#include "services/UnsubscribeSettings.h"

#include <functional>
#include <optional>

namespace brevlon {

class UnsubscribeHeaderService;

// Chooses each recipient's unsubscribe link for one send run. Lives as long
// as the batch queue that owns it, and keeps the provider's Subscription
// Tracking answer for that time.
class UnsubscribeLinkChooser {
  public:
    // Asks the sender whether Subscription Tracking is on; asked at most once.
    using TrackingQuery = std::function<bool()>;
    // Creates and stores a new token for this subscriber and campaign and
    // returns its text. Database errors pass through to the queue.
    using TokenFactory = std::function<QString()>;

    // header_service is not owned and may be null (then no web links).
    explicit UnsubscribeLinkChooser(TrackingQuery tracking_query,
                                    const UnsubscribeHeaderService* header_service = nullptr,
                                    bool include_headers = true);

    UnsubscribeLink choose(const UnsubscribeSettings& settings, const QString& campaign_from_email,
                           const QString& subscriber_email, const QString& subscriber_name,
                           const TokenFactory& create_token);

  private:
    bool tracking_enabled();

    TrackingQuery tracking_query_;
    const UnsubscribeHeaderService* header_service_;
    bool include_headers_;
    std::optional<bool> tracking_enabled_;
};

} // namespace brevlon
