/*
 * Reads one page of campaigns in a single statement, then adds open rates in a second step. That
 * step asks the aggregator once for all sent campaigns of the page instead of once per row.
 */
#include "analytics/CampaignListQuery.h"

#include "analytics/EventAggregator.h"
#include "database/Session.h"
#include "utils/DateTimeText.h"

namespace brevlon {

qint64 CampaignListQuery::count() {
    return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM campaigns")).toLongLong();
}

// Pages count from 0. The column and direction go into the SQL as text because placeholders cannot
// stand for them; limit and offset are bound.
QList<CampaignListRow> CampaignListQuery::page(SortKey key, bool descending, int page, int page_size) {
    // The order comes from this fixed list only; never from text.
    const QString column = key == SortKey::NAME     ? QStringLiteral("c.name")
                           : key == SortKey::STATUS ? QStringLiteral("c.status")
                                                    : QStringLiteral("c.sent_at");
    const QString direction = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    QList<CampaignListRow> rows;
    QList<qint64> sent;
    // The id breaks ties, so rows with equal names, statuses or dates keep a fixed order between
    // pages. Page 2 of size 25 skips 50 rows; a negative page reads as 0 and a size below 1 as 1.
    // The offset is multiplied in 64 bits so that large pages cannot overflow int.
    Statement row =
        session_.query(QStringLiteral("SELECT c.id, c.name, c.status, c.sent_at, "
                                      "(SELECT COUNT(*) FROM delivery_logs d WHERE d.campaign_id = c.id) "
                                      "FROM campaigns c ORDER BY %1 %2, c.id %2 LIMIT ? OFFSET ?")
                           .arg(column, direction),
                       {std::max(1, page_size), static_cast<qint64>(std::max(0, page)) * std::max(1, page_size)});
    while (row.next()) {
        CampaignListRow r;
        r.id = row.int64(0);
        r.name = row.text(1);
        r.status = row.text(2);
        r.sent_at = row.is_null(3) ? std::nullopt : from_db_text(row.text(3));
        r.recipients = row.int64(4);
        if (r.status == QLatin1String("sent"))
            sent << r.id;
        rows << r;
    }
    if (!sent.isEmpty()) {
        const std::map<qint64, CampaignMetrics> metrics = EventAggregator(session_).get_metrics_for_campaigns(sent);
        for (CampaignListRow& r : rows)
            if (r.status == QLatin1String("sent")) {
                const auto it = metrics.find(r.id);
                // A sent campaign without metrics shows 0.0, while unsent ones keep an empty rate.
                r.open_rate = it == metrics.end() ? 0.0 : it->second.open_rate();
            }
    }
    return rows;
}

} // namespace brevlon
