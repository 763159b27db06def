#pragma once

#include "models/SegmentField.h"
#include "models/SegmentOperator.h"

#include <QList>
#include <QString>

namespace brevlon {

// What the rule builder offers: the fields in the order the choice lists
// them, each field's operators, and the labels of both.
namespace RuleChoices {

// How an operator takes its value.
enum class ValueInput { NONE, NUMBER, TEXT, DATE };

const QList<SegmentField>& fields();
QString field_label(SegmentField field);
// The field's operator set, in the order offered.
const QList<SegmentOperator>& operators_for(SegmentField field);
QString operator_label(SegmentOperator op);

// Numbers for every numeric field and for the day counts; dates typed as text
// for before/after; nothing for the emptiness and truth tests.
ValueInput value_input(SegmentField field, SegmentOperator op);
// Open and click rates are entered in percent and stored as fractions.
bool is_rate(SegmentField field);
bool is_numeric(SegmentField field);

} // namespace RuleChoices

} // namespace brevlon
