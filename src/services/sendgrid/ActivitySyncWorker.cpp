/*
 * Runs a sync in two phases that share a list of polled campaigns. The first asks the provider
 * about each campaign in turn and keeps the converted payloads in memory; the second writes them
 * all in a single transaction. A failed poll is noted in the result and the loop goes on, unless
 * access was denied. Exceptions derived from std::exception end up in the error signal.
 */
#include "services/sendgrid/ActivitySyncWorker.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/TransactionGuard.h"
#include "services/events/EventSyncService.h"
#include "services/events/SyncCampaignSelector.h"
#include "services/sendgrid/ActivityPoller.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.sendgrid.activity_sync"));

// Carries a campaign's payloads from the network phase to the write phase.
struct Polled {
    SyncCampaign campaign;
    std::vector<nlohmann::ordered_json> payloads;
};

} // namespace

ActivitySyncWorker::ActivitySyncWorker(ClientConfig config, QList<qint64> campaign_ids, QObject* parent)
    : QObject(parent), config_(std::move(config)), campaign_ids_(std::move(campaign_ids)) {
    // Queued connections can deliver finished() to another thread only if its argument type is
    // registered; registering it again does no harm.
    qRegisterMetaType<brevlon::SyncResult>();
}

void ActivitySyncWorker::run() {
    SyncResult result;
    try {
        // Opened inside the try and on the thread that executes run(), so a failure to open is
        // reported through error.
        std::unique_ptr<Session> session = Database::get_session();
        const QDateTime now = utc_now();
        const QList<SyncCampaign> campaigns = campaign_ids_.isEmpty()
                                                  ? SyncCampaignSelector::select(*session, now)
                                                  : SyncCampaignSelector::named(*session, campaign_ids_, now);

        // Network first, with no write open.
        std::vector<Polled> polled;
        bool access_denied = false;
        int attempted = 0;
        {
            const SendGridClient client(config_);
            ActivityPoller poller(client);
            for (const SyncCampaign& campaign : campaigns) {
                // Checked between campaigns only: a request under way is not interrupted, and what
                // was polled before a cancel is still saved.
                if (cancelled_ || access_denied)
                    break;
                emit progress(QStringLiteral("Syncing events for: ") + campaign.name);
                if (campaign.from_email.isEmpty()) {
                    logger.warning(QStringLiteral("Campaign %1 has no from_email, skipping").arg(campaign.id));
                    continue;
                }
                // Campaigns without a sender are not counted, so a run that meets only those ends
                // with finished and not with error.
                ++attempted;
                const std::optional<QDateTime> since =
                    campaign.since.isValid() ? std::optional<QDateTime>(campaign.since) : std::nullopt;
                const PollResult poll = poller.poll_campaign_activity(campaign.from_email, since, POLL_LIMIT);
                if (!poll.ok()) {
                    for (const QString& error : poll.errors)
                        result.errors << campaign.name + QStringLiteral(": ") + error;
                    // Ends the loop at the next pass, as the same key would be used for the
                    // remaining campaigns.
                    access_denied = poll.access_denied;
                    continue;
                }
                if (poll.has_more)
                    result.warnings << QStringLiteral("%1: more than %2 messages, only the newest %2 synced")
                                           .arg(campaign.name)
                                           .arg(poll.limit);
                // Stored even when there are no payloads, so that a campaign without activity
                // still counts as synced.
                polled.push_back({campaign, ActivityPoller::convert_to_event_payloads(poll.messages, campaign.id)});
            }
        }

        if (!polled.empty()) {
            emit progress(QStringLiteral("Saving events"));
            EventSyncService sync(*session);
            TransactionGuard guard(*session, QStringLiteral("event sync"));
            for (const Polled& entry : polled) {
                if (!entry.payloads.empty()) {
                    const EventSyncResult synced = sync.process_events(entry.payloads, entry.campaign.id);
                    result.events_created += synced.created;
                    result.deliveries_updated += synced.updated;
                    for (const QString& error : synced.errors)
                        result.errors << entry.campaign.name + QStringLiteral(": ") + error;
                }
                ++result.campaigns_synced;
            }
            // Reached only if no campaign threw; the whole batch is committed at once.
            guard.commit();
        }
        session->close();

        // Tested after the commit. If the first campaign succeeds and the second is refused, the
        // first one's events are stored, the third is not asked, and the run still ends with
        // error.
        if (access_denied || (attempted > 0 && result.campaigns_synced == 0)) {
            emit error(result.errors.join(QLatin1Char('\n')));
            return;
        }
        logger.info(QStringLiteral("Sync complete: %1 campaigns, %2 events created, %3 deliveries updated")
                        .arg(result.campaigns_synced)
                        .arg(result.events_created)
                        .arg(result.deliveries_updated));
        emit finished(result);
    } catch (const DatabaseError& e) {
        logger.error(QStringLiteral("Event sync failed: %1").arg(e.message()));
        emit error(e.message());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Event sync failed: %1").arg(QString::fromUtf8(e.what())));
        emit error(QString::fromUtf8(e.what()));
    }
}

} // namespace brevlon
