/*
 * Computes campaign figures from two tables, delivery_logs and email_events, using conditions
 * assembled by Filter together with their bound values. The shared aggregate function reads the
 * logs first and then the events, merging both into one map keyed by campaign; the single-campaign
 * and many-campaign metrics methods are thin calls to it. The simpler event counters go through
 * count_events, which varies only the type, the counted expression and an optional extra
 * condition. The remaining methods group events by url, day or type with their own statements.
 */
#include "analytics/EventAggregator.h"

#include "database/Session.h"
#include "utils/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("analytics.event_aggregator"));

// Campaign and time conditions of one statement, with their parameters.
struct Filter {
    // The text and the params must grow in step, since the nth placeholder takes the nth value.
    // Conditions are joined with AND, so one that contains OR needs its own parentheses.
    QString where;
    QVariantList params;

    void add(const QString& condition, const QVariant& value = QVariant()) {
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + condition;
        // An invalid QVariant marks a condition without a placeholder. A null QString still makes
        // a valid QVariant, so it is bound rather than skipped.
        if (value.isValid())
            params << value;
    }
    void add_bounds(const QString& column, const EventAggregator::Bound& start, const EventAggregator::Bound& end) {
        // A bound that is not set adds no condition and leaves that side of the range open.
        if (start)
            add(column + QStringLiteral(" >= ?"), *start);
        if (end)
            add(column + QStringLiteral(" <= ?"), *end);
    }
};

// One campaign, a list of them (bound as a JSON array), or every campaign.
Filter campaign_filter(const std::optional<qint64>& single, const QList<qint64>& many) {
    Filter filter;
    if (single) {
        filter.add(QStringLiteral("campaign_id = ?"), *single);
    } else if (!many.isEmpty()) {
        // Ids 3 and 7 are bound as the single text [3,7], which json_each expands into rows. The
        // statement keeps one placeholder however long the list is, so it cannot run into SQLite's
        // limit on bound variables.
        QJsonArray ids;
        for (qint64 id : many)
            ids.append(id);
        filter.add(QStringLiteral("campaign_id IN (SELECT value FROM json_each(?))"),
                   QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    } else {
        // Keeps the text non-empty, because the callers paste it straight after WHERE even when no
        // bounds follow.
        filter.add(QStringLiteral("1 = 1"));
    }
    return filter;
}

// Has no leading AND, since Filter::add supplies it. The escaped underscore matches only a real
// underscore.
const QString NOT_SIMULATED = QStringLiteral("sg_event_id IS NOT NULL AND sg_event_id NOT LIKE 'sim\\_%' ESCAPE '\\'");

// A message counts once per type however often it was reported; an event
// without a message id counts on its own.
const QString MESSAGE_KEY = QStringLiteral("COALESCE(sg_message_id, '#' || id)");

std::map<qint64, CampaignMetrics> aggregate(Session& session, const std::optional<qint64>& single,
                                            const QList<qint64>& many, const EventAggregator::Bound& start,
                                            const EventAggregator::Bound& end, bool exclude_simulated) {
    std::map<qint64, CampaignMetrics> out;
    // Creates the entry on first use, so a campaign found in only one of the two tables is still
    // returned, with default values for what the other would supply.
    auto metrics_of = [&out](qint64 id) -> CampaignMetrics& {
        CampaignMetrics& m = out[id];
        m.campaign_id = id;
        return m;
    };

    // Unsubscribed logs were delivered first: they count as delivered messages.
    Filter logs = campaign_filter(single, many);
    logs.add_bounds(QStringLiteral("timestamp"), start, end);
    // A comparison is 1 or 0 in SQLite, so SUM counts the rows for which it holds.
    Statement log_rows = session.query(
        QStringLiteral("SELECT campaign_id, SUM(status = 'sent'), "
                       "SUM(status IN ('delivered', 'opened', 'clicked', 'unsubscribed')), SUM(status = 'bounced') "
                       "FROM delivery_logs WHERE %1 GROUP BY campaign_id")
            .arg(logs.where),
        logs.params);
    while (log_rows.next()) {
        CampaignMetrics& m = metrics_of(log_rows.int64(0));
        m.delivered = log_rows.int64(2);
        m.bounces = log_rows.int64(3);
        // A log row has one status, so these groups do not overlap: 3 sent, 5 delivered and 1
        // bounced give 9 processed.
        m.processed = log_rows.int64(1) + m.delivered + m.bounces;
    }

    // Events need a filter of their own because their time column has another name.
    Filter events = campaign_filter(single, many);
    events.add_bounds(QStringLiteral("event_timestamp"), start, end);
    // Only the event statement is narrowed; the log figures above are the same with or without
    // simulated events.
    if (exclude_simulated)
        events.add(NOT_SIMULATED);
    // A CASE without ELSE gives null, which COUNT skips, so each column sees only its own event
    // types. Two opens from one address and one from another give 3 opens and 2 unique opens. An
    // unsubscribe also stands as proof of delivery, as it does for the logs.
    Statement event_rows = session.query(
        QStringLiteral("SELECT campaign_id, "
                       "COUNT(DISTINCT CASE WHEN event_type = 'processed' THEN %1 END), "
                       "COUNT(DISTINCT CASE WHEN event_type IN ('delivered', 'unsubscribe') THEN %1 END), "
                       "COUNT(DISTINCT CASE WHEN event_type = 'bounce' THEN %1 END), "
                       "SUM(event_type = 'dropped'), SUM(event_type = 'deferred'), SUM(event_type = 'open'), "
                       "SUM(event_type = 'click'), SUM(event_type = 'spamreport'), SUM(event_type = 'unsubscribe'), "
                       "COUNT(DISTINCT CASE WHEN event_type = 'open' THEN email END), "
                       "COUNT(DISTINCT CASE WHEN event_type = 'click' THEN email END) "
                       "FROM email_events WHERE %2 GROUP BY campaign_id")
            .arg(MESSAGE_KEY, events.where),
        events.params);
    while (event_rows.next()) {
        CampaignMetrics& m = metrics_of(event_rows.int64(0));
        // The larger value is taken, not the sum, because both tables can describe the same
        // message: 9 from the logs and 7 from the events give 9.
        m.processed = std::max(m.processed, event_rows.int64(1));
        m.delivered = std::max(m.delivered, event_rows.int64(2));
        m.bounces = std::max(m.bounces, event_rows.int64(3));
        // From here on the figures come from events alone, so they are assigned without a
        // comparison.
        m.dropped = event_rows.int64(4);
        m.deferred = event_rows.int64(5);
        m.opens = event_rows.int64(6);
        m.clicks = event_rows.int64(7);
        m.spam_reports = event_rows.int64(8);
        m.unsubscribes = event_rows.int64(9);
        m.unique_opens = event_rows.int64(10);
        m.unique_clicks = event_rows.int64(11);
    }
    return out;
}

} // namespace

