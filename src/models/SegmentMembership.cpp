/*
 * Builds membership records and converts them to a map or a database row, with the two ids first
 * and the time last in columns, column_values and load_columns alike.
 */
#include "models/SegmentMembership.h"

#include "utils/DateTimeText.h"

namespace brevlon {

SegmentMembership::SegmentMembership() : added_at_(utc_now()) {}

// Only a missing time is replaced by the current one; a time that is given is kept as it is, even
// if invalid.
SegmentMembership::SegmentMembership(qint64 segment_id, qint64 subscriber_id, const std::optional<QDateTime>& added_at)
    : segment_id_(segment_id), subscriber_id_(subscriber_id), added_at_(added_at ? *added_at : utc_now()) {}

QVariantMap SegmentMembership::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("segment_id"), segment_id_);
    map.insert(QStringLiteral("subscriber_id"), subscriber_id_);
    map.insert(QStringLiteral("added_at"), iso_or_null(added_at_));
    return map;
}

const QStringList& SegmentMembership::columns() {
    static const QStringList cols{QStringLiteral("segment_id"), QStringLiteral("subscriber_id"),
                                  QStringLiteral("added_at")};
    return cols;
}

QVariantList SegmentMembership::column_values() const {
    return {segment_id_, subscriber_id_, time_or_null(added_at_)};
}

void SegmentMembership::load_columns(const Statement& row, int first) {
    segment_id_ = row.int64(first);
    subscriber_id_ = row.int64(first + 1);
    // A missing time loads as an invalid QDateTime, not as the current time the constructors use.
    added_at_ = time_at(row, first + 2).value_or(QDateTime());
}

} // namespace brevlon
