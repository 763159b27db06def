#include "services/segmentation/EngagementReader.h"

#include "database/Session.h"
#include "models/Record.h"

#include <algorithm>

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
    sql += grouped ? QStringLiteral("GROUP BY subscriber_id ORDER BY subscriber_id")
                   : QStringLiteral("WHERE subscriber_id = ?");
    return sql;
}

// Simulated events (ids starting "sim_") are left out: they are nobody's
// engagement. The prefix is tested as a range, which the event-id index serves.
QString event_sql(const EngagementNeeds& needs, bool grouped) {
    return QStringLiteral("SELECT %1event_type, COUNT(*), %2 FROM email_events %3"
                          "WHERE %4 AND event_type IN ('open', 'click') "
                          "AND (sg_event_id IS NULL OR NOT (sg_event_id >= 'sim_' AND sg_event_id < 'sim`')) GROUP BY "
                          "%5event_type ORDER BY %5event_type")
        .arg(grouped ? QStringLiteral("subscriber_id, ") : QString(),
             needs.event_dates ? QStringLiteral("MAX(event_timestamp)") : QStringLiteral("NULL"),
             grouped && needs.event_dates ? QStringLiteral("NOT INDEXED ") : QString(),
             grouped ? QStringLiteral("subscriber_id IS NOT NULL") : QStringLiteral("subscriber_id = ?"),
             grouped ? QStringLiteral("subscriber_id, ") : QString());
}

// Counts alone, for the whole list: every open and click from the
// (subscriber, type) index, which covers the query, less the simulated ones,
// found by their id prefix through the event-id index. Filtering the ids in
// one statement would cost one row lookup per event.
const QString ALL_EVENT_COUNTS = QStringLiteral(
    "SELECT subscriber_id, event_type, COUNT(*), NULL FROM email_events WHERE subscriber_id IS NOT NULL AND "
    "event_type IN ('open', 'click') GROUP BY subscriber_id, event_type ORDER BY subscriber_id, event_type");
const QString SIMULATED_EVENT_COUNTS =
    QStringLiteral("SELECT subscriber_id, event_type, COUNT(*) FROM email_events WHERE sg_event_id >= 'sim_' AND "
                   "sg_event_id < 'sim`' AND subscriber_id IS NOT NULL AND event_type IN ('open', 'click') "
                   "GROUP BY subscriber_id, event_type");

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

EngagementReader::Rows EngagementReader::for_all(const EngagementNeeds& needs) {
    Rows deliveries;
    if (needs.deliveries()) {
        for (Statement row = session_.query(delivery_sql(needs, true)); row.next();) {
            EngagementStats stats;
            stats.emails_received = row.int64(1);
            stats.last_email = time_at(row, 2);
            deliveries.emplace_back(row.int64(0), stats);
        }
    }
    Rows events;
    if (needs.events()) {
        const bool counts_only = !needs.event_dates;
        for (Statement row = session_.query(counts_only ? ALL_EVENT_COUNTS : event_sql(needs, true)); row.next();) {
            const qint64 id = row.int64(0);
            if (events.empty() || events.back().first != id)
                events.emplace_back(id, EngagementStats());
            add_event(events.back().second, row, 1);
        }
        if (counts_only) {
            for (Statement row = session_.query(SIMULATED_EVENT_COUNTS); row.next();) {
                const qint64 id = row.int64(0);
                const auto at = std::lower_bound(events.begin(), events.end(), id,
                                                 [](const auto& entry, qint64 key) { return entry.first < key; });
                if (at == events.end() || at->first != id)
                    continue;
                (row.text(1) == QLatin1String("open") ? at->second.opens : at->second.clicks) -= row.int64(2);
            }
        }
    }
    if (events.empty())
        return deliveries;
    if (deliveries.empty())
        return events;
    // Merge the two id-ordered lists.
    Rows all;
    all.reserve(deliveries.size() + events.size());
    auto d = deliveries.begin(), e = events.begin();
    while (d != deliveries.end() || e != events.end()) {
        if (e == events.end() || (d != deliveries.end() && d->first < e->first)) {
            all.push_back(std::move(*d++));
        } else if (d == deliveries.end() || e->first < d->first) {
            all.push_back(std::move(*e++));
        } else {
            EngagementStats merged = e->second;
            merged.emails_received = d->second.emails_received;
            merged.last_email = d->second.last_email;
            all.emplace_back(d->first, merged);
            ++d;
            ++e;
        }
    }
    return all;
}

} // namespace brevlon
