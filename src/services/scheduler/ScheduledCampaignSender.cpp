/*
 * Sends one campaign for a schedule on the calling thread and reports how it went. send refuses
 * while stopped, claims the campaign in a committed transaction and passes it to send_claimed,
 * which gets the email services, resolves the recipients and runs a SendWorker to its end. A
 * claimed campaign needs its final status written, by finish_sending after the worker's result or
 * by fail. stop_all may come from another thread: it shares stopped_ and running_ with the sends,
 * under the mutex.
 */
#include "services/scheduler/ScheduledCampaignSender.h"

#include "database/Database.h"
#include "database/TransactionGuard.h"
#include "repositories/CampaignRepository.h"
#include "repositories/CampaignStatusClaims.h"
#include "repositories/DeliveryLogRepository.h"
#include "services/sending/EmailProvider.h"
#include "services/sending/RecipientResolver.h"
#include "services/sending/SendWorker.h"
#include "utils/Logger.h"

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.scheduler.scheduled_send"));

// Closes the session on each way out of a scope; errors are swallowed because an exception leaving
// this destructor would end the program.
struct SessionCloser {
    Session& session;
    ~SessionCloser() {
        try {
            session.close();
        } catch (...) {
        }
    }
};

} // namespace

ScheduledCampaignSender::ScheduledCampaignSender(ServicesSource services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

ScheduledCampaignSender::~ScheduledCampaignSender() = default;

ScheduledCampaignSender::ServicesSource
ScheduledCampaignSender::from_provider(std::shared_ptr<EmailProvider> provider) {
    // The lambda keeps the provider alive and asks it at each call, so a provider configured later
    // is picked up by the next send. When the result is null, reason says why.
    return [provider](QString& reason) -> std::shared_ptr<EmailServices> {
        if (!provider || !provider->is_configured()) {
            reason = QStringLiteral("Email provider not configured");
            return nullptr;
        }
        std::shared_ptr<EmailServices> services = provider->get_services();
        if (!services)
            reason = QStringLiteral("Email services unavailable");
        return services;
    };
}

// Acts on both present and future sends: running workers are cancelled, and stopped_ turns new
// sends away until resume_sending.
void ScheduledCampaignSender::stop_all() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (SendWorker* worker : running_)
        worker->cancel();
}

void ScheduledCampaignSender::resume_sending() {
    std::lock_guard lock(mutex_);
    // Workers already cancelled are not started again; this just lets new sends in.
    stopped_ = false;
}

bool ScheduledCampaignSender::is_sending() const {
    std::lock_guard lock(mutex_);
    return !running_.empty();
}

ScheduledSendOutcome ScheduledCampaignSender::send(const ScheduledSendRequest& request) {
    const qint64 id = request.campaign_id;
    logger.info(QStringLiteral("Executing scheduled campaign: %1").arg(id));
    {
        // Checked before the claim, so a send refused here leaves the campaign's status untouched.
        std::lock_guard lock(mutex_);
        if (stopped_)
            return ScheduledSendOutcome::failure(QStringLiteral("Sending is stopped: the application is closing"));
    }
    std::unique_ptr<Session> session;
    // Lives outside the try so that the handler knows whether the campaign was already taken.
    bool claimed = false;
    try {
        session = Database::get_session();
        SessionCloser closer{*session};
        if (!CampaignRepository(*session).get_by_id(id)) {
            logger.error(QStringLiteral("Campaign %1 not found for scheduled send").arg(id));
            return ScheduledSendOutcome::failure(QStringLiteral("Campaign %1 not found").arg(id));
        }
        // Each occurrence of a series is a send of its own, so a series may
        // take its campaign from the outcome of the previous one.
        const QStringList from = request.recurring ? QStringList{QStringLiteral("scheduled"), QStringLiteral("sent"),
                                                                 QStringLiteral("failed")}
                                                   : QStringList{QStringLiteral("scheduled")};
        {
            TransactionGuard guard(*session, QStringLiteral("claim of campaign %1").arg(id));
            claimed = CampaignStatusClaims(*session).claim_for_sending(id, from);
            guard.commit();
        }
        // Returns without calling fail, because a campaign this send did not claim keeps its
        // status. The status is read for the message.
        if (!claimed) {
            const QString status = CampaignStatusClaims(*session).status_of(id).value_or(QString());
            logger.warning(QStringLiteral("Campaign %1 is %2, not waiting for a scheduled send").arg(id).arg(status));
            return ScheduledSendOutcome::failure(
                QStringLiteral("The campaign was %1, not waiting for this scheduled send").arg(status));
        }
        // Comes after the claim, so a refused send emits neither signal.
        emit send_started(id);
        const ScheduledSendOutcome outcome = send_claimed(*session, request);
        emit send_ended(id, outcome.success);
        return outcome;
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Error executing scheduled campaign %1: %2").arg(id).arg(text));
        if (claimed) {
            try {
                // Needs a session of its own, because the closer in the outer try block has
                // already closed the first one. An error in here is dropped, and the original text
                // is still returned.
                std::unique_ptr<Session> own = Database::get_session();
                SessionCloser closer{*own};
                fail(*own, id, text);
            } catch (...) {
            }
            emit send_ended(id, false);
        }
        return ScheduledSendOutcome::failure(text);
    }
}

