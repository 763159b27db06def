#pragma once

#include "services/UnsubscribeLinkChooser.h"
#include "services/sending/BatchConfig.h"
#include "services/sending/BatchResult.h"
#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/QueueStatus.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/RetryPolicy.h"
#include "services/sending/SendPacer.h"

#include <QHash>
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
class TransferLane;
class UnsubscribeHeaderService;
struct UnsubscribeLink;

// Sends one campaign to a list of subscribers in batches. Progress lives in
// the delivery logs: a delivery is claimed (committed as "outcome unknown")
// before its message is handed over and its answer recorded after, so
// queueing the campaign again after a stop, a rate-limit pause or a crash
// picks up where the run ended and never repeats a message silently. With a
// sender that transfers in the background, the next message is prepared
// while the current one is on the wire.
class BatchQueue {
  public:
    using ProgressCallback = std::function<void(int processed, int total)>;
    // Asked before every delivery and during waits; true ends the run there.
    using StopCheck = std::function<bool()>;
    using BatchCallback = std::function<void(const BatchResult& batch)>;

    // The session is the caller's (not owned, used on this thread only).
    // header_service is not owned and may be null. settings: null means the
    // process-wide settings.
    BatchQueue(Session& session, std::shared_ptr<EmailSenderProtocol> sender, std::shared_ptr<RateLimiter> rate_limiter,
               RetryPolicy retry_policy = RetryPolicy(), BatchConfig config = BatchConfig(),
               const UnsubscribeHeaderService* header_service = nullptr, ProgressCallback progress_callback = {},
               SettingsManager* settings = nullptr);
    ~BatchQueue();

    // New subscribers get a delivery; failed deliveries go back to the queue,
    // those with an unknown outcome only when resend_unknown says the user
    // agreed to send them again. With occurrence_start (one send of a
    // recurring series), what earlier sends delivered or failed does not
    // count: those subscribers get a new delivery. Deliveries still queued
    // are resumed either way.
    QueueStatus queue_campaign(qint64 campaign_id, const QList<qint64>& subscriber_ids, bool resend_unknown = false,
                               const std::optional<QDateTime>& occurrence_start = std::nullopt);
    QueueStatus get_status(qint64 campaign_id);
    BatchResult process_batch(qint64 campaign_id);
    // Batches until nothing is queued, the daily limit is reached or a stop
    // is asked for; after_batch hears of each batch as it ends. The
    // campaign's content is read once, when the run starts: an edit during
    // the run never reaches part of the recipients.
    BatchResult process_all_pending(qint64 campaign_id, StopCheck stop_requested = {}, BatchCallback after_batch = {});

    // May be called from another thread; takes effect before the next delivery.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool is_paused() const { return paused_; }

    const BatchConfig& config() const { return config_; }
    const RetryPolicy& retry_policy() const { return retry_policy_; }

  private:
    // The campaign and its stored template as one run sends them.
    struct RunContent;
    std::unique_ptr<RunContent> load_content(qint64 campaign_id);
    bool should_stop() const { return paused_ || (stop_requested_ && stop_requested_()); }
    // Sleeps in short slices so that a stop does not wait out a back-off.
    // False when a stop cut the wait short.
    bool wait_interruptibly(double seconds) const;
    // A claimed delivery whose message is ready for, or on, the wire; and
    // one the server has answered. Walk: the batch being worked through.
    struct Pending;
    struct Answered;
    struct Walk;
    // The next delivery of the batch that can be handed over, its message
    // prepared and the delivery claimed; deliveries settled on the way (no
    // subscriber, no consent, no message) are recorded and daily-limit skips
    // counted. Nothing when the batch has none to hand over now; `in_flight`
    // messages not yet answered count against the daily limit.
    std::optional<Pending> ready_next(Walk& walk, int in_flight);
    std::optional<Pending> prepare_delivery(const RunContent& content, const DeliveryLog& log, BatchResult& result);
    // Waits for the answer to what the lane is sending, trying again as the
    // retry policy says. Nothing when a stop came during a wait before a retry.
    std::optional<SendResult> finish_transfer(TransferLane& lane, const Pending& pending, int& attempts);
    void settle(Answered& answered, Walk& walk);
    void record_outcome(const Pending& pending, const std::optional<SendResult>& outcome, int attempts,
                        BatchResult& result);
    bool limit_allows(int in_flight);
    void report(const Walk& walk) const;
    void commit_and_report(Walk& walk);
    // An answer that every later delivery of the run would get too.
    static bool ends_run(const SendResult& outcome);
    static bool counts_against_limit(const std::optional<SendResult>& outcome);
    std::optional<EmailMessage> build_message(const Campaign& campaign,
                                              const std::optional<EmailTemplate>& stored_template,
                                              const Subscriber& subscriber, const UnsubscribeLink& link);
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
    StopCheck stop_requested_;
    // Per campaign, the last delivery a batch took: batches walk the queue by id.
    QHash<qint64, qint64> cursors_;
    // Set while process_all_pending runs.
    std::unique_ptr<RunContent> run_content_;
};

// The same queue without a progress callback.
std::unique_ptr<BatchQueue> create_batch_queue(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                                               std::shared_ptr<RateLimiter> rate_limiter,
                                               RetryPolicy retry_policy = RetryPolicy(),
                                               BatchConfig config = BatchConfig(),
                                               const UnsubscribeHeaderService* header_service = nullptr);

} // namespace brevlon
