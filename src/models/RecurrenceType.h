#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// Whether and how often a scheduled send repeats.
enum class RecurrenceType { ONCE, DAILY, WEEKLY, BIWEEKLY, MONTHLY };

template <> struct EnumInfo<RecurrenceType> {
    static constexpr std::array<const char*, 5> names{"once", "daily", "weekly", "biweekly", "monthly"};
};

} // namespace brevlon
