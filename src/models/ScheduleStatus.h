#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// How far a scheduled send has got. MISSED is declared but never set.
enum class ScheduleStatus { PENDING, EXECUTING, COMPLETED, FAILED, CANCELLED, MISSED };

template <> struct EnumInfo<ScheduleStatus> {
    static constexpr std::array<const char*, 6> names{"pending", "executing", "completed",
                                                      "failed",  "cancelled", "missed"};
};

} // namespace brevlon
