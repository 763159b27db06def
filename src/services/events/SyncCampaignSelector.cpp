/*
 * Finds the campaigns to poll and the time to poll each from. Both queries embed the same
 * first-send subquery and return the same six columns, so one row reader serves both.
 */
#include "services/events/SyncCampaignSelector.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"

namespace brevlon {

namespace {

// Needs an outer table aliased c and takes one placeholder, the window's start. MIN over no
// matching logs gives NULL, which marks a campaign without a usable send.
const QString FIRST_SEND =
    QStringLiteral("(SELECT MIN(d.timestamp) FROM delivery_logs d WHERE d.campaign_id = c.id AND d.timestamp >= ? "
                   "AND d.sendgrid_message_id IS NOT NULL AND d.sendgrid_message_id NOT IN ('', 'unknown') "
                   "AND d.status <> 'queued')");

SyncCampaign from_row(const Statement& row) {
    SyncCampaign campaign;
    campaign.id = row.int64(0);
    campaign.name = row.text(1);
    campaign.from_email = row.text(2);
    // The first non-null column wins: first send, then sent_at, then created_at. A value that is
    // present but cannot be parsed leaves `since` invalid; later columns are not tried.
    for (int column : {3, 4, 5})
        if (!row.is_null(column)) {
            campaign.since = from_db_text(row.text(column)).value_or(QDateTime());
            break;
        }
    return campaign;
}

} // namespace

QList<SyncCampaign> SyncCampaignSelector::select(Session& session, const QDateTime& now) {
    QList<SyncCampaign> out;
    // The two NULLs fill the columns that named() uses for its fallback times.
    for (Statement row = session.query(QStringLiteral("SELECT id, name, from_email, first_send, NULL, NULL FROM "
                                                      "(SELECT c.id, c.name, c.from_email, %1 AS first_send "
                                                      "FROM campaigns c) WHERE first_send IS NOT NULL "
                                                      "ORDER BY first_send DESC, id DESC")
                                           .arg(FIRST_SEND),
                                       {now.addDays(-RETENTION_DAYS)});
         row.next();)
        out << from_row(row);
    return out;
}

QList<SyncCampaign> SyncCampaignSelector::named(Session& session, const QList<qint64>& campaign_ids,
                                                const QDateTime& now) {
    QList<SyncCampaign> out;
    for (qint64 id : campaign_ids) {
        // The cutoff is bound before the id because the subquery's placeholder comes first in the
        // SQL text. An id without a campaign adds nothing, so the result can be shorter than the
        // input.
        Statement row = session.query(
            QStringLiteral("SELECT c.id, c.name, c.from_email, %1, c.sent_at, c.created_at FROM campaigns c "
                           "WHERE c.id = ?")
                .arg(FIRST_SEND),
            {now.addDays(-RETENTION_DAYS), id});
        if (row.next())
            out << from_row(row);
    }
    return out;
}

} // namespace brevlon
