/*
 * Reads and deletes the rules of one segment, with the sort order fixed here so that callers
 * receive them in sequence.
 */
#pragma once

#include "models/SegmentRule.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

class SegmentRuleRepository : public BaseRepository<SegmentRule> {
  public:
    explicit SegmentRuleRepository(Session& session) : BaseRepository<SegmentRule>(session) {}

    // Returns the number of rules removed.
    qint64 delete_for_segment(qint64 segment_id) {
        return session_.execute(QStringLiteral("DELETE FROM segment_rules WHERE segment_id = ?"), {segment_id});
    }

    // In rule order ("order" ascending, then id).
    std::vector<SegmentRule> get_for_segment(qint64 segment_id) {
        // The column name is quoted because ORDER is an SQL keyword.
        return list_where(QStringLiteral("segment_id = ?"), {segment_id}, QStringLiteral("\"order\", id"));
    }
};

} // namespace brevlon
