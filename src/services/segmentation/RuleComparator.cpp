/*
 * Decides whether a subscriber's value satisfies a rule's operator and expected value. compare()
 * picks the test for the operator, and the tests rest on two primitives: same_value() for equality
 * and order() for ranking. The substring, prefix and suffix tests work on lower_text() and so
 * ignore case, while the two primitives respect it. A value that cannot be read or ranked leaves
 * as an exception that compare() lets through, so a negated operator does not turn it into a
 * match. Between calls nothing is kept except the compiled patterns.
 */
#include "services/segmentation/RuleComparator.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace brevlon {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}

// UTF-16 code units re-ranked so that comparing them orders by code point.
int code_point_rank(char16_t unit) {
    // Surrogates encode code points above U+FFFF but sit below 0xE000 as units, so the two blocks
    // swap places. U+1F600 starts with 0xD83D, which becomes 0xF83D, and U+FF5E becomes 0xF75E, so
    // the first now ranks higher, as its code point does.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit + 0x2000;
    if (unit >= 0xE000)
        return unit - 0x800;
    return unit;
}

int compare_code_points(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x != y)
            return code_point_rank(x) < code_point_rank(y) ? -1 : 1;
    }
    // With no differing unit in the common part, the shorter text is a prefix of the other and
    // sorts first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Both kinds keep their value in the integer member, so as_int() is exact for them. A Real must go
// through as_real() instead.
bool is_integral(const RuleValue& v) {
    return v.kind() == RuleValue::Kind::Bool || v.kind() == RuleValue::Kind::Int;
}

} // namespace

bool RuleComparator::same_value(const RuleValue& a, const RuleValue& b) {
    using Kind = RuleValue::Kind;
    // Null equals null and nothing else. Settling it first means the kind checks below see two
    // present values.
    if (a.is_null() || b.is_null())
        return a.is_null() && b.is_null();
    // Integers are compared as integers because doubles lose exactness above 2^53. Once a Real is
    // involved both sides become doubles, so 1 equals 1.0, and true equals 1 by the integer path.
    if (a.is_number() && b.is_number())
        return is_integral(a) && is_integral(b) ? a.as_int() == b.as_int() : a.as_real() == b.as_real();
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Kind::Text:
    // An object keeps its compact JSON in the text member, so it is compared as that text.
    case Kind::Object:
        return a.as_text() == b.as_text();
    case Kind::DateTime:
        return a.as_date_time() == b.as_date_time();
    case Kind::List:
        if (a.items().size() != b.items().size())
            return false;
        // Lists are equal item by item in the same order: [1, 2] differs from [2, 1]. The size
        // check above keeps b's index in range.
        for (size_t i = 0; i < a.items().size(); ++i)
            if (!same_value(a.items()[i], b.items()[i]))
                return false;
        return true;
    default:
        return false;
    }
}

int RuleComparator::order(const RuleValue& a, const RuleValue& b) {
    using Kind = RuleValue::Kind;
    if (a.is_number() && b.is_number()) {
        // The same split as in same_value(), so that order() gives 0 for exactly the integers that
        // same_value() calls equal.
        if (is_integral(a) && is_integral(b))
            return a.as_int() < b.as_int() ? -1 : (a.as_int() > b.as_int() ? 1 : 0);
        const double x = a.as_real(), y = b.as_real();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.kind() == Kind::DateTime && b.kind() == Kind::DateTime)
        return a.as_date_time() < b.as_date_time() ? -1 : (a.as_date_time() > b.as_date_time() ? 1 : 0);
    if (a.kind() == Kind::Text && b.kind() == Kind::Text)
        return compare_code_points(a.as_text(), b.as_text());
    // Null, list and object values end up here, as do mixed pairs such as text with integer.
    // Callers that want null to mean "no match" must test for it beforehand.
    fail(QStringLiteral("cannot compare %1 with %2").arg(a.kind_name(), b.kind_name()));
}

