/*
 * Lists campaigns whose send time has passed and carries out one decision for each. find merges
 * two sources, schedule rows and scheduled campaigns without a row, and gives the second kind the
 * schedule id 0. apply later uses that id to choose the path: a row goes through the scheduler,
 * while a campaign without one is sent or returned to draft directly.
 */
#include "services/scheduler/OverdueCampaigns.h"

#include "database/TransactionGuard.h"
#include "repositories/CampaignRepository.h"
#include "repositories/CampaignStatusClaims.h"
#include "services/scheduler/CampaignScheduler.h"
#include "utils/Logger.h"

#include <QSet>

#include <exception>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.main_window.overdue"));

} // namespace

// Counts of zero are left out, so 2 sent and 1 deferred reads "Overdue campaigns: 2 sent, 1
// deferred".
QString OverdueCampaigns::Counts::status_text() const {
    QStringList parts;
    if (sent > 0)
        parts << QStringLiteral("%1 sent").arg(sent);
    if (cancelled > 0)
        parts << QStringLiteral("%1 cancelled").arg(cancelled);
    if (deferred > 0)
        parts << QStringLiteral("%1 deferred").arg(deferred);
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("Overdue campaigns: ") + parts.join(QStringLiteral(", "));
}

OverdueCampaigns::OverdueCampaigns(Session& session, CampaignScheduler& scheduler, ScheduleExecutor::SendCallback send)
    : session_(session), scheduler_(scheduler), send_(std::move(send)) {}

std::vector<OverdueEntry> OverdueCampaigns::find() {
    std::vector<OverdueEntry> entries;
    // Campaigns already listed through a row, so that the second pass does not list them again.
    QSet<qint64> remembered;
    CampaignRepository campaigns(session_);
    for (const ScheduledCampaign& row : scheduler_.get_overdue_campaigns()) {
        const std::optional<Campaign> campaign = campaigns.get_by_id(row.campaign_id());
        if (!campaign)
            continue;
        entries.push_back({*row.id(), row.campaign_id(), campaign->name(), campaign->subject(), row.scheduled_time(),
                           row.is_recurring()});
        remembered.insert(row.campaign_id());
    }
    const QDateTime now = scheduler_.now();
    for (const Campaign& campaign : campaigns.get_scheduled()) {
        // A campaign due exactly now is not yet overdue, and one without a time is passed over.
        if (remembered.contains(*campaign.id()) || !campaign.scheduled_for() || *campaign.scheduled_for() >= now)
            continue;
        logger.info(QStringLiteral("Found overdue campaign %1 without ScheduledCampaign record").arg(*campaign.id()));
        entries.push_back({0, *campaign.id(), campaign.name(), campaign.subject(), *campaign.scheduled_for(), false});
    }
    return entries;
}

OverdueCampaigns::Counts OverdueCampaigns::apply(const std::vector<OverdueCampaignDecision>& decisions) {
    Counts counts;
    for (const OverdueCampaignDecision& decision : decisions) {
        try {
            // Counting comes after this call, so a decision that throws adds to no count, and the
            // loop goes on with the next one.
            apply_one(decision);
            switch (decision.action) {
            case OverdueAction::SEND_NOW:
                ++counts.sent;
                break;
            case OverdueAction::CANCEL:
                ++counts.cancelled;
                break;
            case OverdueAction::SKIP:
                ++counts.deferred;
                break;
            }
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Error handling decision for campaign %1: %2")
                             .arg(decision.campaign_id)
                             .arg(QString::fromUtf8(e.what())));
        }
    }
    return counts;
}

void OverdueCampaigns::apply_one(const OverdueCampaignDecision& decision) {
    const qint64 id = decision.campaign_id;
    switch (decision.action) {
    case OverdueAction::SEND_NOW:
        logger.info(QStringLiteral("User chose to send overdue campaign %1 now").arg(id));
        if (decision.scheduled_campaign_id > 0) {
            // Taken like any due row: once, recorded, and a series carries on
            // from its next future occurrence.
            scheduler_.execute_now(decision.scheduled_campaign_id);
        } else if (send_) {
            // There is no row to claim or finish, so the send operation is called directly with
            // just the campaign id.
            ScheduledSendRequest request;
            request.campaign_id = id;
            send_(request);
        }
        break;
    case OverdueAction::CANCEL:
        logger.info(QStringLiteral("User cancelled overdue campaign %1").arg(id));
        if (decision.scheduled_campaign_id > 0) {
            scheduler_.cancel_schedule(decision.scheduled_campaign_id);
        } else {
            // Without a row the campaign's own status is what has to be undone, in a transaction
            // opened here.
            TransactionGuard guard(session_, QStringLiteral("cancellation of campaign %1").arg(id));
            CampaignStatusClaims(session_).return_to_draft(id);
            guard.commit();
        }
        break;
    case OverdueAction::SKIP:
        // Nothing is written, so a campaign that stays as it is can turn up again in a later find.
        logger.info(QStringLiteral("User skipped decision for overdue campaign %1").arg(id));
        break;
    }
}

} // namespace brevlon
