#pragma once

#include "services/events/EventSyncResult.h"

#include <QMetaType>

#include <optional>

namespace brevlon {

struct SimulationResult {
    qint64 total_emails = 0;
    qint64 delivered = 0;
    qint64 opened = 0;
    qint64 clicked = 0;
    qint64 bounced = 0;
    qint64 failed = 0; // spam reports and drops
    qint64 events_created = 0;
    std::optional<EventSyncResult> sync_result;
};

// What resetting a campaign's simulation removed and put back.
struct SimulationReset {
    qint64 events_removed = 0;
    qint64 logs_reset = 0;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::SimulationResult)
