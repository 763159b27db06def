/*
 * Takes a campaign's deliveries from queued to a recorded outcome. queue_campaign makes or
 * re-queues the log rows; process_all_pending then calls process_batch until no row is left or
 * something stops the run. Inside a batch, a row that can be sent passes through ready_next and
 * prepare_delivery (checks, message, claim), a commit, the transfer lane, finish_transfer with its
 * retries, and settle, which puts the outcome in place of the claim. The commit has to stay
 * between claim and transfer: it is what marks an interrupted message as possibly sent.
 * should_stop and limit_allows can end the batch early.
 */
#include "services/sending/BatchQueue.h"

#include "database/PragmaOverride.h"
#include "models/Campaign.h"
#include "models/DeliveryLog.h"
#include "models/EmailTemplate.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/EmailTemplateRepository.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/UnsubscribeTokenRepository.h"
#include "services/SettingsManager.h"
#include "services/UnsubscribeSettings.h"
#include "services/sending/OutcomeUnknown.h"
#include "services/sending/RetryState.h"
#include "services/sending/SendTimeTokens.h"
#include "services/sending/TransferLane.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brevlon {

// stored_template stays empty when the campaign names no template or the named one is not found;
// build_message then uses the campaign's own body and subject.
struct BatchQueue::RunContent {
    qint64 campaign_id;
    Campaign campaign;
    std::optional<EmailTemplate> stored_template;
};

// Owns the prepared message through a pointer, so the lane can go on using it while the Pending
// itself is moved from `next` to `current` and into an Answered.
struct BatchQueue::Pending {
    qint64 log_id = 0;
    QString email;
    std::unique_ptr<PreparedSend> prepared;
};

struct BatchQueue::Answered {
    Pending pending;
    // Nothing when a stop came during the wait before a retry.
    std::optional<SendResult> outcome;
    int attempts = 0;
};

// index is the next row to look at and cursor the id of the last row taken; the two part ways when
// the daily limit skips a row.
struct BatchQueue::Walk {
    const RunContent& content;
    const std::vector<DeliveryLog>& batch;
    size_t index;
    qint64& cursor;
    BatchResult& result;
    // An outcome recorded since the last progress report.
    bool report_due = false;
};

namespace {

const Logger logger = Logger::module(QStringLiteral("services.sendgrid.batch_queue"));

constexpr const char* PLACEHOLDER_SENDER = "noreply@example.com";
constexpr const char* DEFAULT_SENDER_NAME = "Email Campaign";

HeaderList header_list(const QMap<QString, QString>& headers) {
    HeaderList out;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

} // namespace

// Members are initialised in the order the header declares them. By the time link_chooser_ is
// built the sender parameter has been moved from, so its lambda copies sender_ instead. The pacer
// waits through wait_interruptibly, which takes seconds: 250 ms is passed on as 0.25, and a stop
// can cut the wait short.
BatchQueue::BatchQueue(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                       std::shared_ptr<RateLimiter> rate_limiter, RetryPolicy retry_policy, BatchConfig config,
                       const UnsubscribeHeaderService* header_service, ProgressCallback progress_callback,
                       SettingsManager* settings)
    : session_(session), sender_(std::move(sender)), rate_limiter_(std::move(rate_limiter)),
      retry_policy_(std::move(retry_policy)), config_(config), header_service_(header_service),
      progress_callback_(std::move(progress_callback)), settings_(settings ? *settings : get_settings_manager()),
      link_chooser_([sender = sender_] { return sender && sender->is_subscription_tracking_enabled(); }, header_service,
                    config.include_unsubscribe_headers),
      pacer_(config.max_per_second, {},
             [this](qint64 msec) { wait_interruptibly(static_cast<double>(msec) / 1000.0); }) {
    logger.info(QStringLiteral("BatchQueue initialized (batch_size=%1, max_retries=%2)")
                    .arg(config_.batch_size)
                    .arg(retry_policy_.max_retries));
}

// Defined here, where RunContent is complete: the unique_ptr to it could not be destroyed from the
// header, which only declares the struct.
BatchQueue::~BatchQueue() = default;

// The last check comes after the time is up, so a stop during the final slice still gives false.
// With 0 seconds the loop is passed over and that check alone decides.
bool BatchQueue::wait_interruptibly(double seconds) const {
    constexpr qint64 SLICE_MS = 50;
    QElapsedTimer timer;
    timer.start();
    const qint64 total_ms = std::llround(seconds * 1000.0);
    while (timer.elapsed() < total_ms) {
        if (should_stop())
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min(SLICE_MS, total_ms - timer.elapsed())));
    }
    return !should_stop();
}

