/*
 * Pairs each export format with its text, in enumerator order.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

enum class ExportFormat { CSV, PDF };

template <> struct EnumInfo<ExportFormat> { static constexpr std::array<const char*, 2> names{"csv", "pdf"}; };

} // namespace brevlon
