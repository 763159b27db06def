#pragma once

#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/QueueStatus.h"
#include "services/UnsubscribeLinkChooser.h"
#include "services/sending/BatchConfig.h"
#include "services/sending/BatchResult.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/RetryPolicy.h"
#include "services/sending/SendPacer.h"

#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace brevlon {

class Campaign;
class DeliveryLog;
class EmailTemplate;
class Session;
class SettingsManager;
class Subscriber;
class UnsubscribeHeaderService;
struct UnsubscribeLink;

// Sends one campaign to a list of subscribers in batches. Progress lives in
// the delivery logs: each delivery's outcome is committed as soon as the
// sender has answered, so queueing the campaign again after a stop, a
// rate-limit pause or a crash picks up where the run ended.
class BatchQueue {
  public:
    using ProgressCallback = std::function<void(int processed, int total)>;

    // The session is the caller's (not owned, used on this thread only).
    // header_service is not owned and may be null. settings: null means the
    // process-wide settings.
    BatchQueue(Session& session, std::shared_ptr<EmailSenderProtocol> sender, std::shared_ptr<RateLimiter> rate_limiter,
               RetryPolicy retry_policy = RetryPolicy(), BatchConfig config = BatchConfig(),
               const UnsubscribeHeaderService* header_service = nullptr, ProgressCallback progress_callback = {},
               SettingsManager* settings = nullptr);
    ~BatchQueue();

    // With occurrence_start (one send of a recurring series), what earlier
    // sends delivered or failed does not count: those subscribers get a new
    // delivery. Deliveries still queued are resumed either way.
    QueueStatus queue_campaign(qint64 campaign_id, const QList<qint64>& subscriber_ids,
                               const std::optional<QDateTime>& occurrence_start = std::nullopt);
    QueueStatus get_status(qint64 campaign_id);
    BatchResult process_batch(qint64 campaign_id);
    BatchResult process_all_pending(qint64 campaign_id);

    // May be called from another thread; takes effect before the next delivery.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool is_paused() const { return paused_; }

    const BatchConfig& config() const { return config_; }
    const RetryPolicy& retry_policy() const { return retry_policy_; }

  private:
    bool process_delivery(const Campaign& campaign, const std::optional<EmailTemplate>& stored_template,
                          const DeliveryLog& log, BatchResult& result);
    std::optional<EmailMessage> build_message(const Campaign& campaign,
                                              const std::optional<EmailTemplate>& stored_template,
                                              const Subscriber& subscriber, const UnsubscribeLink& link);
    SendResult send_with_retries(const EmailMessage& message, const UnsubscribeLink& link, int& attempts);
    void commit();

    Session& session_;
    std::shared_ptr<EmailSenderProtocol> sender_;
    std::shared_ptr<RateLimiter> rate_limiter_;
    RetryPolicy retry_policy_;
    BatchConfig config_;
    const UnsubscribeHeaderService* header_service_;
    ProgressCallback progress_callback_;
    SettingsManager& settings_;
    UnsubscribeLinkChooser link_chooser_;
    SendPacer pacer_;
    std::atomic<bool> paused_{false};
};

// The same queue without a progress callback.
std::unique_ptr<BatchQueue> create_batch_queue(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                                               std::shared_ptr<RateLimiter> rate_limiter,
                                               RetryPolicy retry_policy = RetryPolicy(),
                                               BatchConfig config = BatchConfig(),
                                               const UnsubscribeHeaderService* header_service = nullptr);

// A queue with the user's sending settings: batch size, pace and retry count
// from the settings store.
std::unique_ptr<BatchQueue> create_batch_queue_from_settings(Session& session,
                                                             std::shared_ptr<EmailSenderProtocol> sender,
                                                             std::shared_ptr<RateLimiter> rate_limiter,
                                                             BatchQueue::ProgressCallback progress_callback = {},
                                                             const UnsubscribeHeaderService* header_service = nullptr,
                                                             SettingsManager* settings = nullptr);

} // namespace brevlon
