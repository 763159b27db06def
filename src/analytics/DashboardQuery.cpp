/*
 * Builds the dashboard's figures by turning local days into UTC bounds, listing the campaigns sent
 * between them and matching metrics from EventAggregator to each by id. compute then calls
 * add_engagement, which ends by calling add_sends, so the daily series and heatmaps are filled
 * last, from the same bounds. SQL groups rows by UTC hour, and the code moves each hour to local
 * time before choosing a day or cell. The per-campaign methods at the end use no time bounds.
 */
#include "analytics/DashboardQuery.h"

#include "analytics/EventAggregator.h"
#include "database/Session.h"
#include "repositories/SubscriberRepository.h"
#include "utils/DateTimeText.h"

namespace brevlon {

namespace {

// Carries two placeholders, start then end, so a statement that embeds it must bind both again at
// the position where it lands.
const QString SENT_IN_RANGE =
    QStringLiteral("status = 'sent' AND sent_at IS NOT NULL AND sent_at >= ? AND sent_at <= ?");
// A bare underscore in LIKE matches any character; the escape makes it literal, so 'sim_1' is
// dropped while 'simple' stays. It opens with AND because it is pasted after a finished condition.
// Events without an id are dropped too.
const QString NOT_SIMULATED =
    QStringLiteral(" AND sg_event_id IS NOT NULL AND sg_event_id NOT LIKE 'sim\\_%' ESCAPE '\\'");

} // namespace

QDateTime DashboardQuery::range_start(const QDate& first_day) {
    return QDateTime(first_day, QTime(0, 0), Qt::LocalTime).toUTC();
}

QDateTime DashboardQuery::range_end(const QDate& last_day) {
    // Ends on the last whole second because the statements compare with an inclusive <=. At UTC+2,
    // 10 May ends at 21:59:59 UTC.
    return QDateTime(last_day, QTime(23, 59, 59), Qt::LocalTime).toUTC();
}

DashboardFigures DashboardQuery::compute(const QDate& first_day, const QDate& last_day, bool include_simulated) {
    DashboardFigures figures;
    figures.includes_simulated = include_simulated;
    const QDateTime start = range_start(first_day);
    const QDateTime end = range_end(last_day);

    // This count and the next ignore the date range: they describe the tables as they stand.
    // Drafts are not active here.
    figures.consenting_subscribers = session_
                                         .scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE ") +
                                                 QLatin1String(SubscriberRepository::CONSENTED_WHERE))
                                         .toLongLong();
    figures.active_campaigns =
        session_.scalar(QStringLiteral("SELECT COUNT(*) FROM campaigns WHERE status IN ('scheduled', 'sending')"))
            .toLongLong();

    QList<qint64> ids;
    for (Statement row = session_.query(QStringLiteral("SELECT id, name, sent_at FROM campaigns WHERE %1 "
                                                       "ORDER BY sent_at DESC, id DESC")
                                            .arg(SENT_IN_RANGE),
                                        {start, end});
         row.next();) {
        DashboardFigures::CampaignRow campaign;
        campaign.id = row.int64(0);
        campaign.name = row.text(1);
        // An unreadable time leaves an invalid QDateTime but keeps the campaign in the list.
        campaign.sent_at = from_db_text(row.text(2)).value_or(QDateTime());
        // Set now because a campaign without logs or events gets no metrics below and must still
        // carry its id.
        campaign.metrics.campaign_id = campaign.id;
        ids << campaign.id;
        figures.campaigns << campaign;
    }
    // An empty list means every campaign to get_metrics_for_campaigns, so without this test an
    // empty range would aggregate them all for nothing.
    if (!ids.isEmpty()) {
        const std::map<qint64, CampaignMetrics> metrics =
            EventAggregator(session_).get_metrics_for_campaigns(ids, start, end, !include_simulated);
        for (DashboardFigures::CampaignRow& campaign : figures.campaigns) {
            if (auto it = metrics.find(campaign.id); it != metrics.end())
                campaign.metrics = it->second;
            // Totals add up per-campaign figures, so one address that opened two campaigns adds 2
            // to unique_opens.
            figures.processed += campaign.metrics.processed;
            figures.delivered += campaign.metrics.delivered;
            figures.unique_opens += campaign.metrics.unique_opens;
            figures.unique_clicks += campaign.metrics.unique_clicks;
            figures.bounces += campaign.metrics.bounces;
        }
    }
    add_engagement(figures, first_day, last_day, start, end, include_simulated);
    return figures;
}

