/*
 * Works out a subscriber's value for a rule's field and has RuleComparator test it against the
 * rule's expected value. needs_of() tells which engagement figures a field depends on, the caller
 * reads them, and field_value() picks or derives the value from them. Both matches() and the
 * evaluate() overloads end in run(), which logs an evaluation failure and reports it as no match.
 * Callers that handle many subscribers prepare the rules, figures and time once and pass them in.
 */
#include "services/segmentation/RuleEvaluator.h"

#include "services/segmentation/RuleComparator.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <stdexcept>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.segmentation.rule_engine"));

namespace {

// Rounds toward minus infinity, where C++ division rounds toward zero. For days, -1 ms gives 0 - 1
// = -1 instead of 0, and an exact multiple is left as it is.
qint64 floor_div(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// With nothing received the rate is 0.0 rather than null, so it can still be ranked against a
// number. The cast comes before the division: 1 of 4 gives 0.25, not 0.
RuleValue rate(qint64 part, qint64 whole) {
    return RuleValue::real(whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0);
}

} // namespace

RuleValue RuleEvaluator::field_value(SegmentField field, const Subscriber& subscriber, const EngagementStats& stats,
                                     const QDateTime& now) {
    switch (field) {
    case SegmentField::EMAIL:
        return RuleValue::text(subscriber.email());
    case SegmentField::NAME:
        return RuleValue::text(subscriber.name());
    case SegmentField::TAGS:
        return RuleValue::text_list(subscriber.get_tags());
    case SegmentField::CONSENT_GIVEN:
        return RuleValue::boolean(subscriber.consent_given());
    case SegmentField::CONSENT_DATE:
        return RuleValue::date_time(subscriber.consent_date());
    case SegmentField::CREATED_AT:
        return RuleValue::date_time(subscriber.created_at());
    case SegmentField::UPDATED_AT:
        return RuleValue::date_time(subscriber.updated_at());
    case SegmentField::EMAIL_DOMAIN: {
        const QString& email = subscriber.email();
        const qsizetype at = email.indexOf(QLatin1Char('@'));
        // Without an "@" there is no domain, and Null keeps that apart from an empty text.
        if (at < 0)
            return RuleValue();
        return RuleValue::text(email.mid(at + 1).section(QLatin1Char('@'), 0, 0).toLower());
    }
    case SegmentField::TOTAL_EMAILS_RECEIVED:
        return RuleValue::integer(stats.emails_received);
    case SegmentField::TOTAL_OPENS:
        return RuleValue::integer(stats.opens);
    case SegmentField::TOTAL_CLICKS:
        return RuleValue::integer(stats.clicks);
    case SegmentField::OPEN_RATE:
        return rate(stats.opens, stats.emails_received);
    case SegmentField::CLICK_RATE:
        return rate(stats.clicks, stats.emails_received);
    case SegmentField::LAST_EMAIL_DATE:
        return RuleValue::date_time(stats.last_email);
    case SegmentField::LAST_OPEN_DATE:
        return RuleValue::date_time(stats.last_open);
    case SegmentField::LAST_CLICK_DATE:
        return RuleValue::date_time(stats.last_click);
    case SegmentField::DAYS_SINCE_LAST_ENGAGEMENT: {
        // The later of the last open and the last click counts, and either may be missing. With
        // neither the value is Null, not a large number, so "greater than" rules do not match
        // subscribers who never engaged.
        std::optional<QDateTime> last = stats.last_open;
        if (stats.last_click && (!last || *stats.last_click > *last))
            last = stats.last_click;
        if (!last)
            return RuleValue();
        // Whole days elapsed: 36 hours give 1. An engagement one hour after now gives -1, which
        // keeps it apart from one earlier today.
        return RuleValue::integer(floor_div(last->msecsTo(now), qint64(86400000)));
    }
    }
    return RuleValue();
}

// Must stay in step with field_value(): a field that reads a figure there has to request it here,
// or its value is built from figures nobody loaded. Rates need deliveries and events, while fields
// of the subscriber's own record and unknown fields need nothing.
EngagementNeeds RuleEvaluator::needs_of(const std::optional<SegmentField>& field) {
    EngagementNeeds needs;
    if (!field)
        return needs;
    switch (*field) {
    case SegmentField::TOTAL_EMAILS_RECEIVED:
        needs.delivery_counts = true;
        break;
    case SegmentField::TOTAL_OPENS:
    case SegmentField::TOTAL_CLICKS:
        needs.event_counts = true;
        break;
    case SegmentField::OPEN_RATE:
    case SegmentField::CLICK_RATE:
        needs.delivery_counts = needs.event_counts = true;
        break;
    case SegmentField::LAST_EMAIL_DATE:
        needs.delivery_dates = true;
        break;
    case SegmentField::LAST_OPEN_DATE:
    case SegmentField::LAST_CLICK_DATE:
    case SegmentField::DAYS_SINCE_LAST_ENGAGEMENT:
        needs.event_dates = true;
        break;
    default:
        break;
    }
    return needs;
}

bool RuleEvaluator::run(const PreparedRule& rule, const Subscriber& subscriber, const EngagementStats& stats,
                        const QDateTime& now, RuleValue* actual_out) const {
    RuleValue actual;
    if (rule.field_enum)
        actual = field_value(*rule.field_enum, subscriber, stats, now);
    // Handed out before any check can fail, so evaluate() can show the subscriber's value even for
    // a rule that could not be applied.
    if (actual_out)
        *actual_out = actual;
    // An unknown operator is tested first and logged as a warning. A rule whose field is unknown
    // too is reported for its operator alone.
    if (!rule.op_enum) {
        logger.warning(QStringLiteral("Unknown operator: %1").arg(rule.op));
        return false;
    }
    try {
        // Thrown inside the try block so that unknown fields, undecodable values and comparison
        // failures share one log format and one outcome.
        if (!rule.field_enum)
            throw std::invalid_argument("Unknown field: " + rule.field.toStdString());
        // Applies to every operator, even those that ignore the expected value: an "is empty" rule
        // with a broken value does not match.
        if (!rule.decode_error.isEmpty())
            throw std::invalid_argument(rule.decode_error.toStdString());
        return RuleComparator::compare(*rule.op_enum, actual, rule.expected, now);
    } catch (const std::exception& e) {
        // An unsaved rule has no id and is logged as -1.
        logger.error(QStringLiteral("Error evaluating rule %1: %2")
                         .arg(rule.rule_id.value_or(-1))
                         .arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool RuleEvaluator::matches(const PreparedRule& rule, const Subscriber& subscriber, const EngagementStats& stats,
                            const QDateTime& now) const {
    // The null pointer spares the copy of the value, which counts when this runs for each rule and
    // subscriber of a scan.
    return run(rule, subscriber, stats, now, nullptr);
}

RuleEvaluationResult RuleEvaluator::evaluate(const PreparedRule& rule, const Subscriber& subscriber,
                                             const EngagementStats& stats, const QDateTime& now) const {
    RuleEvaluationResult result;
    RuleValue actual;
    result.matches = run(rule, subscriber, stats, now, &actual);
    result.rule_id = rule.rule_id;
    result.field = rule.field;
    result.op = rule.op;
    result.expected_value = rule.expected_json;
    result.actual_value = actual.to_variant();
    return result;
}

RuleEvaluationResult RuleEvaluator::evaluate(const SegmentRule& rule, const Subscriber& subscriber) {
    const PreparedRule prepared(rule);
    const EngagementNeeds needs = needs_of(prepared.field_enum);
    const EngagementStats stats =
        needs.any() && subscriber.id() ? reader_.for_subscriber(*subscriber.id(), needs) : EngagementStats();
    return evaluate(prepared, subscriber, stats, utc_now());
}

} // namespace brevlon
