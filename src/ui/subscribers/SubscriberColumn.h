#pragma once

#include <array>

namespace brevlon {

// Columns of the subscriber table.
enum class SubscriberColumn { EMAIL = 0, NAME = 1, CONSENT = 2, CONSENT_DATE = 3, TAGS = 4 };

inline constexpr std::array<const char*, 5> COLUMN_HEADERS{"Email", "Name", "Consent", "Opt-in Date", "Tags"};

} // namespace brevlon
