/*
 * Fills delivery_logs and email_events with direct INSERTs on the given session; the single-row
 * helpers return the new row id. The bulk helpers loop over those and draw numbers from one shared
 * counter, next_, so no number is used twice by the same seed object. The caller supplies the
 * campaign id, while logs() creates its own subscribers through the CampaignSeed held here.
 */
#include "support/AnalyticsSeed.h"

#include "models/Record.h"
#include "utils/DateTimeText.h"

namespace brevlon::test {

const QDateTime AnalyticsSeed::T0(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC);

qint64 AnalyticsSeed::log(qint64 campaign_id, qint64 subscriber_id, const QString& status, const QString& message_id,
                          const QDateTime& at) {
    // Only the row's bookkeeping columns take the current time; the timestamp column takes the
    // caller's instant, T0 by default.
    const QDateTime now = utc_now();
    session_.execute(QStringLiteral("INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, "
                                    "sendgrid_message_id, status, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {now, now, campaign_id, subscriber_id, text_or_null(message_id), status, at});
    return session_.last_insert_id();
}

void AnalyticsSeed::logs(qint64 campaign_id, const QString& status, int count, const QString& prefix) {
    for (int i = 0; i < count; ++i) {
        const qint64 subscriber = seed_.subscriber(QStringLiteral("%1%2@example.org").arg(prefix).arg(++next_));
        log(campaign_id, subscriber, status);
    }
}

qint64 AnalyticsSeed::event(qint64 campaign_id, const Event& e) {
    const QDateTime now = utc_now();
    session_.execute(QStringLiteral("INSERT INTO email_events (created_at, updated_at, campaign_id, event_type, "
                                    "event_timestamp, email, sg_event_id, sg_message_id, url, bounce_type) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {now, now, campaign_id, e.type, e.at, e.email, text_or_null(e.event_id),
                      text_or_null(e.message_id), text_or_null(e.url), text_or_null(e.bounce_type)});
    return session_.last_insert_id();
}

void AnalyticsSeed::events(qint64 campaign_id, const QString& type, int count, const QString& id_prefix) {
    for (int i = 0; i < count; ++i) {
        ++next_;
        Event e{type};
        e.email = QStringLiteral("r%1@example.org").arg(next_);
        e.message_id = QStringLiteral("msg-%1").arg(next_);
        // Null and empty differ: without a prefix the event id is stored as NULL, while an empty
        // non-null prefix gives the bare number.
        if (!id_prefix.isNull())
            e.event_id = id_prefix + QString::number(next_);
        event(campaign_id, e);
    }
}

QString AnalyticsSeed::status_of(qint64 log_id) {
    return session_.scalar(QStringLiteral("SELECT status FROM delivery_logs WHERE id = ?"), {log_id}).toString();
}

} // namespace brevlon::test
