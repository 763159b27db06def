#pragma once

namespace brevlon {

class SettingsManager;

struct BatchConfig {
    int batch_size = 50;
    // Daily limit reached: pause and end the batch (true), or skip the rest of it (false).
    bool pause_on_rate_limit = true;
    bool include_unsubscribe_headers = true;
    // At most this many messages per second; 0 sends without pause.
    int max_per_second = 0;

    // Batch size and pace from "email/batch_size" and "email/rate_limit".
    static BatchConfig from_settings(const SettingsManager& settings);
};

} // namespace brevlon
