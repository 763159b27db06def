#pragma once

#include "models/Subscriber.h"
#include "services/segmentation/EngagementReader.h"
#include "services/segmentation/PreparedRule.h"
#include "services/segmentation/RuleEvaluationResult.h"

namespace brevlon {

class Session;

// Evaluates one rule against one subscriber. Unknown operators and values
// that cannot be compared make the rule not match and are logged; nothing
// but database errors (reading the subscriber's engagement) leaves evaluate.
class RuleEvaluator {
  public:
    explicit RuleEvaluator(Session& session) : reader_(session) {}

    // Reads the subscriber's engagement figures that the rule's field needs.
    RuleEvaluationResult evaluate(const SegmentRule& rule, const Subscriber& subscriber);
    // With the figures already read and a fixed "now".
    RuleEvaluationResult evaluate(const PreparedRule& rule, const Subscriber& subscriber, const EngagementStats& stats,
                                  const QDateTime& now) const;
    // evaluate() without building the result.
    bool matches(const PreparedRule& rule, const Subscriber& subscriber, const EngagementStats& stats,
                 const QDateTime& now) const;

    static RuleValue field_value(SegmentField field, const Subscriber& subscriber, const EngagementStats& stats,
                                 const QDateTime& now);
    static EngagementNeeds needs_of(const std::optional<SegmentField>& field);

    EngagementReader& reader() { return reader_; }

  private:
    bool run(const PreparedRule& rule, const Subscriber& subscriber, const EngagementStats& stats, const QDateTime& now,
             RuleValue* actual_out) const;

    EngagementReader reader_;
};

} // namespace brevlon