CampaignMetrics EventAggregator::get_campaign_metrics(qint64 campaign_id, const Bound& start, const Bound& end,
                                                      bool exclude_simulated) {
    std::map<qint64, CampaignMetrics> found = aggregate(session_, campaign_id, {}, start, end, exclude_simulated);
    // Covers a campaign with neither logs nor events, which is absent from the map: the caller
    // still gets its id with default figures.
    CampaignMetrics metrics;
    metrics.campaign_id = campaign_id;
    if (auto it = found.find(campaign_id); it != found.end())
        metrics = it->second;
    logger.info(QStringLiteral("Campaign %1 metrics: processed=%2, delivered=%3, unique_opens=%4, unique_clicks=%5")
                    .arg(campaign_id)
                    .arg(metrics.processed)
                    .arg(metrics.delivered)
                    .arg(metrics.unique_opens)
                    .arg(metrics.unique_clicks));
    return metrics;
}

std::map<qint64, CampaignMetrics> EventAggregator::get_metrics_for_campaigns(const QList<qint64>& campaign_ids,
                                                                             const Bound& start, const Bound& end,
                                                                             bool exclude_simulated) {
    // With no single id, campaign_filter looks at the list, and an empty list widens the query to
    // all campaigns.
    return aggregate(session_, std::nullopt, campaign_ids, start, end, exclude_simulated);
}

// The counted expression and extra_where become part of the SQL text, so they must be fixed
// fragments written in code; values belong in the parameters. extra must hold one value for each
// placeholder in extra_where.
qint64 EventAggregator::count_events(qint64 campaign_id, const QString& type, const QString& counted,
                                     const Bound& start, const Bound& end, const QString& extra_where,
                                     const QVariantList& extra) {
    Filter filter = campaign_filter(campaign_id, {});
    filter.add(QStringLiteral("event_type = ?"), type);
    filter.add_bounds(QStringLiteral("event_timestamp"), start, end);
    if (!extra_where.isEmpty()) {
        filter.add(extra_where);
        // Appended last because extra_where is the last condition, which keeps the values in
        // placeholder order.
        filter.params += extra;
    }
    return session_
        .scalar(QStringLiteral("SELECT %1 FROM email_events WHERE %2").arg(counted, filter.where), filter.params)
        .toLongLong();
}

qint64 EventAggregator::get_delivery_count(qint64 campaign_id, const Bound& start, const Bound& end) {
    Filter logs = campaign_filter(campaign_id, {});
    logs.add(QStringLiteral("status IN ('delivered', 'opened', 'clicked')"));
    logs.add_bounds(QStringLiteral("timestamp"), start, end);
    const qint64 from_logs =
        session_.scalar(QStringLiteral("SELECT COUNT(*) FROM delivery_logs WHERE ") + logs.where, logs.params)
            .toLongLong();
    // One delivery may show up in both tables, so the larger count wins: 4 logs and 6 events give
    // 6.
    return std::max(from_logs,
                    count_events(campaign_id, QStringLiteral("delivered"), QStringLiteral("COUNT(*)"), start, end));
}

