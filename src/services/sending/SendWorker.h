#pragma once

#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/SendProgress.h"
#include "services/sending/BatchResult.h"
#include "services/sending/RateLimiter.h"
#include "services/sending/RetryPolicy.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

Q_DECLARE_METATYPE(brevlon::BatchResult)

namespace brevlon {

class BatchQueue;

// Sends one campaign to the given subscribers through the batch queue. Meant
// to be moved to a QThread of its own and started from its started signal;
// run() may equally be called directly on any thread. It takes ids only and
// works in a database session it opens itself, so no record crosses threads.
class SendWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr int BATCH_SIZE = 50;

    SendWorker(qint64 campaign_id, QList<qint64> subscriber_ids, std::shared_ptr<EmailSenderProtocol> sender,
               std::shared_ptr<RateLimiter> rate_limiter, RetryPolicy retry_policy = RetryPolicy(),
               QObject* parent = nullptr);
    ~SendWorker() override;

    // One occurrence of a recurring series: see BatchQueue::queue_campaign.
    void set_occurrence_start(const std::optional<QDateTime>& start) { occurrence_start_ = start; }

    // Ends with finished or error; never throws.
    void run();
    // From any thread: the run stops after the delivery in flight. The
    // deliveries not reached stay queued for a later send.
    void cancel();
    bool is_cancelled() const { return cancelled_; }

    // How the run ended, for an owner that can no longer take the signals.
    // Read only after run() has returned (or the thread has ended).
    bool has_ended() const { return ended_; }
    const std::optional<BatchResult>& final_result() const { return final_result_; }
    const QString& failure() const { return failure_; }

  signals:
    void progress(const brevlon::SendProgress& progress);
    void batch_complete(const brevlon::BatchResult& result);
    void finished(const brevlon::BatchResult& result);
    void error(const QString& message);

  private:
    bool stop_requested() const;
    void send_all();
    void end_with_error(const QString& message);

    qint64 campaign_id_;
    QList<qint64> subscriber_ids_;
    std::shared_ptr<EmailSenderProtocol> sender_;
    std::shared_ptr<RateLimiter> rate_limiter_;
    RetryPolicy retry_policy_;
    std::optional<QDateTime> occurrence_start_;
    std::atomic<bool> cancelled_{false};
    // The queue exists only while run() works; cancel() pauses it.
    std::mutex queue_mutex_;
    BatchQueue* queue_ = nullptr;
    std::atomic<bool> ended_{false};
    std::optional<BatchResult> final_result_;
    QString failure_;
};

} // namespace brevlon
