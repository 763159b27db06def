/*
 * Reads a campaign's delivery log rows joined to their subscribers, one page per call. count() and
 * page() use the same join and filter, so a page total made by page_count() from count() fits the
 * rows that page() returns.
 */
#include "analytics/RecipientPageQuery.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"

namespace brevlon {

const char* const RecipientPageQuery::COUNT_SQL =
    "SELECT COUNT(*) FROM delivery_logs d JOIN subscribers s ON s.id = d.subscriber_id WHERE d.campaign_id = ?";
const char* const RecipientPageQuery::PAGE_SQL =
    "SELECT s.id, s.email, s.name, d.status, d.timestamp, d.error_message FROM delivery_logs d "
    "JOIN subscribers s ON s.id = d.subscriber_id WHERE d.campaign_id = ? "
    "ORDER BY d.timestamp DESC, d.id DESC LIMIT ? OFFSET ?";

qint64 RecipientPageQuery::count(qint64 campaign_id) {
    return session_.scalar(QString::fromLatin1(COUNT_SQL), {campaign_id}).toLongLong();
}

// Rounds up: 101 rows at 50 a page give 150 / 50 = 3 pages, and no rows still give 1.
int RecipientPageQuery::page_count(qint64 rows, int page_size) {
    if (page_size <= 0)
        return 1;
    return static_cast<int>(std::max<qint64>(1, (rows + page_size - 1) / page_size));
}

QList<RecipientRow> RecipientPageQuery::page(qint64 campaign_id, int page, int page_size) {
    QList<RecipientRow> out;
    // Pages count from 0, so page 2 of size 50 skips 100 rows, and a negative page reads the
    // first. Widening before the multiplication keeps large offsets from overflowing int.
    Statement row = session_.query(QString::fromLatin1(PAGE_SQL),
                                   {campaign_id, page_size, static_cast<qint64>(std::max(0, page)) * page_size});
    while (row.next()) {
        RecipientRow r;
        r.subscriber_id = row.int64(0);
        r.email = row.text(1);
        r.name = row.is_null(2) ? QString() : row.text(2);
        r.status = row.text(3);
        r.timestamp = row.is_null(4) ? std::nullopt : from_db_text(row.text(4));
        r.error_message = row.is_null(5) ? QString() : row.text(5);
        out << r;
    }
    return out;
}

} // namespace brevlon