void BatchQueue::commit() {
    session_.commit();
}

// For ids 1, 2, 2, 3, 4, where 1 failed with a known outcome, 3 was sent and 2 and 4 have no row,
// the counts are 1 re-queued, 3 queued (2 twice, and 4) and 5 - 3 - 1 = 1 skipped.
QueueStatus BatchQueue::queue_campaign(qint64 campaign_id, const QList<qint64>& subscriber_ids, bool resend_unknown,
                                       const std::optional<QDateTime>& occurrence_start) {
    DeliveryLogRepository logs(session_);
    // The first log of each subscriber, as the pair look-up would find it.
    QHash<qint64, DeliveryLog> existing;
    for (DeliveryLog& log : logs.get_by_campaign(campaign_id)) {
        // Queued rows pass this filter whatever their age, so a delivery an earlier occurrence
        // left unsent is resumed and not created a second time.
        if (occurrence_start && log.status() != QLatin1String("queued") && log.created_at() < *occurrence_start)
            continue; // the outcome of an earlier occurrence
        if (!existing.contains(log.subscriber_id()))
            existing.insert(log.subscriber_id(), log);
    }

    int queued = 0;
    int requeued = 0;
    QList<qint64> new_ids;
    QSet<qint64> seen_new;
    for (const qint64 subscriber_id : subscriber_ids) {
        if (seen_new.contains(subscriber_id)) {
            ++queued; // the second occurrence finds the log the first one made
            continue;
        }
        auto it = existing.find(subscriber_id);
        if (it == existing.end()) {
            new_ids << subscriber_id;
            seen_new.insert(subscriber_id);
            ++queued;
            continue;
        }
        // A reference into the hash: once a failed row is set to queued below, a repeat of the
        // same id sees the new status and is counted as queued, not re-queued twice.
        DeliveryLog& log = it.value();
        const QString status = log.status();
        // A failed row with an unknown outcome matches neither branch unless resend_unknown is
        // set; it stays as it is and falls into the skipped count.
        if (status == QLatin1String("failed") && (resend_unknown || !is_outcome_unknown(log.error_message()))) {
            // Back to the queue past the transition table: failed is otherwise final.
            log.set_status(DeliveryStatus::QUEUED);
            log.set_error_message(QString());
            log.set_timestamp(utc_now());
            logs.update(log);
            ++requeued;
        } else if (status == QLatin1String("queued")) {
            ++queued;
        }
    }
    if (!new_ids.isEmpty())
        logs.create_batch_deliveries(campaign_id, new_ids);
    cursors_.remove(campaign_id); // re-queued deliveries may lie behind it
    commit();
    const int skipped = static_cast<int>(subscriber_ids.size()) - queued - requeued;
    logger.info(QStringLiteral("Queued %1 new, re-queued %2 failed, skipped %3 sent for campaign %4")
                    .arg(queued)
                    .arg(requeued)
                    .arg(skipped)
                    .arg(campaign_id));
    return get_status(campaign_id);
}

