/*
 * Answers what a segment rule can be made of: the fields, the operators each field takes, the
 * labels of both, and the kind of value a pair needs. A choice runs from fields() to
 * operators_for() with the picked field, then to value_input() with both. is_numeric() is the
 * shared test behind the last two, which keeps a field's operators and its value kind in step.
 * Nothing here changes at run time; the functions read constant lists or switch on their
 * arguments.
 */
#include "ui/segmentation/RuleChoices.h"

namespace brevlon::RuleChoices {

namespace {

using F = SegmentField;
using O = SegmentOperator;

// These lists live as long as the program, which lets operators_for() hand them out by reference.
const QList<O> STRING_OPERATORS{O::EQUALS,      O::NOT_EQUALS, O::CONTAINS, O::NOT_CONTAINS,
                                O::STARTS_WITH, O::ENDS_WITH,  O::IS_EMPTY, O::IS_NOT_EMPTY};
// The text set without the starts-with and ends-with tests.
const QList<O> TAG_OPERATORS{O::EQUALS, O::NOT_EQUALS, O::CONTAINS, O::NOT_CONTAINS, O::IS_EMPTY, O::IS_NOT_EMPTY};
const QList<O> NUMERIC_OPERATORS{O::EQUALS,    O::NOT_EQUALS,       O::GREATER_THAN,
                                 O::LESS_THAN, O::GREATER_OR_EQUAL, O::LESS_OR_EQUAL};
// Dates have no equality test; they are compared by before and after or by a number of days.
const QList<O> DATE_OPERATORS{O::BEFORE, O::AFTER, O::IN_LAST_DAYS, O::NOT_IN_LAST_DAYS};
const QList<O> BOOLEAN_OPERATORS{O::IS_TRUE, O::IS_FALSE};

} // namespace

// The list is built on the first call and then kept, so the returned reference stays valid.
const QList<SegmentField>& fields() {
    static const QList<F> all{F::EMAIL,
                              F::NAME,
                              F::TAGS,
                              F::CONSENT_GIVEN,
                              F::CONSENT_DATE,
                              F::CREATED_AT,
                              F::UPDATED_AT,
                              F::EMAIL_DOMAIN,
                              F::TOTAL_EMAILS_RECEIVED,
                              F::TOTAL_OPENS,
                              F::TOTAL_CLICKS,
                              F::OPEN_RATE,
                              F::CLICK_RATE,
                              F::LAST_EMAIL_DATE,
                              F::LAST_OPEN_DATE,
                              F::LAST_CLICK_DATE,
                              F::DAYS_SINCE_LAST_ENGAGEMENT};
    return all;
}

QString field_label(SegmentField field) {
    switch (field) {
    case F::EMAIL:
        return QStringLiteral("Email");
    case F::NAME:
        return QStringLiteral("Name");
    case F::TAGS:
        return QStringLiteral("Tags");
    case F::CONSENT_GIVEN:
        return QStringLiteral("Has Consent");
    case F::CONSENT_DATE:
        return QStringLiteral("Consent Date");
    case F::CREATED_AT:
        return QStringLiteral("Created Date");
    case F::UPDATED_AT:
        return QStringLiteral("Updated Date");
    case F::EMAIL_DOMAIN:
        return QStringLiteral("Email Domain");
    case F::TOTAL_EMAILS_RECEIVED:
        return QStringLiteral("Emails Received");
    case F::TOTAL_OPENS:
        return QStringLiteral("Total Opens");
    case F::TOTAL_CLICKS:
        return QStringLiteral("Total Clicks");
    case F::OPEN_RATE:
        return QStringLiteral("Open Rate (%)");
    case F::CLICK_RATE:
        return QStringLiteral("Click Rate (%)");
    case F::LAST_EMAIL_DATE:
        return QStringLiteral("Last Email Date");
    case F::LAST_OPEN_DATE:
        return QStringLiteral("Last Open Date");
    case F::LAST_CLICK_DATE:
        return QStringLiteral("Last Click Date");
    case F::DAYS_SINCE_LAST_ENGAGEMENT:
        return QStringLiteral("Days Since Engagement");
    }
    // Reached only by a value outside the cases above. With no default in the switch, a compiler
    // that checks enum switches can point out a new field that lacks a label.
    return QString();
}

// Tags, consent and the six date fields are named here, and is_numeric() sorts the rest.
// TOTAL_OPENS gets the numeric set, while EMAIL, NAME and EMAIL_DOMAIN end in the text set. A new
// field named in neither place gets the text operators.
const QList<SegmentOperator>& operators_for(SegmentField field) {
    switch (field) {
    case F::TAGS:
        return TAG_OPERATORS;
    case F::CONSENT_GIVEN:
        return BOOLEAN_OPERATORS;
    case F::CONSENT_DATE:
    case F::CREATED_AT:
    case F::UPDATED_AT:
    case F::LAST_EMAIL_DATE:
    case F::LAST_OPEN_DATE:
    case F::LAST_CLICK_DATE:
        return DATE_OPERATORS;
    default:
        break;
    }
    return is_numeric(field) ? NUMERIC_OPERATORS : STRING_OPERATORS;
}

// The wording reads on after a field label, as in "Open Rate (%) is at least", which is how the
// segment editor names an incomplete rule.
QString operator_label(SegmentOperator op) {
    switch (op) {
    case O::EQUALS:
        return QStringLiteral("equals");
    case O::NOT_EQUALS:
        return QStringLiteral("does not equal");
    case O::CONTAINS:
        return QStringLiteral("contains");
    case O::NOT_CONTAINS:
        return QStringLiteral("does not contain");
    case O::STARTS_WITH:
        return QStringLiteral("starts with");
    case O::ENDS_WITH:
        return QStringLiteral("ends with");
    case O::IS_EMPTY:
        return QStringLiteral("is empty");
    case O::IS_NOT_EMPTY:
        return QStringLiteral("is not empty");
    case O::GREATER_THAN:
        return QStringLiteral("is greater than");
    case O::LESS_THAN:
        return QStringLiteral("is less than");
    case O::GREATER_OR_EQUAL:
        return QStringLiteral("is at least");
    case O::LESS_OR_EQUAL:
        return QStringLiteral("is at most");
    case O::BETWEEN:
        return QStringLiteral("is between");
    case O::BEFORE:
        return QStringLiteral("is before");
    case O::AFTER:
        return QStringLiteral("is after");
    case O::IN_LAST_DAYS:
        return QStringLiteral("is within last N days");
    case O::NOT_IN_LAST_DAYS:
        return QStringLiteral("is not within last N days");
    case O::IS_TRUE:
        return QStringLiteral("is true");
    case O::IS_FALSE:
        return QStringLiteral("is false");
    case O::IN_LIST:
        return QStringLiteral("is in list");
    case O::NOT_IN_LIST:
        return QStringLiteral("is not in list");
    }
    return QString();
}

bool is_rate(SegmentField field) {
    return field == F::OPEN_RATE || field == F::CLICK_RATE;
}

// The two rates count as numeric too. A new number field must be added here, or it gets text
// operators and a text value.
bool is_numeric(SegmentField field) {
    switch (field) {
    case F::TOTAL_EMAILS_RECEIVED:
    case F::TOTAL_OPENS:
    case F::TOTAL_CLICKS:
    case F::OPEN_RATE:
    case F::CLICK_RATE:
    case F::DAYS_SINCE_LAST_ENGAGEMENT:
        return true;
    default:
        return false;
    }
}

// The operator decides first, and the field only where the operator leaves it open. IN_LAST_DAYS
// on CREATED_AT gives NUMBER although the field is a date, while EQUALS gives NUMBER for
// TOTAL_OPENS and TEXT for NAME.
ValueInput value_input(SegmentField field, SegmentOperator op) {
    switch (op) {
    case O::IS_EMPTY:
    case O::IS_NOT_EMPTY:
    case O::IS_TRUE:
    case O::IS_FALSE:
        return ValueInput::NONE;
    case O::GREATER_THAN:
    case O::LESS_THAN:
    case O::GREATER_OR_EQUAL:
    case O::LESS_OR_EQUAL:
    case O::IN_LAST_DAYS:
    case O::NOT_IN_LAST_DAYS:
        return ValueInput::NUMBER;
    case O::BEFORE:
    case O::AFTER:
        return ValueInput::DATE;
    default:
        break;
    }
    // A number compared with "equals" must be stored as a number to ever match.
    return is_numeric(field) ? ValueInput::NUMBER : ValueInput::TEXT;
}

} // namespace brevlon::RuleChoices
