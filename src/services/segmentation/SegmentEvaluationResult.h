#pragma once

#include "services/segmentation/RuleEvaluationResult.h"

#include <vector>

namespace brevlon {

// The outcome of a whole segment for one subscriber, with every rule's result in rule order.
struct SegmentEvaluationResult {
    bool matches = false;
    std::optional<qint64> segment_id;
    QString combine_operator;
    std::vector<RuleEvaluationResult> rule_results;
};

} // namespace brevlon