QDateTime RuleComparator::parse_date(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. Each time part
    // is optional only together with those after it, so "2024-05-01 08" is accepted. The zone is
    // matched just to give it an error message of its own.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T "
                       "](\\d{2})(?::(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        fail(QStringLiteral("Invalid isoformat string: '%1'").arg(text));
    if (m.hasCaptured(8))
        fail(QStringLiteral("date with a time zone cannot be compared: '%1'").arg(text));
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Pads or cuts the fraction to three digits: "5" becomes "500" and gives 500 ms, "123456"
    // gives 123 ms.
    const int msec = m.hasCaptured(7) ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
    // Groups that did not take part are empty and convert to 0, which makes a bare date midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    // The pattern checks digits, not ranges, so a text such as 2024-02-30 or 25:00 is turned away
    // here.
    if (!date.isValid() || !time.isValid())
        fail(QStringLiteral("Invalid isoformat string: '%1'").arg(text));
    return QDateTime(date, time, Qt::UTC);
}

qint64 RuleComparator::whole_days(const RuleValue& value) {
    using Kind = RuleValue::Kind;
    // Far beyond any date, and small enough to negate.
    constexpr qint64 MAX_DAYS = 1'000'000'000'000'000;
    auto in_range = [](qint64 days) {
        if (days < -MAX_DAYS || days > MAX_DAYS)
            fail(QStringLiteral("day count out of range"));
        return days;
    };
    if (is_integral(value))
        return in_range(value.as_int());
    if (value.kind() == Kind::Real) {
        // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2. The finite and range checks
        // must precede the cast, since converting a double that does not fit in qint64 is
        // undefined.
        const double d = std::trunc(value.as_real());
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(MAX_DAYS))
            fail(QStringLiteral("day count out of range"));
        return static_cast<qint64>(d);
    }
    if (value.kind() == Kind::Text) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        const QString t = value.as_text().trimmed();
        bool ok = false;
        // ok stays false both when the pattern fails, as for "7.5", and when the digits overflow
        // qint64, so one check covers the two.
        const qint64 n = integer.match(t).hasMatch() ? t.toLongLong(&ok) : 0;
        if (!ok)
            fail(QStringLiteral("day count is not a whole number: '%1'").arg(value.as_text()));
        return in_range(n);
    }
    fail(QStringLiteral("day count is not a number: %1").arg(value.kind_name()));
}

// A list matches when one of its items has the expected text form, whatever the kinds: the tag "5"
// equals the number 5. Outside lists the kind matters, so the text "5" does not equal the number
// 5. Two texts are compared without case.
bool RuleComparator::equals(const RuleValue& actual, const RuleValue& expected) {
    if (actual.is_null() || expected.is_null())
        return actual.is_null() && expected.is_null();
    if (actual.kind() == RuleValue::Kind::List) {
        for (const RuleValue& item : actual.items())
            if (item.lower_text() == expected.lower_text())
                return true;
        return false;
    }
    if (actual.kind() == RuleValue::Kind::Text && expected.kind() == RuleValue::Kind::Text)
        return actual.lower_text() == expected.lower_text();
    return same_value(actual, expected);
}

// Works on text forms, so the number 2024 contains "02". For a list the expected text must lie
// within a single item, not across two of them.
bool RuleComparator::contains(const RuleValue& actual, const RuleValue& expected) {
    if (actual.is_null() || expected.is_null())
        return false;
    if (actual.kind() == RuleValue::Kind::List) {
        for (const RuleValue& item : actual.items())
            if (item.lower_text().contains(expected.lower_text()))
                return true;
        return false;
    }
    return actual.lower_text().contains(expected.lower_text());
}

// Text made of white space counts as empty. Numbers, booleans, dates and objects do not, so 0 and
// false are not empty.
bool RuleComparator::is_empty(const RuleValue& actual) {
    switch (actual.kind()) {
    case RuleValue::Kind::Null:
        return true;
    case RuleValue::Kind::List:
        return actual.items().empty();
    case RuleValue::Kind::Text:
        return actual.as_text().trimmed().isEmpty();
    default:
        return false;
    }
}

bool RuleComparator::in_last_days(const RuleValue& actual, const RuleValue& expected, const QDateTime& now) {
    if (actual.is_null() || expected.is_null())
        return false;
    const qint64 days = whole_days(expected);
    // The negation cannot overflow because whole_days() bounds the count. With 7 days and a now of
    // 10 May 12:00 the threshold is 3 May 12:00, and a value at that very moment still matches.
    const QDateTime threshold = now.addDays(-days);
    // date_time() would turn an invalid threshold into Null, and order() would then report a kind
    // mismatch instead of the real cause.
    if (!threshold.isValid())
        fail(QStringLiteral("day count out of range: %1").arg(days));
    return order(actual, RuleValue::date_time(threshold)) >= 0;
}

