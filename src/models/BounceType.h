/*
 * Pairs the three bounce kinds with their text names, listed in enumerator order.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

enum class BounceType { HARD, SOFT, BLOCKED };

template <> struct EnumInfo<BounceType> {
    static constexpr std::array<const char*, 3> names{"hard", "soft", "blocked"};
};

} // namespace brevlon
