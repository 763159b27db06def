/*
 * Defines three decisions for an overdue campaign, with their text names in enumerator order.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

enum class OverdueAction { SEND_NOW, CANCEL, SKIP };

template <> struct EnumInfo<OverdueAction> {
    static constexpr std::array<const char*, 3> names{"send_now", "cancel", "skip"};
};

} // namespace brevlon
