#pragma once

#include "services/sendgrid/ActivityMessage.h"

#include <QStringList>

#include <vector>

namespace brevlon {

// One answer of the message-activity API, or why there is none.
struct PollResult {
    std::vector<ActivityMessage> messages;
    int total_count = 0;
    // The answer was as long as the limit asked for: older messages were left out.
    bool has_more = false;
    int limit = 0;
    QStringList errors;
    // The key was refused (401) or the plan has no activity API (403, 400 authorization).
    bool access_denied = false;

    bool ok() const { return errors.isEmpty(); }
};

} // namespace brevlon
