#pragma once

#include "models/SegmentCombineOperator.h"

#include <QString>

#include <optional>

namespace brevlon {

// Changes to a segment; an empty field leaves that property as it is.
struct SegmentUpdateRequest {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<SegmentCombineOperator> combine_operator;
    std::optional<bool> is_active;
};

} // namespace brevlon
