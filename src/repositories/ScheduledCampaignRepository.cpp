/*
 * Reads schedule rows in a stable time order and moves them between statuses. Each move is a
 * single UPDATE whose WHERE clause names the status the row must still have, and the number of
 * changed rows tells the caller whether it won. A run therefore goes through claim first and
 * finish afterwards, while cancelling and completing by hand compete with claim for the same
 * pending row. Times are compared as database text, so values go through to_db_text before they
 * are bound.
 */
#include "repositories/ScheduledCampaignRepository.h"

namespace brevlon {

namespace {

// The id settles the order of rows scheduled for the same moment.
const QString ORDER_BY_TIME = QStringLiteral("scheduled_time, id");

QString pending() {
    return enum_value(ScheduleStatus::PENDING);
}

} // namespace

std::vector<ScheduledCampaign> ScheduledCampaignRepository::get_pending() {
    return list_where(QStringLiteral("status = ? AND is_active = 1"), {pending()}, ORDER_BY_TIME);
}

// The LEFT JOIN keeps a schedule whose campaign row no longer exists; an inner join would hide it
// from the list. The filter and order must match get_pending for the two to show the same rows.
std::vector<ScheduleListEntry> ScheduledCampaignRepository::list_pending() {
    std::vector<ScheduleListEntry> entries;
    Statement stmt = session_.query(
        QStringLiteral("SELECT s.id, s.campaign_id, c.name, s.scheduled_time, s.timezone, s.recurrence_type, s.status "
                       "FROM scheduled_campaigns s LEFT JOIN campaigns c ON c.id = s.campaign_id "
                       "WHERE s.status = ? AND s.is_active = 1 ORDER BY s.scheduled_time, s.id"),
        {pending()});
    while (stmt.next()) {
        ScheduleListEntry entry;
        entry.schedule_id = stmt.int64(0);
        entry.campaign_id = stmt.int64(1);
        // A NULL name leaves the optional empty, so it stays distinct from a campaign whose name
        // is blank.
        if (!stmt.is_null(2))
            entry.campaign_name = stmt.text(2);
        // A stored time that cannot be parsed gives an invalid QDateTime and the row is still
        // listed.
        entry.scheduled_time = from_db_text(stmt.text(3)).value_or(QDateTime());
        entry.timezone = stmt.text(4);
        entry.recurrence_type = stmt.text(5);
        entry.status = stmt.text(6);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Both ends are inclusive: with now at 10:00 and not_before at 09:00, rows at 09:00 and 10:00 are
// returned and one at 08:59 is not.
std::vector<ScheduledCampaign> ScheduledCampaignRepository::get_due(const QDateTime& now,
                                                                    const std::optional<QDateTime>& not_before) {
    // Stored times are fixed-width text, so text order is time order.
    QString where = QStringLiteral("status = ? AND is_active = 1 AND scheduled_time <= ?");
    // Values follow the placeholders from left to right, so the optional lower bound is appended
    // last, like its condition.
    QVariantList params{pending(), to_db_text(now)};
    if (not_before) {
        where += QStringLiteral(" AND scheduled_time >= ?");
        params << to_db_text(*not_before);
    }
    return list_where(where, params, ORDER_BY_TIME);
}

// Unlike get_due, a row scheduled exactly at now is left out, and there is no lower bound.
std::vector<ScheduledCampaign> ScheduledCampaignRepository::get_overdue(const QDateTime& now) {
    return list_where(QStringLiteral("status = ? AND is_active = 1 AND scheduled_time < ?"),
                      {pending(), to_db_text(now)}, ORDER_BY_TIME);
}

// Inactive rows are included, unlike in the pending and due queries.
std::vector<ScheduledCampaign> ScheduledCampaignRepository::get_by_status(ScheduleStatus status) {
    return list_where(QStringLiteral("status = ?"), {enum_value(status)}, ORDER_BY_TIME);
}

std::vector<ScheduledCampaign> ScheduledCampaignRepository::get_for_campaign(qint64 campaign_id) {
    return list_where(QStringLiteral("campaign_id = ?"), {campaign_id}, QStringLiteral("scheduled_time DESC, id DESC"));
}

// An inactive row does not count, even if its status is still pending.
bool ScheduledCampaignRepository::has_pending(qint64 campaign_id) {
    return count_where(QStringLiteral("campaign_id = ? AND status = ? AND is_active = 1"), {campaign_id, pending()}) >
           0;
}

// Test and change happen in one statement. Of two callers with the same id, the first sets the row
// to executing; the second then finds no pending row, changes 0 rows and gets false. Reading the
// status first and updating later would let both go on. The caller's now goes to last_executed_at,
// whereas updated_at takes the clock.
bool ScheduledCampaignRepository::claim(qint64 id, const QDateTime& now) {
    const QString stamp = to_db_text(now);
    return session_.execute(QStringLiteral("UPDATE scheduled_campaigns SET status = ?, last_executed_at = ?, "
                                           "updated_at = ? WHERE id = ? AND status = ? AND is_active = 1"),
                            {enum_value(ScheduleStatus::EXECUTING), stamp, to_db_text(utc_now()), id, pending()}) == 1;
}

// Does not ask for is_active, so an inactive pending row can be cancelled as well. Once claim has
// succeeded the status no longer matches and this returns false.
bool ScheduledCampaignRepository::cancel_if_pending(qint64 id) {
    return session_.execute(QStringLiteral("UPDATE scheduled_campaigns SET status = ?, is_active = 0, updated_at = ? "
                                           "WHERE id = ? AND status = ?"),
                            {enum_value(ScheduleStatus::CANCELLED), to_db_text(utc_now()), id, pending()}) == 1;
}

// Returns how many rows were cancelled, which can be 0 or more than one.
int ScheduledCampaignRepository::cancel_pending_once(qint64 campaign_id) {
    return static_cast<int>(
        session_.execute(QStringLiteral("UPDATE scheduled_campaigns SET status = ?, is_active = 0, updated_at = ? "
                                        "WHERE campaign_id = ? AND status = ? AND recurrence_type = ?"),
                         {enum_value(ScheduleStatus::CANCELLED), to_db_text(utc_now()), campaign_id, pending(),
                          enum_value(RecurrenceType::ONCE)}));
}

// Leaves is_active and last_executed_at as they are and removes any earlier error message.
bool ScheduledCampaignRepository::complete_if_pending(qint64 id) {
    return session_.execute(QStringLiteral("UPDATE scheduled_campaigns SET status = ?, error_message = NULL, "
                                           "updated_at = ? WHERE id = ? AND status = ?"),
                            {enum_value(ScheduleStatus::COMPLETED), to_db_text(utc_now()), id, pending()}) == 1;
}

// Takes effect only on a row that claim has put into executing, so a second call for the same run
// changes nothing and returns false. The status is written as given.
bool ScheduledCampaignRepository::finish(qint64 id, ScheduleStatus status, const QString& error) {
    return session_.execute(QStringLiteral("UPDATE scheduled_campaigns SET status = ?, error_message = ?, "
                                           "updated_at = ? WHERE id = ? AND status = ?"),
                            {enum_value(status), text_or_null(error), to_db_text(utc_now()), id,
                             enum_value(ScheduleStatus::EXECUTING)}) == 1;
}

} // namespace brevlon
