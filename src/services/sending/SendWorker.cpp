/*
 * Runs one campaign send from start to end and reports how it ended by a signal and a stored
 * result. run() wraps send_all(), which opens a session, builds a queue on it, queues the
 * recipients and works through them, emitting progress after each batch. cancel() reaches the
 * queue from another thread through queue_, guarded by queue_mutex_; cancelled_ and the thread's
 * interruption flag are polled as well. The result or failure text is written before ended_ is
 * set, so an owner that sees has_ended() finds it complete.
 */
#include "services/sending/SendWorker.h"

#include "database/Database.h"
#include "services/sending/BatchQueue.h"
#include "utils/Logger.h"

#include <QThread>

#include <exception>
#include <stdexcept>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.send_worker"));

SendProgress progress_from(const QueueStatus& status) {
    SendProgress progress;
    progress.sent = status.sent;
    progress.failed = status.failed;
    progress.remaining = status.remaining;
    progress.total = status.total;
    return progress;
}

} // namespace

SendWorker::SendWorker(qint64 campaign_id, QList<qint64> subscriber_ids, std::shared_ptr<EmailSenderProtocol> sender,
                       std::shared_ptr<RateLimiter> rate_limiter, SendQueueFactory queues, QObject* parent)
    : QObject(parent), campaign_id_(campaign_id), subscriber_ids_(std::move(subscriber_ids)),
      sender_(std::move(sender)), rate_limiter_(std::move(rate_limiter)), queues_(queues) {
    // Queued connections carry signal arguments from one thread to another and need their types
    // registered with Qt's meta-type system at run time.
    qRegisterMetaType<SendProgress>();
    qRegisterMetaType<BatchResult>();
}

SendWorker::~SendWorker() = default;

void SendWorker::cancel() {
    // The flag goes up before the lock is taken: if no queue is attached yet, send_all() finds the
    // flag when it attaches one. Holding the lock through pause() keeps the queue from being
    // destroyed meanwhile, since detaching it needs the same lock.
    cancelled_ = true;
    std::lock_guard lock(queue_mutex_);
    if (queue_)
        queue_->pause();
}

bool SendWorker::stop_requested() const {
    return cancelled_ || QThread::currentThread()->isInterruptionRequested();
}

void SendWorker::run() {
    try {
        send_all();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Send worker error: %1").arg(text));
        end_with_error(text);
    } catch (...) {
        logger.error(QStringLiteral("Send worker error: unknown failure"));
        end_with_error(QStringLiteral("Unknown error"));
    }
}

void SendWorker::end_with_error(const QString& message) {
    failure_ = message;
    ended_ = true;
    emit error(message);
}

void SendWorker::send_all() {
    if (!sender_ || !rate_limiter_)
        throw std::invalid_argument("Email service is not configured");

    // Checked before a session is opened or anything is queued, so a refusal here leaves the
    // campaign's deliveries as they were.
    if (!queues_.can_keep_daily_count())
        throw std::runtime_error("Sending did not start: today's send count cannot be saved (the settings file cannot "
                                 "be written), so the daily limit could be overrun after a restart");
    std::unique_ptr<Session> session = Database::get_session();
    // The session is closed on every way out; what a failed batch left
    // uncommitted is rolled back with it.
    struct SessionCloser {
        Session& session;
        ~SessionCloser() {
            try {
                session.close();
            } catch (...) {
            }
        }
    } closer{*session};

    const std::unique_ptr<BatchQueue> owned_queue = queues_.create(*session, sender_, rate_limiter_);
    BatchQueue& queue = *owned_queue;
    {
        std::lock_guard lock(queue_mutex_);
        queue_ = &queue;
        if (cancelled_)
            queue.pause();
    }
    // Declared after the queue and the session closer, so it is destroyed first: queue_ is
    // cleared, then the queue goes, then the session it works on is closed.
    struct QueueDetach {
        SendWorker& worker;
        ~QueueDetach() {
            std::lock_guard lock(worker.queue_mutex_);
            worker.queue_ = nullptr;
        }
    } detach{*this};

    logger.info(
        QStringLiteral("Starting send of campaign %1 to %2 recipients").arg(campaign_id_).arg(subscriber_ids_.size()));
    const QueueStatus queued = queue.queue_campaign(campaign_id_, subscriber_ids_, resend_unknown_, occurrence_start_);
    SendProgress first;
    first.remaining = queued.remaining;
    first.total = queued.total;
    emit progress(first);

    if (stop_requested()) {
        end_with_error(QStringLiteral("Send cancelled before processing started"));
        return;
    }

    BatchResult total = queue.process_all_pending(
        campaign_id_, [this] { return stop_requested(); },
        [this, &queue](const BatchResult& batch) {
            emit batch_complete(batch);
            emit progress(progress_from(queue.get_status(campaign_id_)));
        });
    const QueueStatus status = queue.get_status(campaign_id_);
    // Work is left although nobody stopped the run: with 120 queued, 20 remaining and can_send()
    // now false, the result carries "Daily rate limit reached. 20 emails remaining." The run still
    // ends with finished, not error.
    if (status.remaining > 0 && !stop_requested() && !rate_limiter_->can_send())
        total.errors << QStringLiteral("Daily rate limit reached. %1 emails remaining.").arg(status.remaining);
    logger.info(QStringLiteral("Send of campaign %1 ended: %2 sent, %3 failed, %4 skipped%5")
                    .arg(campaign_id_)
                    .arg(total.sent)
                    .arg(total.failed)
                    .arg(total.skipped)
                    .arg(stop_requested() ? QStringLiteral(" (stopped)") : QString()));
    final_result_ = total;
    ended_ = true;
    emit finished(total);
}

} // namespace brevlon