// delivered, opened and clicked are later stages of a sent message, so 3 sent, 2 delivered and 1
// opened make 6 sent. A status missing from the map counts as 0.
QueueStatus BatchQueue::get_status(qint64 campaign_id) {
    const QMap<QString, qint64> stats = DeliveryLogRepository(session_).get_campaign_stats(campaign_id);
    auto count = [&stats](const char* key) { return static_cast<int>(stats.value(QLatin1String(key))); };
    QueueStatus status;
    status.total = count("total");
    status.sent = count("sent") + count("delivered") + count("opened") + count("clicked");
    status.failed = count("failed") + count("bounced");
    status.remaining = count("queued");
    status.is_paused = paused_;
    status.rate_limit_remaining = rate_limiter_ ? rate_limiter_->get_remaining() : 0;
    return status;
}

BatchResult BatchQueue::process_batch(qint64 campaign_id) {
    BatchResult result;
    if (paused_) {
        logger.info(QStringLiteral("Queue is paused, skipping batch"));
        return result;
    }
    // Deliveries this run leaves queued (stopped before a retry) lie behind
    // the cursor and wait for the next run; skipped ones (daily limit) do not.
    qint64& cursor = cursors_[campaign_id];
    // At least one row is asked for even with a batch size of 0 or less, since an empty batch
    // reads as the end of the queue. cursor is a reference into cursors_, so a progress callback
    // must not call queue_campaign, which removes entries.
    const std::vector<DeliveryLog> batch =
        DeliveryLogRepository(session_).get_queued_after(campaign_id, cursor, std::max(1, config_.batch_size));
    if (batch.empty())
        return result;
    const int batch_size = static_cast<int>(batch.size());
    // Set before any row is tried: process_all_pending ends on a total of 0, so a batch that found
    // rows must say so even if it settles none.
    result.total = batch_size;

    std::unique_ptr<RunContent> loaded;
    const RunContent* content = run_content_.get();
    if (!content || content->campaign_id != campaign_id) {
        loaded = load_content(campaign_id);
        content = loaded.get();
    }
    if (!content) {
        logger.error(QStringLiteral("Campaign %1 not found").arg(campaign_id));
        result.failed = batch_size;
        return result;
    }

    Walk walk{*content, batch, 0, cursor, result};
    // Declared before the lane, which lets go of the message it may be
    // sending before these end.
    std::optional<Pending> current;
    std::optional<Pending> next;
    std::optional<Answered> answered;
    TransferLane lane(*sender_, sender_->transfers_in_background());
    // With rows A and B and a background lane, the first pass claims and starts A; the second
    // claims B while A is on the wire, waits for A's answer, starts B and only then records A; the
    // third waits for B, records it and ends the loop. Without a background lane, B is not made
    // ready until A has been answered, recorded and committed.
    while (true) {
        // In the background the next message is made ready while the
        // current one is on the wire.
        if (!current || lane.in_background())
            next = ready_next(walk, current ? 1 : 0);
        // A claim reaches the file before its message is handed over.
        commit_and_report(walk);
        if (current) {
            Answered done{std::move(*current), std::nullopt, 0};
            current.reset();
            // A refusal that ends the run pauses the queue until resume(). The pause also holds
            // back a message already claimed as `next`: the should_stop check before its start
            // releases it.
            done.outcome = finish_transfer(lane, done.pending, done.attempts);
            if (done.outcome && ends_run(*done.outcome))
                pause();
            const bool counts = counts_against_limit(done.outcome);
            if (lane.in_background()) {
                answered = std::move(done);
            } else {
                settle(done, walk);
                commit_and_report(walk);
            }
            // In the background this is a second try, as ready_next may have declined only because
            // of the message on the wire. With 1 send left and A in flight it returns nothing; if
            // A then fails for good, B may go. If A counts, it is still passed as 1, since the
            // rate limiter has not heard of it yet.
            if (!next) {
                next = ready_next(walk, answered && counts ? 1 : 0);
                commit_and_report(walk);
            }
        }
        if (next) {
            // A stop can end this wait early, so should_stop has to be asked after it.
            pacer_.wait_turn();
            if (should_stop()) {
                // Never handed over: back to the queue for the next run.
                DeliveryLogRepository(session_).release_claim(next->log_id);
                next.reset();
            } else {
                lane.start(*next->prepared);
            }
        }
        // The answer is recorded while the next message is on the wire; the
        // next claim's commit writes it.
        if (answered) {
            settle(*answered, walk);
            answered.reset();
        }
        current = std::move(next);
        next.reset();
        if (!current)
            break;
    }
    commit_and_report(walk);
    return result;
}