qint64 EventAggregator::get_open_count(qint64 campaign_id, bool unique, const Bound& start, const Bound& end) {
    // Unique means distinct addresses: one address that opened five times gives 1, or 5 when
    // unique is false.
    return count_events(campaign_id, QStringLiteral("open"),
                        unique ? QStringLiteral("COUNT(DISTINCT email)") : QStringLiteral("COUNT(*)"), start, end);
}

qint64 EventAggregator::get_click_count(qint64 campaign_id, bool unique, const Bound& start, const Bound& end) {
    return count_events(campaign_id, QStringLiteral("click"),
                        unique ? QStringLiteral("COUNT(DISTINCT email)") : QStringLiteral("COUNT(*)"), start, end);
}

qint64 EventAggregator::get_bounce_count(qint64 campaign_id, const QString& bounce_type, const Bound& start,
                                         const Bound& end) {
    // Tests for null, not for empty: an empty but non-null string still filters, on bounce_type =
    // ''.
    if (bounce_type.isNull())
        return count_events(campaign_id, QStringLiteral("bounce"), QStringLiteral("COUNT(*)"), start, end);
    return count_events(campaign_id, QStringLiteral("bounce"), QStringLiteral("COUNT(*)"), start, end,
                        QStringLiteral("bounce_type = ?"), {bounce_type});
}

qint64 EventAggregator::get_spam_report_count(qint64 campaign_id, const Bound& start, const Bound& end) {
    return count_events(campaign_id, QStringLiteral("spamreport"), QStringLiteral("COUNT(*)"), start, end);
}

qint64 EventAggregator::get_unsubscribe_count(qint64 campaign_id, const Bound& start, const Bound& end) {
    return count_events(campaign_id, QStringLiteral("unsubscribe"), QStringLiteral("COUNT(*)"), start, end);
}

QList<QPair<QString, qint64>> EventAggregator::get_click_urls(qint64 campaign_id, int limit, const Bound& start,
                                                              const Bound& end) {
    Filter filter = campaign_filter(campaign_id, {});
    filter.add(QStringLiteral("event_type = 'click' AND url IS NOT NULL"));
    filter.add_bounds(QStringLiteral("event_timestamp"), start, end);
    // LIMIT is the last placeholder, so its value must follow all the filter's values; add no
    // condition after this. SQLite reads a negative limit as no limit.
    filter.params << limit;
    QList<QPair<QString, qint64>> out;
    for (Statement row = session_.query(QStringLiteral("SELECT url, COUNT(*) AS clicks FROM email_events WHERE %1 "
                                                       "GROUP BY url ORDER BY clicks DESC LIMIT ?")
                                            .arg(filter.where),
                                        filter.params);
         row.next();)
        out.append({row.text(0), row.int64(1)});
    return out;
}

DateRangeMetrics EventAggregator::get_daily_metrics(qint64 campaign_id, const QDateTime& start, const QDateTime& end) {
    DateRangeMetrics metrics;
    metrics.start_date = start;
    metrics.end_date = end;
    Filter filter = campaign_filter(campaign_id, {});
    filter.add_bounds(QStringLiteral("event_timestamp"), start, end);
    // date() cuts the stored UTC time to its day, so days here do not follow local midnight.
    for (Statement row = session_.query(QStringLiteral("SELECT date(event_timestamp) AS day, event_type, COUNT(*) "
                                                       "FROM email_events WHERE %1 GROUP BY day, event_type "
                                                       "ORDER BY day")
                                            .arg(filter.where),
                                        filter.params);
         row.next();) {
        const QString type = row.text(1);
        const qint64 count = row.int64(2);
        // Replacing is enough because the grouping returns each pair of day and type once.
        metrics.add_daily_event(row.text(0), type, count);
        // Types not named here, such as deferred, appear in daily_metrics but in none of the
        // totals. The totals count event rows, so repeated opens add up.
        if (type == QLatin1String("processed"))
            metrics.total_processed += count;
        else if (type == QLatin1String("delivered"))
            metrics.total_delivered += count;
        else if (type == QLatin1String("open"))
            metrics.total_opens += count;
        else if (type == QLatin1String("click"))
            metrics.total_clicks += count;
        else if (type == QLatin1String("bounce"))
            metrics.total_bounces += count;
    }
    logger.info(QStringLiteral("Daily metrics for campaign %1: %2 days with events")
                    .arg(campaign_id)
                    .arg(metrics.daily_metrics.size()));
    return metrics;
}

QMap<QString, qint64> EventAggregator::get_subscriber_engagement(qint64 subscriber_id,
                                                                 std::optional<qint64> campaign_id) {
    Filter filter;
    filter.add(QStringLiteral("subscriber_id = ?"), subscriber_id);
    // Without a campaign the counts span all of the subscriber's events.
    if (campaign_id)
        filter.add(QStringLiteral("campaign_id = ?"), *campaign_id);
    QMap<QString, qint64> out;
    for (Statement row =
             session_.query(QStringLiteral("SELECT event_type, COUNT(*) FROM email_events WHERE %1 GROUP BY event_type")
                                .arg(filter.where),
                            filter.params);
         row.next();)
        out.insert(row.text(0), row.int64(1));
    return out;
}

} // namespace brevlon
