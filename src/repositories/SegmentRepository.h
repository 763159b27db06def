#pragma once

#include "models/Segment.h"
#include "repositories/BaseRepository.h"
#include "repositories/SegmentCampaignUse.h"
#include "repositories/SegmentMembershipRepository.h"
#include "repositories/SegmentRuleRepository.h"

namespace brevlon {

// Segments with their rules, and the rule and membership tables beside them.
// Like every repository it never commits: the segment service does.
class SegmentRepository : public BaseRepository<Segment> {
  public:
    explicit SegmentRepository(Session& session);

    // Segments returned here carry their rules in rule order.
    std::optional<Segment> get(qint64 segment_id);
    std::optional<Segment> get_by_name(const QString& name);
    // Ordered by name; a limit of 0 or none means all.
    std::vector<Segment> list_all(bool active_only = false, std::optional<qint64> limit = std::nullopt,
                                  qint64 offset = 0);
    // Name or description contains the query, ignoring case; ordered by name.
    std::vector<Segment> search(const QString& query, bool active_only = false);
    bool name_taken(const QString& name, std::optional<qint64> except_id = std::nullopt);
    // Campaigns whose recipients are the segment, by name.
    std::vector<SegmentCampaignUse> campaigns_using(qint64 segment_id);

    SegmentRuleRepository& rules() { return rules_; }
    SegmentMembershipRepository& memberships() { return memberships_; }

  private:
    Segment& with_rules(Segment& segment);
    std::vector<Segment> with_rules(std::vector<Segment> segments);

    SegmentRuleRepository rules_;
    SegmentMembershipRepository memberships_;
};

} // namespace brevlon
