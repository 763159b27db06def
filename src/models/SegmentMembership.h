/*
 * Links a segment to a subscriber by their ids and notes when the link was made. It holds ids
 * only, not the objects, and its setters check nothing.
 */
#pragma once

#include "models/Record.h"

namespace brevlon {

// A cached fact: this subscriber matched this segment at the last refresh.
class SegmentMembership : public Record {
  public:
    // added_at starts as the current UTC time.
    SegmentMembership();
    // Pass added_at to give several memberships the same time; without it, each object reads the
    // clock for itself.
    SegmentMembership(qint64 segment_id, qint64 subscriber_id, const std::optional<QDateTime>& added_at = std::nullopt);

    qint64 segment_id() const { return segment_id_; }
    void set_segment_id(qint64 value) { segment_id_ = value; }
    qint64 subscriber_id() const { return subscriber_id_; }
    void set_subscriber_id(qint64 value) { subscriber_id_ = value; }
    const QDateTime& added_at() const { return added_at_; }
    void set_added_at(const QDateTime& value) { added_at_ = value; }

    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("SegmentMembership"); }
    static QString table_name() { return QStringLiteral("segment_memberships"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    // Both ids are 0 until set or loaded, so a default-constructed membership must be given them
    // before it is saved.
    qint64 segment_id_ = 0;
    qint64 subscriber_id_ = 0;
    QDateTime added_at_;
};

} // namespace brevlon
