#pragma once

#include "services/scheduler/OverdueAction.h"

#include <QtGlobal>

namespace brevlon {

struct OverdueCampaignDecision {
    // 0 for a scheduled campaign that has no schedule row.
    qint64 scheduled_campaign_id = 0;
    qint64 campaign_id = 0;
    OverdueAction action = OverdueAction::SKIP;
};

} // namespace brevlon
