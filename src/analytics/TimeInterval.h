#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// Bucket width of a time series; all buckets are UTC ones.
enum class TimeInterval { HOURLY, DAILY, WEEKLY, MONTHLY };

template <> struct EnumInfo<TimeInterval> {
    static constexpr std::array<const char*, 4> names{"hourly", "daily", "weekly", "monthly"};
};

} // namespace brevlon
