#pragma once

namespace brevlon {

// Chances (0.0 to 1.0) the simulator draws against, per message.
struct SimulationConfig {
    double delivery_rate = 0.95; // of messages neither bounced nor reported
    double open_rate = 0.25;     // of delivered messages
    double click_rate = 0.1;     // of opened messages
    double bounce_rate = 0.02;
    double spam_report_rate = 0.001; // of messages not bounced
    int event_delay_ms = 100;        // pause after each message
    bool simulate_timing = false;    // carried; nothing depends on it
};

} // namespace brevlon
