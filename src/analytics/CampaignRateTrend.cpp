/*
 * Turns each reader's first open and first click into running percentages per local day. The query
 * groups these firsts by UTC hour, a map gathers them by local date, and a last pass adds them up
 * day by day.
 */
#include "analytics/CampaignRateTrend.h"

#include "analytics/CampaignMetrics.h"
#include "database/Session.h"
#include "utils/DateTimeText.h"

#include <QMap>

namespace brevlon {

QList<CampaignRateTrend::Day> CampaignRateTrend::compute(qint64 campaign_id, qint64 delivered) {
    if (delivered <= 0)
        return {};
    // Each reader counts once, at their first open (click), grouped by UTC hour
    // and placed on local days here.
    Statement row = session_.query(
        QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', first) AS hour, event_type, COUNT(*) FROM "
                       "(SELECT event_type, MIN(event_timestamp) AS first FROM email_events "
                       "WHERE campaign_id = ? AND event_type IN ('open', 'click') GROUP BY event_type, email) "
                       "GROUP BY hour, event_type"),
        {campaign_id});
    QMap<QDate, std::pair<qint64, qint64>> firsts;
    while (row.next())
        if (const std::optional<QDateTime> hour = from_db_text(row.text(0))) {
            // Several UTC hours fall on one local day, so counts are added; a new day starts at
            // zero for both.
            auto& counts = firsts[hour->toLocalTime().date()];
            (row.text(1) == QLatin1String("open") ? counts.first : counts.second) += row.int64(2);
        }
    QList<Day> out;
    if (firsts.isEmpty())
        return out;
    qint64 opened = 0, clicked = 0;
    // Days without a first open or click still get a point that repeats the totals so far. With
    // 200 delivered and 10, 0 and 5 first opens on three days, the open rates are 5, 5 and 7.5. A
    // longer span loses its latest days.
    for (QDate day = firsts.firstKey(); day <= firsts.lastKey() && out.size() < MAX_DAYS; day = day.addDays(1)) {
        const auto counts = firsts.value(day);
        opened += counts.first;
        clicked += counts.second;
        out << Day{day, CampaignMetrics::percent(opened, delivered), CampaignMetrics::percent(clicked, delivered)};
    }
    return out;
}

} // namespace brevlon
