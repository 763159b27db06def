/*
 * Moves campaigns between draft, scheduled, sending, sent and failed with single UPDATE statements
 * that carry the expected starting status in their WHERE clause. The number of rows changed is the
 * answer: 1 means this call made the move, 0 means the id is unknown or the campaign was in
 * another status. No campaign record is loaded, so these WHERE clauses are the whole transition
 * rule here. A one-off send runs mark_scheduled, claim_for_sending, finish_sending, with
 * return_to_draft as the way back before the claim.
 */
#include "repositories/CampaignStatusClaims.h"

#include "utils/DateTimeText.h"

namespace brevlon {

// Only a draft matches, so a second call returns false and leaves the first time in place.
bool CampaignStatusClaims::mark_scheduled(qint64 campaign_id, const QDateTime& when) {
    return session_.execute(QStringLiteral("UPDATE campaigns SET status = 'scheduled', scheduled_for = ?, "
                                           "updated_at = ? WHERE id = ? AND status = 'draft'"),
                            {to_db_text(when), to_db_text(utc_now()), campaign_id}) == 1;
}

// A campaign already claimed as 'sending' no longer matches, so a run in progress is not pulled
// back to draft.
bool CampaignStatusClaims::return_to_draft(qint64 campaign_id) {
    return session_.execute(QStringLiteral("UPDATE campaigns SET status = 'draft', scheduled_for = NULL, "
                                           "updated_at = ? WHERE id = ? AND status = 'scheduled'"),
                            {to_db_text(utc_now()), campaign_id}) == 1;
}

// The claim is exclusive because the new status is outside `from`: the first caller's update makes
// the second one match no row. Passing "sending" in `from` would break that.
bool CampaignStatusClaims::claim_for_sending(qint64 campaign_id, const QStringList& from) {
    if (from.isEmpty())
        return false;
    QStringList marks;
    // Values bind by position, so the time and id come before the IN list. With from =
    // {"scheduled", "sent"}, marks becomes "?, ?" and params holds four values.
    QVariantList params{to_db_text(utc_now()), campaign_id};
    for (const QString& status : from) {
        marks << QStringLiteral("?");
        params << status;
    }
    return session_.execute(QStringLiteral("UPDATE campaigns SET status = 'sending', updated_at = ? "
                                           "WHERE id = ? AND status IN (%1)")
                                .arg(marks.join(QStringLiteral(", "))),
                            params) == 1;
}

bool CampaignStatusClaims::finish_sending(qint64 campaign_id, bool sent) {
    const QString now = to_db_text(utc_now());
    if (sent)
        return session_.execute(QStringLiteral("UPDATE campaigns SET status = 'sent', sent_at = ?, updated_at = ? "
                                               "WHERE id = ? AND status = 'sending'"),
                                {now, now, campaign_id}) == 1;
    // sent_at is left alone, so a campaign that was sent earlier keeps that time after a failed
    // run.
    return session_.execute(QStringLiteral("UPDATE campaigns SET status = 'failed', updated_at = ? WHERE id = ? AND "
                                           "status = 'sending'"),
                            {now, campaign_id}) == 1;
}

// Has no status condition and reports nothing: it changes a campaign in whatever status, and an
// unknown id passes silently.
void CampaignStatusClaims::set_scheduled_for(qint64 campaign_id, const QDateTime& when) {
    session_.execute(QStringLiteral("UPDATE campaigns SET scheduled_for = ?, updated_at = ? WHERE id = ?"),
                     {to_db_text(when), to_db_text(utc_now()), campaign_id});
}

std::vector<qint64> CampaignStatusClaims::due_without_schedule_row(const QDateTime& now,
                                                                   const std::optional<QDateTime>& not_before) {
    // Only pending or executing rows exclude a campaign; one whose schedule rows all have other
    // statuses is still returned.
    QString sql = QStringLiteral(
        "SELECT c.id FROM campaigns c WHERE c.status = 'scheduled' AND c.scheduled_for IS NOT NULL "
        "AND c.scheduled_for <= ? AND NOT EXISTS (SELECT 1 FROM scheduled_campaigns s WHERE s.campaign_id = c.id "
        "AND s.status IN ('pending', 'executing'))");
    QVariantList params{to_db_text(now)};
    // Both bounds are inclusive: with now 12:00 and not_before 11:00, campaigns set for 11:00 and
    // 12:00 are found, one for 10:59 is not.
    if (not_before) {
        sql += QStringLiteral(" AND c.scheduled_for >= ?");
        params << to_db_text(*not_before);
    }
    sql += QStringLiteral(" ORDER BY c.scheduled_for, c.id");
    std::vector<qint64> ids;
    Statement stmt = session_.query(sql, params);
    while (stmt.next())
        ids.push_back(stmt.int64(0));
    return ids;
}

qint64 CampaignStatusClaims::count_delivery_logs(qint64 campaign_id) {
    return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM delivery_logs WHERE campaign_id = ?"), {campaign_id})
        .toLongLong();
}

std::optional<QString> CampaignStatusClaims::status_of(qint64 campaign_id) {
    const QVariant status = session_.scalar(QStringLiteral("SELECT status FROM campaigns WHERE id = ?"), {campaign_id});
    if (status.isNull())
        return std::nullopt;
    return status.toString();
}

// Assigning status to itself changes no data, and updated_at stays as it was, but as an UPDATE it
// still counts the matching row. Call it inside an open transaction and before the dependent
// writes, since the lock ends with the transaction.
bool CampaignStatusClaims::hold_if_status(qint64 campaign_id, const QString& status) {
    return session_.execute(QStringLiteral("UPDATE campaigns SET status = status WHERE id = ? AND status = ?"),
                            {campaign_id, status}) == 1;
}

} // namespace brevlon
