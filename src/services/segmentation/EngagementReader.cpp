#include "services/segmentation/EngagementReader.h"

#include "database/Session.h"
#include "models/Record.h"

namespace brevlon {

namespace {

// The latest dates are only selected when needed: without them the counts
// come from the subscriber indexes alone. With them, the grouped form reads
// the table in one sequential pass (NOT INDEXED) instead of one random row
// lookup per log or event through the subscriber index, which is several
// times slower on a table that is not in the page cache.
QString delivery_sql(const EngagementNeeds& needs, bool grouped) {
    QString sql = QStringLiteral("SELECT %1COUNT(*), %2 FROM delivery_logs %3")
                      .arg(grouped ? QStringLiteral("subscriber_id, ") : QString(),
                           needs.delivery_dates ? QStringLiteral("MAX(timestamp)") : QStringLiteral("NULL"),
                           grouped && needs.delivery_dates ? QStringLiteral("NOT INDEXED ") : QString());
    sql += grouped ? QStringLiteral("GROUP BY subscriber_id") : QStringLiteral("WHERE subscriber_id = ?");
    return sql;
}

QString event_sql(const EngagementNeeds& needs, bool grouped) {
    return QStringLiteral("SELECT %1event_type, COUNT(*), %2 FROM email_events %3"
                          "WHERE %4 AND event_type IN ('open', 'click') GROUP BY %5event_type")
        .arg(grouped ? QStringLiteral("subscriber_id, ") : QString(),
             needs.event_dates ? QStringLiteral("MAX(event_timestamp)") : QStringLiteral("NULL"),
             grouped && needs.event_dates ? QStringLiteral("NOT INDEXED ") : QString(),
             grouped ? QStringLiteral("subscriber_id IS NOT NULL") : QStringLiteral("subscriber_id = ?"),
             grouped ? QStringLiteral("subscriber_id, ") : QString());
}

void add_event(EngagementStats& stats, const Statement& row, int first) {
    const bool open = row.text(first) == QLatin1String("open");
    (open ? stats.opens : stats.clicks) = row.int64(first + 1);
    (open ? stats.last_open : stats.last_click) = time_at(row, first + 2);
}

} // namespace

EngagementStats EngagementReader::for_subscriber(qint64 subscriber_id, const EngagementNeeds& needs) {
    EngagementStats stats;
    if (needs.deliveries()) {
        Statement row = session_.query(delivery_sql(needs, false), {subscriber_id});
        if (row.next()) {
            stats.emails_received = row.int64(0);
            stats.last_email = time_at(row, 1);
        }
    }
    if (needs.events()) {
        for (Statement row = session_.query(event_sql(needs, false), {subscriber_id}); row.next();)
            add_event(stats, row, 0);
    }
    return stats;
}

QHash<qint64, EngagementStats> EngagementReader::for_all(const EngagementNeeds& needs) {
    QHash<qint64, EngagementStats> all;
    if (needs.deliveries()) {
        for (Statement row = session_.query(delivery_sql(needs, true)); row.next();) {
            EngagementStats& stats = all[row.int64(0)];
            stats.emails_received = row.int64(1);
            stats.last_email = time_at(row, 2);
        }
    }
    if (needs.events()) {
        for (Statement row = session_.query(event_sql(needs, true)); row.next();)
            add_event(all[row.int64(0)], row, 1);
    }
    return all;
}

} // namespace brevlon
