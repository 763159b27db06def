#pragma once

#include "models/SegmentOperator.h"
#include "services/segmentation/RuleValue.h"

namespace brevlon {

// The comparisons of segment rules between a subscriber's value (actual) and
// the rule's value (expected). Values of kinds that cannot be compared, dates
// that cannot be read and day counts that are not whole numbers throw
// std::invalid_argument; the caller turns that into "no match".
class RuleComparator {
  public:
    static bool compare(SegmentOperator op, const RuleValue& actual, const RuleValue& expected, const QDateTime& now);

    static bool equals(const RuleValue& actual, const RuleValue& expected);
    static bool contains(const RuleValue& actual, const RuleValue& expected);
    static bool is_empty(const RuleValue& actual);
    static bool in_last_days(const RuleValue& actual, const RuleValue& expected, const QDateTime& now);
    static bool in_list(const RuleValue& actual, const RuleValue& expected);

    // Equality by value: numbers by numeric value (a boolean is 0 or 1),
    // texts exactly, values of different kinds unequal.
    static bool same_value(const RuleValue& a, const RuleValue& b);
    // <0, 0, >0. Numbers with numbers, date-times with date-times, texts with
    // texts by character code; any other pairing throws.
    static int order(const RuleValue& a, const RuleValue& b);
    // ISO 8601 calendar date (midnight) or date and time, without a zone.
    static QDateTime parse_date(const QString& text);
    // A number truncated, or a text holding an integer.
    static qint64 whole_days(const RuleValue& value);
};

} // namespace brevlon
