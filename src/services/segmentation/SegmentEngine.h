#pragma once

#include "models/Segment.h"
#include "models/Subscriber.h"
#include "services/segmentation/RuleEvaluator.h"
#include "services/segmentation/SegmentEvaluationResult.h"
#include "services/segmentation/SubscriberQuery.h"

#include <functional>
#include <vector>

namespace brevlon {

class Session;

// Decides which subscribers belong to a segment: every rule is evaluated in
// memory, subscriber by subscriber in id order, and the results joined with
// AND or OR. The segment need not be saved (a preview uses id -1 and unsaved
// rules). Consent is not looked at here. Database errors propagate.
class SegmentEngine {
  public:
    explicit SegmentEngine(Session& session) : session_(session), evaluator_(session) {}

    // Every rule is evaluated (no short cut), so each has its result.
    SegmentEvaluationResult evaluate_subscriber(const Segment& segment, const Subscriber& subscriber);
    // Skips the first offset matches; a limit of 0 or none means all.
    std::vector<Subscriber> get_matching_subscribers(const Segment& segment, std::optional<qint64> limit = std::nullopt,
                                                     qint64 offset = 0);
    qint64 count_matching_subscribers(const Segment& segment);
    // Members of each segment, counted in one pass over the list.
    std::vector<qint64> count_each(const std::vector<Segment>& segments);
    // The members a campaign to the segment would mail: those with consent.
    qint64 count_consenting_members(const Segment& segment);
    // The database form, for rules on stored columns only.
    SubscriberQuery build_simple_query(const Segment& segment) const;

    RuleEvaluator& evaluator() { return evaluator_; }

  private:
    // Calls visit with each matching subscriber in id order until it returns
    // false. Without full_records only the columns the rules test are read.
    // with_consent reads the consent column even when no rule tests it.
    void scan(const Segment& segment, bool full_records, const std::function<bool(Subscriber&)>& visit,
              bool with_consent = false);

    Session& session_;
    RuleEvaluator evaluator_;
};

} // namespace brevlon
