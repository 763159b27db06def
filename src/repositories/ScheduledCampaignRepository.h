#pragma once

#include "models/ScheduledCampaign.h"
#include "repositories/BaseRepository.h"
#include "repositories/ScheduleListEntry.h"

namespace brevlon {

// Schedule rows. The status moves that decide who runs or cancels a row are
// conditional updates: each returns true only when this call changed the
// row, so two threads or two processes reaching one row cannot both act on it.
class ScheduledCampaignRepository : public BaseRepository<ScheduledCampaign> {
  public:
    explicit ScheduledCampaignRepository(Session& session) : BaseRepository<ScheduledCampaign>(session) {}

    // Active pending rows, earliest first.
    std::vector<ScheduledCampaign> get_pending();
    // The same rows with their campaigns' names, in one statement.
    std::vector<ScheduleListEntry> list_pending();
    // Active pending rows due at `now`, not older than `not_before` when given.
    std::vector<ScheduledCampaign> get_due(const QDateTime& now, const std::optional<QDateTime>& not_before = {});
    // Active pending rows strictly before `now`, earliest first.
    std::vector<ScheduledCampaign> get_overdue(const QDateTime& now);
    std::vector<ScheduledCampaign> get_by_status(ScheduleStatus status);
    // Every row of the campaign, latest time first.
    std::vector<ScheduledCampaign> get_for_campaign(qint64 campaign_id);
    bool has_pending(qint64 campaign_id);

    // pending (and active) -> executing, with last_executed_at.
    bool claim(qint64 id, const QDateTime& now);
    // pending -> cancelled and inactive.
    bool cancel_if_pending(qint64 id);
    // pending -> completed.
    bool complete_if_pending(qint64 id);
    // A campaign sent by hand: its pending one-time rows -> cancelled and
    // inactive. A series keeps its row: later occurrences are sends of their own.
    int cancel_pending_once(qint64 campaign_id);
    // executing -> completed (error cleared) or failed (with the error).
    bool finish(qint64 id, ScheduleStatus status, const QString& error = QString());
};

} // namespace brevlon
