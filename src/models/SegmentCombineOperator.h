#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// How a segment joins the results of its rules.
enum class SegmentCombineOperator { AND, OR };

template <> struct EnumInfo<SegmentCombineOperator> { static constexpr std::array<const char*, 2> names{"and", "or"}; };

} // namespace brevlon