void BatchQueue::commit_and_report(Walk& walk) {
    // Listeners hear of an outcome once it is in the file.
    commit();
    if (walk.report_due) {
        walk.report_due = false;
        report(walk);
    }
}

// Deliveries put back in the queue are in none of the three counts, so the last report of a
// stopped batch can stay below its total.
void BatchQueue::report(const Walk& walk) const {
    if (progress_callback_)
        progress_callback_(walk.result.sent + walk.result.failed + walk.result.skipped,
                           static_cast<int>(walk.batch.size()));
}

// Messages in flight are not yet known to the rate limiter: with 2 sends left and 1 in flight
// another may go (2 > 1), with 1 left it may not.
bool BatchQueue::limit_allows(int in_flight) {
    return in_flight == 0 ? rate_limiter_->can_send() : rate_limiter_->get_remaining() > in_flight;
}

// One call can settle several unsendable rows before it returns a claimed one. Getting nothing
// does not prove the batch used up: a stop, or the limit with a message in flight, leaves the
// current row untaken for a later call.
std::optional<BatchQueue::Pending> BatchQueue::ready_next(Walk& walk, int in_flight) {
    while (walk.index < walk.batch.size()) {
        if (should_stop())
            return std::nullopt;
        if (!limit_allows(in_flight)) {
            if (in_flight > 0)
                return std::nullopt; // decided once the message on the wire is answered
            // The cursor stays where it is, so a later batch finds the skipped row again. With
            // pause_on_rate_limit off, the loop goes on to count the following rows as skipped
            // while the limit holds.
            ++walk.index;
            walk.result.add_skipped();
            if (config_.pause_on_rate_limit) {
                logger.warning(QStringLiteral("Rate limit reached, pausing queue"));
                pause();
                report(walk);
                return std::nullopt;
            }
            report(walk);
            continue;
        }
        // Both positions move before the delivery is tried, so a row that fails or is put back is
        // not taken again by the next batch.
        const DeliveryLog& log = walk.batch[walk.index++];
        walk.cursor = *log.id();
        if (std::optional<Pending> pending = prepare_delivery(walk.content, log, walk.result))
            return pending;
        walk.report_due = true;
        commit_and_report(walk);
    }
    return std::nullopt;
}

std::unique_ptr<BatchQueue::RunContent> BatchQueue::load_content(qint64 campaign_id) {
    std::optional<Campaign> campaign = CampaignRepository(session_).get_by_id(campaign_id);
    if (!campaign)
        return nullptr;
    std::optional<EmailTemplate> stored_template;
    if (campaign->template_id())
        stored_template = EmailTemplateRepository(session_).get_by_id(*campaign->template_id());
    return std::make_unique<RunContent>(RunContent{campaign_id, std::move(*campaign), std::move(stored_template)});
}

