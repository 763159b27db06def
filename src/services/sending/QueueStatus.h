#pragma once

namespace brevlon {

// Counters of one campaign's delivery logs.
struct QueueStatus {
    int total = 0;
    int sent = 0;
    int failed = 0;
    int remaining = 0;
    bool is_paused = false;
    int rate_limit_remaining = 0;
};

} // namespace brevlon