bool RuleComparator::in_list(const RuleValue& actual, const RuleValue& expected) {
    if (actual.is_null() || expected.kind() != RuleValue::Kind::List)
        return false;
    for (const RuleValue& item : expected.items()) {
        if (actual.kind() == RuleValue::Kind::Text) {
            // A null item has a null string as its text form, which Qt treats as equal to an empty
            // one. Without the null test it would match an empty text.
            if (!item.is_null() && item.lower_text() == actual.lower_text())
                return true;
        } else if (same_value(actual, item)) {
            return true;
        }
    }
    return false;
}

bool RuleComparator::compare(SegmentOperator op, const RuleValue& actual, const RuleValue& expected,
                             const QDateTime& now) {
    // Operators that rank or match the ends of texts need two present values. The others have
    // their own rule for null.
    const bool both = !actual.is_null() && !expected.is_null();
    switch (op) {
    case SegmentOperator::EQUALS:
        return equals(actual, expected);
    case SegmentOperator::NOT_EQUALS:
        // Follows equals() for null as well: a missing value is "not equal" to a present one.
        return !equals(actual, expected);
    case SegmentOperator::CONTAINS:
        return contains(actual, expected);
    case SegmentOperator::NOT_CONTAINS:
        return !contains(actual, expected);
    case SegmentOperator::STARTS_WITH:
        return both && actual.lower_text().startsWith(expected.lower_text());
    case SegmentOperator::ENDS_WITH:
        return both && actual.lower_text().endsWith(expected.lower_text());
    case SegmentOperator::IS_EMPTY:
        return is_empty(actual);
    case SegmentOperator::IS_NOT_EMPTY:
        return !is_empty(actual);
    case SegmentOperator::GREATER_THAN:
        return both && order(actual, expected) > 0;
    case SegmentOperator::LESS_THAN:
        return both && order(actual, expected) < 0;
    case SegmentOperator::GREATER_OR_EQUAL:
        return both && order(actual, expected) >= 0;
    case SegmentOperator::LESS_OR_EQUAL:
        return both && order(actual, expected) <= 0;
    case SegmentOperator::BETWEEN:
        if (!both || expected.kind() != RuleValue::Kind::List || expected.items().size() != 2)
            return false;
        // Both ends are included: 10 and 20 lie in [10, 20], 21 does not. A null or differently
        // typed end makes order() throw.
        return order(expected.items()[0], actual) <= 0 && order(actual, expected.items()[1]) <= 0;
    case SegmentOperator::BEFORE:
    case SegmentOperator::AFTER: {
        if (actual.is_null())
            return false;
        // A text bound is read as a date, and a bare date means midnight, so 1 May 08:00 is after
        // "2024-05-01". A null bound is passed on and makes order() throw.
        const RuleValue bound =
            expected.kind() == RuleValue::Kind::Text ? RuleValue::date_time(parse_date(expected.as_text())) : expected;
        const int c = order(actual, bound);
        return op == SegmentOperator::BEFORE ? c < 0 : c > 0;
    }
    case SegmentOperator::IN_LAST_DAYS:
        return in_last_days(actual, expected, now);
    case SegmentOperator::NOT_IN_LAST_DAYS:
        // A date that was never set counts as not recent. A bad day count still throws from
        // in_last_days() and is not negated.
        return actual.is_null() || !in_last_days(actual, expected, now);
    case SegmentOperator::IS_TRUE:
        return actual.kind() == RuleValue::Kind::Bool && actual.as_bool();
    case SegmentOperator::IS_FALSE:
        return actual.kind() == RuleValue::Kind::Bool && !actual.as_bool();
    case SegmentOperator::IN_LIST:
        return in_list(actual, expected);
    case SegmentOperator::NOT_IN_LIST:
        return !in_list(actual, expected);
    }
    fail(QStringLiteral("no comparison for this operator"));
}

} // namespace brevlon