BatchResult BatchQueue::process_all_pending(qint64 campaign_id, StopCheck stop_requested, BatchCallback after_batch) {
    // Each delivery commits: with the default window the log is copied back
    // into the database every few hundred messages, each copy writing the
    // same index pages again. A wider window for the run (at most ~40 MB of
    // log) copies them once per many changes; durability is the same.
    const PragmaOverride checkpoints(session_, QStringLiteral("wal_autocheckpoint"), QStringLiteral("10000"));
    stop_requested_ = std::move(stop_requested);
    run_content_ = load_content(campaign_id);
    // A later lone process_batch reads the content afresh, even after a throw.
    struct ContentReset {
        BatchQueue& queue;
        ~ContentReset() { queue.run_content_.reset(); }
    } content_reset{*this};
    BatchResult total;
    while (true) {
        if (should_stop()) {
            logger.info(QStringLiteral("Queue paused, stopping processing"));
            break;
        }
        const BatchResult batch = process_batch(campaign_id);
        if (batch.total == 0) {
            logger.info(QStringLiteral("All emails processed for campaign %1").arg(campaign_id));
            break;
        }
        total += batch;
        if (after_batch)
            after_batch(batch);
        // Rows skipped for the limit stay ahead of the cursor. With pause_on_rate_limit off and no
        // break here, the next batch would read the same rows, skip them again, and so on until
        // the limit lifts.
        if (!rate_limiter_->can_send()) {
            logger.warning(QStringLiteral("Rate limit reached, stopping processing"));
            break;
        }
    }
    // A later lone process_batch must not ask the check of a run that has ended; what it refers to
    // may be gone.
    stop_requested_ = {};
    logger.info(QStringLiteral("Completed processing campaign %1: %2 sent, %3 failed, %4 skipped")
                    .arg(campaign_id)
                    .arg(total.sent)
                    .arg(total.failed)
                    .arg(total.skipped));
    return total;
}

// The claim comes last, so the refusals before it are recorded as failures with their own reason
// and not as unknown outcomes. When the claim itself does not succeed, nothing is recorded or
// counted here.
std::optional<BatchQueue::Pending> BatchQueue::prepare_delivery(const RunContent& content, const DeliveryLog& log,
                                                                BatchResult& result) {
    DeliveryLogRepository logs(session_);
    const qint64 log_id = *log.id();
    const std::optional<Subscriber> subscriber = SubscriberRepository(session_).get_by_id(log.subscriber_id());
    if (!subscriber) {
        logs.record_failed(log_id, QStringLiteral("Subscriber not found"));
        result.add_failure(QStringLiteral("Subscriber %1 not found").arg(log.subscriber_id()));
        return std::nullopt;
    }
    // Logs queued by an earlier, interrupted run outlive the recipient list
    // they came from; consent withdrawn since then must still hold.
    if (!subscriber->has_consent()) {
        logs.record_failed(log_id, QStringLiteral("Consent withdrawn"));
        result.add_failure(subscriber->email() + QStringLiteral(": Consent withdrawn"));
        logger.warning(QStringLiteral("Not sending to %1: consent withdrawn since queueing").arg(subscriber->email()));
        return std::nullopt;
    }

    const Campaign& campaign = content.campaign;
    const qint64 campaign_id = *campaign.id();
    const qint64 subscriber_id = *subscriber->id();
    // create_for_send sits in a callback, so a token is made only if the chooser asks for one.
    UnsubscribeTokenRepository tokens(session_);
    const UnsubscribeLink link = link_chooser_.choose(
        UnsubscribeSettings::read(settings_), campaign.from_email(), subscriber->email(), subscriber->name(),
        [&] { return tokens.create_for_send(subscriber_id, campaign_id).token(); });

    const std::optional<EmailMessage> message = build_message(campaign, content.stored_template, *subscriber, link);
    if (!message) {
        logs.record_failed(log_id, QStringLiteral("Failed to build email message"));
        result.add_failure(QStringLiteral("Failed to build message for ") + subscriber->email());
        return std::nullopt;
    }
    std::unique_ptr<PreparedSend> prepared;
    try {
        prepared = sender_->prepare(*message, header_list(link.headers));
    } catch (const std::exception& e) {
        // Senders answer with results; this only guards against one that throws.
        const QString error = QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what());
        logs.record_failed(log_id, error);
        result.add_failure(subscriber->email() + QStringLiteral(": ") + error);
        return std::nullopt;
    }
    // The text stored with the claim starts with OUTCOME_UNKNOWN_ERROR, so after a crash in
    // mid-transfer the row already reads as unknown, and queue_campaign leaves it alone unless
    // resend_unknown is set.
    if (!logs.claim_for_transfer(log_id, OUTCOME_UNKNOWN_ERROR + QStringLiteral(": the run ended while the message "
                                                                                "was being handed over"))) {
        logger.warning(QStringLiteral("Delivery %1 left the queue during the run; not sent").arg(log_id));
        return std::nullopt;
    }
    return Pending{log_id, subscriber->email(), std::move(prepared)};
}

