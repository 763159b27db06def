#pragma once

#include "models/SegmentCombineOperator.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace brevlon {

// What the segment editor asks the segment service to create.
struct SegmentCreateRequest {
    QString name;
    QString description; // null for none
    SegmentCombineOperator combine_operator = SegmentCombineOperator::AND;
    bool is_active = true;
    // Each map: "field" and "operator" (stored values), optional "value" (any
    // JSON-compatible value) and optional "order".
    QList<QVariantMap> rules;
};

} // namespace brevlon
