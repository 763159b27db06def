/*
 * Defines the life cycle of a campaign: the statuses, their stored names and the permitted moves.
 * Campaign looks up its current status in the table before a checked move, so changing a row
 * changes what transition_to() and schedule() accept.
 */
#pragma once

#include "models/EnumValues.h"

#include <map>
#include <vector>

namespace brevlon {

enum class CampaignStatus { DRAFT, SCHEDULED, SENDING, SENT, FAILED };

template <> struct EnumInfo<CampaignStatus> {
    // Kept in enumerator order, so SENT, value 3, pairs with "sent".
    static constexpr std::array<const char*, 5> names{"draft", "scheduled", "sending", "sent", "failed"};
};

// Which statuses a campaign may move to from each status; sent is final.
inline const std::map<CampaignStatus, std::vector<CampaignStatus>> VALID_TRANSITIONS{
    {CampaignStatus::DRAFT, {CampaignStatus::SCHEDULED, CampaignStatus::SENDING}},
    {CampaignStatus::SCHEDULED, {CampaignStatus::DRAFT, CampaignStatus::SENDING}},
    {CampaignStatus::SENDING, {CampaignStatus::SENT, CampaignStatus::FAILED}},
    {CampaignStatus::SENT, {}},
    {CampaignStatus::FAILED, {CampaignStatus::DRAFT, CampaignStatus::SENDING}},
};

} // namespace brevlon