// Expects a transfer already started on the lane. Each round waits for the answer, asks the policy
// whether its status is worth another try, backs off and starts the same prepared message again. A
// next message claimed meanwhile has to wait until this returns.
std::optional<SendResult> BatchQueue::finish_transfer(TransferLane& lane, const Pending& pending, int& attempts) {
    RetryState state;
    while (true) {
        attempts = state.attempt;
        SendResult result = lane.wait();
        if (result.success)
            return result;
        state.record_attempt(result.status);
        if (!retry_policy_.should_retry(result.status, state.attempt))
            return result;
        const double delay = retry_policy_.get_delay(state.attempt);
        if (retry_policy_.sleeper)
            retry_policy_.wait_before_retry(state.attempt);
        else if (!wait_interruptibly(delay))
            return std::nullopt;
        state.increment(delay);
        logger.info(QStringLiteral("Retrying email to %1 (attempt %2/%3)")
                        .arg(pending.email)
                        .arg(state.attempt)
                        .arg(retry_policy_.max_retries));
        lane.start(*pending.prepared);
    }
}

bool BatchQueue::ends_run(const SendResult& outcome) {
    // Every later delivery would fail the same way, and each refused login
    // brings an account lock-out closer.
    return outcome.status == SendStatus::UNAUTHORIZED || outcome.status == SendStatus::INSECURE;
}

bool BatchQueue::counts_against_limit(const std::optional<SendResult>& outcome) {
    // A message whose outcome is unknown may have gone out.
    return outcome && (outcome->success || outcome->status == SendStatus::OUTCOME_UNKNOWN);
}

void BatchQueue::settle(Answered& answered, Walk& walk) {
    // Until this call the rate limiter knows nothing of the message, which is why process_batch
    // passes it to ready_next as in flight.
    if (counts_against_limit(answered.outcome))
        rate_limiter_->record_send();
    record_outcome(answered.pending, answered.outcome, answered.attempts, walk.result);
    walk.report_due = true;
}

// Each way out replaces the claim, by a sent or failed record or by releasing it. A path that left
// it would show an unknown outcome although the answer is known.
void BatchQueue::record_outcome(const Pending& pending, const std::optional<SendResult>& outcome, int attempts,
                                BatchResult& result) {
    DeliveryLogRepository logs(session_);
    if (!outcome) {
        // Stopped while waiting to try again: nothing was accepted, so the
        // delivery goes back to the queue for the next run.
        logs.release_claim(pending.log_id);
        logger.info(QStringLiteral("Send to %1 left queued: stopped before its retry").arg(pending.email));
        return;
    }
    const SendResult& sent = *outcome;
    if (sent.success) {
        logs.record_sent(pending.log_id, sent.message_id.isEmpty() ? QStringLiteral("unknown") : sent.message_id);
        if (attempts > 1) {
            logger.info(QStringLiteral("Email sent to %1 after %2 retries").arg(pending.email).arg(attempts - 1));
            result.add_retry_success();
        } else {
            result.add_success();
        }
        return;
    }
    // Has to come before the failure cases below: recorded as failed, the delivery would leave the
    // queue. Only the error text goes into the result, no count.
    if (ends_run(sent)) {
        // The run ends here (see ends_run), nothing lost: this delivery too
        // goes back to the queue.
        logs.release_claim(pending.log_id);
        logger.warning(QStringLiteral("Ending the run at %1: %2").arg(pending.email, sent.error_message));
        result.errors << sent.error_message;
        return;
    }
    QString error =
        sent.error_message.isEmpty() ? QStringLiteral("Failed: ") + enum_value(sent.status) : sent.error_message;
    // queue_campaign tells unknown outcomes from plain failures by the error text, so a sender's
    // own wording, say "connection lost", is stored behind OUTCOME_UNKNOWN_ERROR. A text already
    // marked is not marked twice.
    if (sent.status == SendStatus::OUTCOME_UNKNOWN) {
        if (!is_outcome_unknown(error))
            error = OUTCOME_UNKNOWN_ERROR + QStringLiteral(": ") + error;
        logs.record_failed(pending.log_id, error);
        result.add_unknown(pending.email + QStringLiteral(": ") + error);
        logger.warning(QStringLiteral("Outcome of the send to %1 unknown: %2").arg(pending.email, error));
        return;
    }
    logs.record_failed(pending.log_id, error);
    result.add_failure(pending.email + QStringLiteral(": ") + error);
    logger.warning(QStringLiteral("Failed to send to %1: %2").arg(pending.email, error));
}

