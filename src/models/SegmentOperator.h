/*
 * Lists the comparisons a rule can make, with the text SegmentRule stores for each; whether an
 * operator suits a field or value is not checked there.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// The comparison a segment rule makes between the subscriber's value and its own.
enum class SegmentOperator {
    EQUALS,
    NOT_EQUALS,
    CONTAINS,
    NOT_CONTAINS,
    STARTS_WITH,
    ENDS_WITH,
    IS_EMPTY,
    IS_NOT_EMPTY,
    GREATER_THAN,
    LESS_THAN,
    GREATER_OR_EQUAL,
    LESS_OR_EQUAL,
    BETWEEN,
    BEFORE,
    AFTER,
    IN_LAST_DAYS,
    NOT_IN_LAST_DAYS,
    IS_TRUE,
    IS_FALSE,
    IN_LIST,
    NOT_IN_LIST
};

// Texts follow enumerator order, across and then down: BETWEEN and "between" are both at position
// 12 counting from 0. Insert a new pair at matching places.
template <> struct EnumInfo<SegmentOperator> {
    static constexpr std::array<const char*, 21> names{
        "equals",   "not_equals",   "contains",     "not_contains", "starts_with",      "ends_with",
        "is_empty", "is_not_empty", "greater_than", "less_than",    "greater_or_equal", "less_or_equal",
        "between",  "before",       "after",        "in_last_days", "not_in_last_days", "is_true",
        "is_false", "in_list",      "not_in_list"};
};

} // namespace brevlon
