#pragma once

namespace brevlon {

// Columns of the campaign table.
enum class CampaignColumn { NAME = 0, SUBJECT = 1, STATUS = 2, CREATED = 3, SCHEDULED = 4, SENT = 5 };

inline constexpr int CAMPAIGN_COLUMN_COUNT = 6;

} // namespace brevlon
