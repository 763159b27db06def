#pragma once

#include <array>

namespace brevlon {

// Columns of the subscriber table.
enum class SubscriberColumn { EMAIL = 0, NAME = 1, CONSENT = 2, CONSENT_DATE = 3 };

inline constexpr std::array<const char*, 4> COLUMN_HEADERS{"Email", "Name", "Consent", "Opt-in Date"};

} // namespace brevlon
