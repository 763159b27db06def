/*
 * Replaces and reads the stored member list of a segment. Rows are deleted and inserted as
 * separate steps, so a refresh that swaps the list has to call delete_for_segment before
 * add_members. The added_at value shared by one batch doubles as its mark, which has_rows_added_at
 * looks for.
 */
#include "repositories/SegmentMembershipRepository.h"

namespace brevlon {

// Returns the number of rows removed, 0 for a segment without members.
qint64 SegmentMembershipRepository::delete_for_segment(qint64 segment_id) {
    return session_.execute(QStringLiteral("DELETE FROM segment_memberships WHERE segment_id = ?"), {segment_id});
}

void SegmentMembershipRepository::add_members(qint64 segment_id, const std::vector<qint64>& subscriber_ids,
                                              const QDateTime& added_at) {
    // The batch mark comes from the caller, while created_at and updated_at take the current time.
    // It is written with the same conversion that has_rows_added_at uses, because that check
    // compares for equality.
    const QString stamp = to_db_text(added_at);
    const QString now = to_db_text(utc_now());
    // The same statement text each time, so the prepared statement is reused.
    const QString sql = QStringLiteral("INSERT INTO segment_memberships (created_at, updated_at, segment_id, "
                                       "subscriber_id, added_at) VALUES (?, ?, ?, ?, ?)");
    for (qint64 subscriber_id : subscriber_ids)
        session_.execute(sql, {now, now, segment_id, subscriber_id, stamp});
    logger().info(QStringLiteral("Created %1 SegmentMembership records").arg(subscriber_ids.size()));
}

// The query selects the constant 1, so a null result can only mean that no row matched.
bool SegmentMembershipRepository::has_rows_added_at(qint64 segment_id, const QDateTime& added_at) {
    return !session_
                .scalar(
                    QStringLiteral("SELECT 1 FROM segment_memberships WHERE segment_id = ? AND added_at = ? LIMIT 1"),
                    {segment_id, to_db_text(added_at)})
                .isNull();
}

std::vector<Subscriber>
SegmentMembershipRepository::get_member_subscribers(qint64 segment_id, std::optional<qint64> limit, qint64 offset) {
    // The prefix is needed because both joined tables have columns such as id and created_at.
    // These three must stay in front: load_columns below starts reading at position 3.
    QStringList columns{QStringLiteral("s.id"), QStringLiteral("s.created_at"), QStringLiteral("s.updated_at")};
    for (const QString& column : Subscriber::columns())
        columns << QStringLiteral("s.") + column;
    QString sql = QStringLiteral("SELECT %1 FROM subscribers s JOIN segment_memberships m ON m.subscriber_id = s.id "
                                 "WHERE m.segment_id = ? ORDER BY s.id")
                      .arg(columns.join(QStringLiteral(", ")));
    QVariantList params{segment_id};
    // SQLite accepts OFFSET only together with LIMIT, and a negative limit means no limit: no
    // limit with offset 20 becomes LIMIT -1 OFFSET 20. A limit of 0 returns no rows.
    if (limit || offset > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        params << QVariant::fromValue<qint64>(limit ? *limit : -1) << QVariant::fromValue<qint64>(offset);
    }
    std::vector<Subscriber> out;
    for (Statement row = session_.query(sql, params); row.next();) {
        Subscriber s;
        s.load_common(row);
        s.load_columns(row, 3);
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace brevlon
