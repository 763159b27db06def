/*
 * Reads, counts and changes the delivery logs that tie a campaign to a subscriber. Most look-ups
 * hand a WHERE fragment and its bound values to the base class helpers. There are two ways to
 * change a status: the mark methods load a record, let it apply the move and write it back, while
 * the claim, release and record methods run one conditional UPDATE and judge by the rows changed.
 * A send run reads a batch with get_queued_after, claims a log, then settles it with record_sent,
 * record_failed or release_claim. A claim is stored as 'failed', which is why the settling methods
 * accept that status.
 */
#include "repositories/DeliveryLogRepository.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"

namespace brevlon {

// The fixed id order lets limit and offset page through the logs without rows changing places
// between calls.
std::vector<DeliveryLog> DeliveryLogRepository::get_by_campaign(qint64 campaign_id, std::optional<qint64> limit,
                                                                qint64 offset) {
    return list_where(QStringLiteral("campaign_id = ?"), {campaign_id}, QStringLiteral("id"), limit, offset);
}

std::vector<DeliveryLog> DeliveryLogRepository::get_by_subscriber(qint64 subscriber_id, std::optional<qint64> limit,
                                                                  qint64 offset) {
    return list_where(QStringLiteral("subscriber_id = ?"), {subscriber_id}, QStringLiteral("id"), limit, offset);
}

std::optional<DeliveryLog> DeliveryLogRepository::get_by_campaign_and_subscriber(qint64 campaign_id,
                                                                                 qint64 subscriber_id) {
    return one_where(QStringLiteral("campaign_id = ? AND subscriber_id = ?"), {campaign_id, subscriber_id});
}

std::optional<DeliveryLog> DeliveryLogRepository::get_by_sendgrid_id(const QString& message_id) {
    return one_where(QStringLiteral("sendgrid_message_id = ?"), {message_id});
}

std::vector<DeliveryLog> DeliveryLogRepository::get_by_status(DeliveryStatus status, std::optional<qint64> limit,
                                                              qint64 offset) {
    return get_by_status(enum_value(status), limit, offset);
}

// The text is compared as given, without a check against the enumeration, so a misspelt status
// finds nothing instead of raising an error here.
std::vector<DeliveryLog> DeliveryLogRepository::get_by_status(const QString& status, std::optional<qint64> limit,
                                                              qint64 offset) {
    return list_where(QStringLiteral("status = ?"), {status}, QStringLiteral("id"), limit, offset);
}

std::vector<DeliveryLog> DeliveryLogRepository::get_campaign_logs_by_status(qint64 campaign_id, DeliveryStatus status) {
    return get_campaign_logs_by_status(campaign_id, enum_value(status));
}

std::vector<DeliveryLog> DeliveryLogRepository::get_campaign_logs_by_status(qint64 campaign_id, const QString& status) {
    return list_where(QStringLiteral("campaign_id = ? AND status = ?"), {campaign_id, status});
}

qint64 DeliveryLogRepository::count_by_campaign(qint64 campaign_id) {
    return count_where(QStringLiteral("campaign_id = ?"), {campaign_id});
}

qint64 DeliveryLogRepository::count_by_status(DeliveryStatus status) {
    return count_by_status(enum_value(status));
}

qint64 DeliveryLogRepository::count_by_status(const QString& status) {
    return count_where(QStringLiteral("status = ?"), {status});
}

QMap<QString, qint64> DeliveryLogRepository::get_campaign_stats(qint64 campaign_id) {
    QMap<QString, qint64> stats;
    // GROUP BY yields no row for a status without logs, so the known statuses start at 0. These
    // keys also serve as the filter for the query result below.
    for (const QString& value : enum_values<DeliveryStatus>())
        stats.insert(value, 0);
    Statement row = session_.query(
        QStringLiteral("SELECT status, COUNT(*) FROM delivery_logs WHERE campaign_id = ? GROUP BY status"),
        {campaign_id});
    while (row.next()) {
        // Values outside the enumeration are not reported and not in the total.
        const QString status = row.text(0);
        if (stats.contains(status))
            stats[status] = row.int64(1);
    }
    // The sum is taken before "total" is inserted, as the map must hold only status counts at that
    // point. With 3 sent, 2 failed and 4 rows of an unknown status the total is 5, while
    // count_by_campaign gives 9.
    qint64 total = 0;
    for (qint64 count : std::as_const(stats))
        total += count;
    stats.insert(QStringLiteral("total"), total);
    return stats;
}

DeliveryLog DeliveryLogRepository::create_delivery(qint64 campaign_id, qint64 subscriber_id) {
    DeliveryLog log(campaign_id, subscriber_id);
    create(log);
    return log;
}

// Builds one record per list entry and passes them to create_many together. Repeated subscriber
// ids are not filtered out here, so the caller supplies a list without duplicates.
std::vector<DeliveryLog> DeliveryLogRepository::create_batch_deliveries(qint64 campaign_id,
                                                                        const QList<qint64>& subscriber_ids) {
    std::vector<DeliveryLog> logs;
    logs.reserve(subscriber_ids.size());
    for (qint64 subscriber_id : subscriber_ids)
        logs.emplace_back(campaign_id, subscriber_id);
    create_many(logs);
    return logs;
}

// Like the other mark methods, this runs through change: an unknown id gives nullopt, and an
// exception from the record leaves before update is reached. Capturing by reference is fine
// because change calls the lambda before it returns.
std::optional<DeliveryLog> DeliveryLogRepository::mark_sent(qint64 log_id, const QString& message_id) {
    return change(log_id, [&](DeliveryLog& log) { log.mark_sent(message_id); });
}

std::optional<DeliveryLog> DeliveryLogRepository::mark_delivered(qint64 log_id) {
    return change(log_id, [](DeliveryLog& log) { log.mark_delivered(); });
}

std::optional<DeliveryLog> DeliveryLogRepository::mark_opened(qint64 log_id) {
    return change(log_id, [](DeliveryLog& log) { log.mark_opened(); });
}

std::optional<DeliveryLog> DeliveryLogRepository::mark_clicked(qint64 log_id) {
    return change(log_id, [](DeliveryLog& log) { log.mark_clicked(); });
}

std::optional<DeliveryLog> DeliveryLogRepository::mark_failed(qint64 log_id, const QString& reason) {
    return change(log_id, [&](DeliveryLog& log) { log.mark_failed(reason); });
}

std::optional<DeliveryLog> DeliveryLogRepository::mark_bounced(qint64 log_id, const QString& reason) {
    return change(log_id, [&](DeliveryLog& log) { log.mark_bounced(reason); });
}

// The status test and the write are one statement, so of two runs reaching the same queued log
// only one gets true. The caller must not hand the message over when this returns false.
bool DeliveryLogRepository::claim_for_transfer(qint64 log_id, const QString& unknown_reason) {
    return session().execute(QStringLiteral("UPDATE delivery_logs SET status = 'failed', error_message = ?, "
                                            "timestamp = ? WHERE id = ? AND status = 'queued'"),
                             {unknown_reason, time_or_null(utc_now()), log_id}) == 1;
}

// The WHERE clause cannot tell a claim from a recorded failure, as both are 'failed'. Call this
// only for a log the same run has just claimed, or a real failure goes back into the queue.
bool DeliveryLogRepository::release_claim(qint64 log_id) {
    return session().execute(QStringLiteral("UPDATE delivery_logs SET status = 'queued', error_message = NULL, "
                                            "timestamp = ? WHERE id = ? AND status = 'failed'"),
                             {time_or_null(utc_now()), log_id}) == 1;
}

// Starts from 'failed' because the claim put the log there; a log still queued gives false.
// Clearing error_message removes the unknown-outcome text that the claim stored.
bool DeliveryLogRepository::record_sent(qint64 log_id, const QString& message_id) {
    return session().execute(QStringLiteral("UPDATE delivery_logs SET status = 'sent', sendgrid_message_id = ?, "
                                            "error_message = NULL, timestamp = ? WHERE id = ? AND status = 'failed'"),
                             {message_id, time_or_null(utc_now()), log_id}) == 1;
}

// Also accepts 'queued', so a delivery can be failed without a claim. On a claimed log the given
// reason replaces the unknown-outcome text; a log already marked sent does not match and stays as
// it is.
bool DeliveryLogRepository::record_failed(qint64 log_id, const QString& reason) {
    return session().execute(QStringLiteral("UPDATE delivery_logs SET status = 'failed', error_message = ?, "
                                            "timestamp = ? WHERE id = ? AND status IN ('queued', 'failed')"),
                             {text_or_null(reason), time_or_null(utc_now()), log_id}) == 1;
}

std::vector<DeliveryLog> DeliveryLogRepository::get_queued_for_campaign(qint64 campaign_id) {
    return get_campaign_logs_by_status(campaign_id, DeliveryStatus::QUEUED);
}

// Pass the last id of one batch as after_id of the next. With queued ids 4, 7 and 9 and a limit of
// 2, after_id 0 gives 4 and 7, then after_id 7 gives 9. A log released back to the queue below
// after_id is not met again in the same pass.
std::vector<DeliveryLog> DeliveryLogRepository::get_queued_after(qint64 campaign_id, qint64 after_id, qint64 limit) {
    return list_where(QStringLiteral("campaign_id = ? AND status = ? AND id > ?"),
                      {campaign_id, enum_value(DeliveryStatus::QUEUED), after_id}, QStringLiteral("id"), limit);
}

std::vector<DeliveryLog> DeliveryLogRepository::get_failed_for_campaign(qint64 campaign_id) {
    return get_campaign_logs_by_status(campaign_id, DeliveryStatus::FAILED);
}

std::vector<DeliveryLog> DeliveryLogRepository::get_bounced_for_campaign(qint64 campaign_id) {
    return get_campaign_logs_by_status(campaign_id, DeliveryStatus::BOUNCED);
}

// Loads the campaign's logs and rewrites them one by one. Logs already marked sent are written and
// counted too: with 2 queued, 1 sent and 2 failed the result is 3.
qint64 DeliveryLogRepository::reset_campaign_to_sent(qint64 campaign_id) {
    qint64 reset = 0;
    for (DeliveryLog& log : get_by_campaign(campaign_id)) {
        // A queued log has not been through a send yet, so it keeps its place in the queue.
        if (log.status() == enum_value(DeliveryStatus::QUEUED))
            continue;
        // set_status is used in place of mark_sent, which would need a message id and apply the
        // transition rules. The stored message id is not touched here.
        log.set_status(DeliveryStatus::SENT);
        log.set_error_message(QString());
        update(log);
        ++reset;
    }
    logger().info(QStringLiteral("Reset %1 delivery logs to SENT for campaign %2").arg(reset).arg(campaign_id));
    return reset;
}

} // namespace brevlon
