#pragma once

#include "database/Session.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace brevlon {

// The campaign status moves the scheduler makes, as conditional updates:
// each returns true only when this call changed the campaign, so a campaign
// is taken for sending once even when two processes reach it together.
class CampaignStatusClaims {
  public:
    explicit CampaignStatusClaims(Session& session) : session_(session) {}

    // draft -> scheduled with its time.
    bool mark_scheduled(qint64 campaign_id, const QDateTime& when);
    // scheduled -> draft, time cleared.
    bool return_to_draft(qint64 campaign_id);
    // One of `from` -> sending. A recurring series may pass "sent" here: each
    // occurrence is a send of its own.
    bool claim_for_sending(qint64 campaign_id, const QStringList& from);
    // sending -> sent (with sent_at) or failed. Touches no other column, so a
    // campaign whose row no longer satisfies its references still gets it.
    bool finish_sending(qint64 campaign_id, bool sent);
    // Keeps the campaign's time in step with the next row of its series.
    void set_scheduled_for(qint64 campaign_id, const QDateTime& when);
    // Ids of scheduled campaigns due at `now` (not older than `not_before`)
    // with no pending or executing schedule row.
    std::vector<qint64> due_without_schedule_row(const QDateTime& now, const std::optional<QDateTime>& not_before = {});
    qint64 count_delivery_logs(qint64 campaign_id);
    std::optional<QString> status_of(qint64 campaign_id);
    // Takes the write lock and tells whether the campaign still has `status`,
    // so the caller's writes in the same transaction act on that status.
    bool hold_if_status(qint64 campaign_id, const QString& status);

  private:
    Session& session_;
};

} // namespace brevlon