std::optional<EmailMessage> BatchQueue::build_message(const Campaign& campaign,
                                                      const std::optional<EmailTemplate>& stored_template,
                                                      const Subscriber& subscriber, const UnsubscribeLink& link) {
    // Every message can be left: a body that does not place the link itself
    // (a raw HTML body, say) gets the footer's.
    QString body = stored_template ? stored_template->html_body() : campaign.body();
    // An empty body gets no footer: with one it would pass the empty check further down, and a
    // message holding nothing but the unsubscribe link would go out.
    if (!body.isEmpty() && link.has_link())
        body = UnsubscribeLink::with_link_footer(body);
    const QString subject = stored_template ? stored_template->subject_template() : campaign.subject();
    const QString from_email =
        campaign.from_email().isEmpty() ? QString::fromLatin1(PLACEHOLDER_SENDER) : campaign.from_email();
    const QString from_name =
        campaign.from_name().isEmpty() ? QString::fromLatin1(DEFAULT_SENDER_NAME) : campaign.from_name();
    if (body.isEmpty()) {
        logger.warning(QStringLiteral("No HTML content for campaign %1").arg(*campaign.id()));
        return std::nullopt;
    }
    const QMap<QString, QString> tokens =
        SendTimeTokens::build(subscriber.name(), subscriber.email(), settings_.get_organization_name(),
                              settings_.get_organization_address(), link);
    try {
        EmailMessage message(subscriber.email(), subject, body, from_email, from_name);
        if (!subscriber.name().isEmpty())
            message.set_to_name(subscriber.name());
        message.set_personalizations(tokens);
        // unsubscribe_tag is filled only for a link of kind PROVIDER, whose url is handed to the
        // sender as the tag; for other kinds it keeps its default.
        EmailMessage::Tracking tracking;
        tracking.opens = settings_.get_track_opens();
        tracking.clicks = settings_.get_track_clicks();
        if (link.kind == UnsubscribeLink::Kind::PROVIDER)
            tracking.unsubscribe_tag = link.url;
        message.set_tracking(tracking);
        // The reply-to address saved in Settings, as its header preview shows.
        const QString reply_to = settings_.get_reply_to().trimmed();
        if (!reply_to.isEmpty())
            message.set_reply_to(reply_to);
        return message;
    } catch (const std::invalid_argument& e) {
        logger.warning(QStringLiteral("Failed to build message: %1").arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

std::unique_ptr<BatchQueue> create_batch_queue(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                                               std::shared_ptr<RateLimiter> rate_limiter, RetryPolicy retry_policy,
                                               BatchConfig config, const UnsubscribeHeaderService* header_service) {
    // No settings are passed either, so the queue uses get_settings_manager().
    return std::make_unique<BatchQueue>(session, std::move(sender), std::move(rate_limiter), std::move(retry_policy),
                                        config, header_service);
}

} // namespace brevlon
