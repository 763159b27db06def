#pragma once

#include "models/SegmentMembership.h"
#include "models/Subscriber.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

// The cache of which subscribers matched a segment at its last refresh.
class SegmentMembershipRepository : public BaseRepository<SegmentMembership> {
  public:
    explicit SegmentMembershipRepository(Session& session) : BaseRepository<SegmentMembership>(session) {}

    qint64 delete_for_segment(qint64 segment_id);
    // One row per subscriber, all with the same added_at.
    void add_members(qint64 segment_id, const std::vector<qint64>& subscriber_ids, const QDateTime& added_at);
    // Whether rows written at exactly added_at exist for the segment.
    bool has_rows_added_at(qint64 segment_id, const QDateTime& added_at);
    // The member subscribers in id order, with offset and limit.
    std::vector<Subscriber> get_member_subscribers(qint64 segment_id, std::optional<qint64> limit = std::nullopt,
                                                   qint64 offset = 0);
};

} // namespace brevlon
