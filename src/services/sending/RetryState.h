/*
 * Tracks one delivery's attempts; recording a status keeps the attempt number, while increment()
 * advances it and adds up the delay.
 */
#pragma once

#include "services/sending/SendStatus.h"

#include <optional>

namespace brevlon {

// Attempts of one delivery.
struct RetryState {
    int attempt = 1;
    std::optional<SendStatus> last_status;
    double total_delay = 0.0;

    void record_attempt(SendStatus status) { last_status = status; }
    void increment(double delay) {
        ++attempt;
        total_delay += delay;
    }
};

} // namespace brevlon
