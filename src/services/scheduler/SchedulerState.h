/*
 * Pairs each scheduler state with its text name by position, so both lists must change together.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

enum class SchedulerState { STOPPED, STARTING, RUNNING, PAUSED, SHUTTING_DOWN };

template <> struct EnumInfo<SchedulerState> {
    static constexpr std::array<const char*, 5> names{"stopped", "starting", "running", "paused", "shutting_down"};
};

} // namespace brevlon
