#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace brevlon {

// The outcome of one rule for one subscriber.
struct RuleEvaluationResult {
    bool matches = false;
    std::optional<qint64> rule_id; // empty for an unsaved rule
    QString field;                 // stored field value
    QString op;                    // stored operator value
    QJsonValue expected_value;     // the rule's decoded value
    QVariant actual_value;         // the subscriber's value of the field
};

} // namespace brevlon
