#pragma once

#include <QDateTime>

namespace brevlon {

struct RateLimitStatus {
    int sent_today = 0;
    int daily_limit = 0;
    int remaining = 0;
    QDateTime reset_at; // start of the next UTC day
    bool is_limited = false;
};

} // namespace brevlon
