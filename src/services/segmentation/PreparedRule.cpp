/*
 * Copies a segment rule's parts and decodes its expected value at construction; an
 * std::invalid_argument while decoding is kept as text in decode_error instead of propagating.
 */
#include "services/segmentation/PreparedRule.h"

#include <stdexcept>

namespace brevlon {

PreparedRule::PreparedRule(const SegmentRule& rule)
    : rule_id(rule.id()), field(rule.field()), op(rule.op()), field_enum(rule.get_field()),
      op_enum(rule.get_operator()) {
    try {
        expected_json = rule.get_value();
        expected = RuleValue::from_json(expected_json);
    } catch (const std::invalid_argument& e) {
        decode_error = QString::fromUtf8(e.what());
    }
}

} // namespace brevlon
