#pragma once

#include "services/sending/SendStatus.h"

#include <functional>

namespace brevlon {

// Which failed sends are tried again and how long to wait first
// (exponential back-off, no jitter). Holds no changing state.
struct RetryPolicy {
    int max_retries = 3; // counts every attempt, the first one included
    double base_delay_seconds = 1.0;
    double backoff_multiplier = 2.0;
    double max_delay_seconds = 30.0;

    static bool is_retryable(SendStatus status);
    bool should_retry(SendStatus status, int attempt) const;
    double get_delay(int attempt) const;
    // Blocks the calling thread for get_delay(attempt) seconds.
    void wait_before_retry(int attempt) const;

    // Replaces the blocking wait, for callers that measure waits instead of
    // sleeping through them. Empty: sleep.
    std::function<void(double seconds)> sleeper;
};

RetryPolicy create_retry_policy(int max_retries = 3, double base_delay_seconds = 1.0, double backoff_multiplier = 2.0,
                                double max_delay_seconds = 30.0);

} // namespace brevlon
