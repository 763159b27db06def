#pragma once

#include "models/SegmentRule.h"
#include "services/segmentation/RuleValue.h"

namespace brevlon {

// A rule decoded once for evaluating against many subscribers.
struct PreparedRule {
    explicit PreparedRule(const SegmentRule& rule);

    std::optional<qint64> rule_id;
    QString field;
    QString op;
    std::optional<SegmentField> field_enum;
    std::optional<SegmentOperator> op_enum;
    QJsonValue expected_json;
    RuleValue expected;
    QString decode_error; // set when value_json is not JSON
};

} // namespace brevlon