// Opens and clicks counted per UTC hour in SQL, then placed on local days
// and hours here, so daylight-saving changes land in the right cell.
void DashboardQuery::add_engagement(DashboardFigures& figures, const QDate& first_day, const QDate& last_day,
                                    const QDateTime& start, const QDateTime& end, bool include_simulated) {
    // Seeds each day with zeros so that days without events still appear. The size test stops a
    // very long range at 3660 entries.
    for (QDate day = first_day; day <= last_day && figures.daily.size() < 3660; day = day.addDays(1))
        figures.daily.insert(day, {});
    // The bounds are bound twice, first for the events and then for the campaign subquery. arg
    // replaces only a % followed by a digit, so the strftime codes pass through unchanged.
    Statement row = session_.query(
        QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', event_timestamp) AS hour, event_type, COUNT(*) "
                       "FROM email_events WHERE event_type IN ('open', 'click') "
                       "AND event_timestamp >= ? AND event_timestamp <= ? "
                       "AND campaign_id IN (SELECT id FROM campaigns WHERE %1)%2 GROUP BY hour, event_type")
            .arg(SENT_IN_RANGE, include_simulated ? QString() : NOT_SIMULATED),
        {start, end, start, end});
    while (row.next()) {
        const std::optional<QDateTime> hour = from_db_text(row.text(0));
        if (!hour)
            continue;
        // The shift can change the weekday: Sunday 23:00 UTC is Monday 01:00 at UTC+2 and lands in
        // row 0, column 1.
        const QDateTime local = hour->toLocalTime();
        const bool open = row.text(1) == QLatin1String("open");
        const qint64 count = row.int64(2);
        auto day = figures.daily.find(local.date());
        // A day that was not seeded is left out of the daily series, but its events still reach
        // the heatmap.
        if (day != figures.daily.end())
            (open ? day->opens : day->clicks) += count;
        (open ? figures.open_heatmap : figures.click_heatmap)
            .add_value(local.date().dayOfWeek() - 1, local.time().hour(), double(count));
    }
    add_sends(figures, start, end);
}

// Messages the provider accepted (a dropped one still has its message id), by the hour their log was written.
void DashboardQuery::add_sends(DashboardFigures& figures, const QDateTime& start, const QDateTime& end) {
    // Takes no simulated flag, so the send heatmap is the same whether or not simulated events are
    // included.
    Statement row = session_.query(
        QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', timestamp) AS hour, COUNT(*) FROM delivery_logs "
                       "WHERE status <> 'queued' AND (status <> 'failed' OR sendgrid_message_id IS NOT NULL) "
                       "AND timestamp >= ? AND timestamp <= ? "
                       "AND campaign_id IN (SELECT id FROM campaigns WHERE %1) GROUP BY hour")
            .arg(SENT_IN_RANGE),
        {start, end, start, end});
    while (row.next())
        if (const std::optional<QDateTime> hour = from_db_text(row.text(0))) {
            const QDateTime local = hour->toLocalTime();
            figures.send_heatmap.add_value(local.date().dayOfWeek() - 1, local.time().hour(), double(row.int64(1)));
        }
}

HeatmapData DashboardQuery::campaign_open_heatmap(qint64 campaign_id) {
    HeatmapData heatmap;
    Statement row = session_.query(QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', event_timestamp) AS hour, "
                                                  "COUNT(*) FROM email_events WHERE campaign_id = ? "
                                                  "AND event_type = 'open' GROUP BY hour"),
                                   {campaign_id});
    while (row.next())
        if (const std::optional<QDateTime> hour = from_db_text(row.text(0))) {
            const QDateTime local = hour->toLocalTime();
            heatmap.add_value(local.date().dayOfWeek() - 1, local.time().hour(), double(row.int64(1)));
        }
    return heatmap;
}

bool DashboardQuery::has_simulated_events(qint64 campaign_id) {
    // EXISTS can stop at the first match and yields 0 or 1, not null, even for a campaign without
    // events.
    return session_
               .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM email_events WHERE campaign_id = ? "
                                      "AND sg_event_id LIKE 'sim\\_%' ESCAPE '\\')"),
                       {campaign_id})
               .toLongLong() != 0;
}

} // namespace brevlon