ScheduledSendOutcome ScheduledCampaignSender::send_claimed(Session& session, const ScheduledSendRequest& request) {
    const qint64 id = request.campaign_id;
    // Deliveries from here on belong to this occurrence.
    const QDateTime occurrence_start = utc_now();
    QString reason;
    const std::shared_ptr<EmailServices> services = services_ ? services_(reason) : nullptr;
    // The worker needs both the sender and the limiter. A source that gave no reason gets a
    // general one.
    if (!services || !services->sender || !services->rate_limiter) {
        if (reason.isEmpty())
            reason = QStringLiteral("Email services unavailable");
        logger.error(QStringLiteral("%1, cannot send campaign %2").arg(reason).arg(id));
        return fail(session, id, reason);
    }
    logger.info(QStringLiteral("Using %1 provider for campaign %2")
                    .arg(provider_kind_value(services->provider_type).toUpper())
                    .arg(id));

    const std::optional<Campaign> campaign = CampaignRepository(session).get_by_id(id);
    const ResolvedRecipients recipients = RecipientResolver(session).resolve(campaign->segment_id());
    if (recipients.source == ResolvedRecipients::Source::SEGMENT_MISSING) {
        // A scheduled send has no one to confirm a wider audience with.
        logger.warning(QStringLiteral("No subscribers for campaign %1: its segment no longer exists").arg(id));
        return fail(session, id, QStringLiteral("The campaign's segment no longer exists; nothing was sent"));
    }
    if (recipients.subscriber_ids.isEmpty()) {
        logger.warning(QStringLiteral("No subscribers for campaign %1").arg(id));
        return fail(session, id, QStringLiteral("No subscribers for campaign %1").arg(id));
    }

    SendWorker worker(id, recipients.subscriber_ids, services->sender, services->rate_limiter);
    // Set just for a series, where the same campaign is sent again and deliveries of earlier
    // occurrences have to be told apart from this one's.
    if (request.recurring)
        worker.set_occurrence_start(occurrence_start);
    {
        std::lock_guard lock(mutex_);
        running_.insert(&worker);
        // stop_all may have run after the check in send but before this insert, and so missed this
        // worker; cancelling here closes that gap.
        if (stopped_)
            worker.cancel();
    }
    // Called directly instead of on a new thread, so the lines below run after the worker has
    // ended.
    worker.run();
    {
        std::lock_guard lock(mutex_);
        running_.erase(&worker);
    }
    // No result means the worker ended early; its own failure text is preferred over the general
    // one.
    if (!worker.final_result())
        return fail(session, id, worker.failure().isEmpty() ? QStringLiteral("Send failed") : worker.failure());

    const BatchResult& result = *worker.final_result();
    // Deliveries left queued (daily limit, stop) keep the campaign failed so
    // that Retry Send resumes them; "sent" is final.
    const qint64 queued = DeliveryLogRepository(session).get_campaign_stats(id).value(QStringLiteral("queued"));
    ScheduledSendOutcome outcome;
    outcome.sent = result.sent;
    outcome.failed = result.failed;
    // 10 sent and 2 queued is not a success; 5 sent, 3 failed and none queued is one. With 0 sent
    // and none queued, the first error of the batch goes into the text.
    outcome.success = result.sent > 0 && queued == 0;
    if (queued > 0)
        outcome.error = QStringLiteral("%1 emails remain queued. Use Retry Send to send them.").arg(queued);
    else if (result.sent == 0)
        outcome.error = result.errors.isEmpty() ? QStringLiteral("No email could be sent")
                                                : QStringLiteral("No email could be sent: ") + result.errors.first();
    {
        // The campaign's status is set from the same flag that goes back to the caller, so the two
        // agree.
        TransactionGuard guard(session, QStringLiteral("outcome of campaign %1").arg(id));
        CampaignStatusClaims(session).finish_sending(id, outcome.success);
        guard.commit();
    }
    logger.info(QStringLiteral("Scheduled campaign %1 completed: %2 sent, %3 failed")
                    .arg(id)
                    .arg(result.sent)
                    .arg(result.failed));
    return outcome;
}

// Called just for a campaign this send has claimed. The unsuccessful end is committed before the
// reason is returned as a failed outcome.
ScheduledSendOutcome ScheduledCampaignSender::fail(Session& session, qint64 campaign_id, const QString& reason) {
    TransactionGuard guard(session, QStringLiteral("failure of campaign %1").arg(campaign_id));
    CampaignStatusClaims(session).finish_sending(campaign_id, false);
    guard.commit();
    return ScheduledSendOutcome::failure(reason);
}

} // namespace brevlon
