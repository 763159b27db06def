#pragma once

#include "services/sendgrid/PollResult.h"
#include "services/sendgrid/SendGridClient.h"

#include <memory>

namespace brevlon {

// Asks the provider's message-activity API (kept there for 7 days) what
// messages a sender sent and how far each got, and turns the answer into
// event payloads in the webhook's shape. Failures are data (the result's
// errors), never exceptions. Query values are percent-encoded here, so an
// address with "+" reaches the provider as written.
class ActivityPoller {
  public:
    static constexpr int MAX_LIMIT = 1000;

    // Uses the client's key and endpoint over an HTTP client of its own.
    explicit ActivityPoller(const SendGridClient& client);
    ~ActivityPoller();
    ActivityPoller(const ActivityPoller&) = delete;
    ActivityPoller& operator=(const ActivityPoller&) = delete;

    PollResult poll_recent_activity(int limit = 100, const QString& from_email = QString(),
                                    const QString& to_email = QString());
    // Messages from the sender whose last event lies on or after the date of
    // `since` (default: 24 hours ago).
    PollResult poll_campaign_activity(const QString& from_email, std::optional<QDateTime> since = std::nullopt,
                                      int limit = 100);
    PollResult poll_message_events(const QString& message_id);

    // Payloads in order: per message its summary (left out when an event of the
    // list already says the same), its listed events, then the opens and clicks
    // its counts add, with ids fixed by message and position so that a later
    // poll of the same message adds nothing twice. ISO event times become
    // epoch seconds; ids keep the raw text. `campaign_id` is not used: the
    // matched delivery log decides the campaign.
    static std::vector<nlohmann::ordered_json> convert_to_event_payloads(const std::vector<ActivityMessage>& messages,
                                                                         qint64 campaign_id = 0);

    void close();

  private:
    PollResult get(const QString& query, int limit);

    std::unique_ptr<SendGridClient> client_;
};

} // namespace brevlon
