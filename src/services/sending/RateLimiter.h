#pragma once

#include "services/sending/RateLimitStatus.h"

#include <QDateTime>
#include <QMutex>

#include <functional>
#include <optional>
#include <utility>

namespace brevlon {

// Counts today's successful sends against a daily limit; the day turns at
// 00:00 UTC. Every operation is atomic, so two send runs may share one.
class RateLimiter {
  public:
    static constexpr int FREE_TIER_LIMIT = 100;
    static constexpr double WARNING_THRESHOLD = 0.8;

    using WarningCallback = std::function<void(int sent, int remaining)>;
    // Called after every recorded send with the state to keep (count, reset date).
    using StateListener = std::function<void(int sent, const QDateTime& reset_date)>;
    using Clock = std::function<QDateTime()>;

    explicit RateLimiter(int daily_limit = FREE_TIER_LIMIT, WarningCallback on_warning = {}, Clock clock = {});

    int daily_limit() const;
    bool can_send();
    void record_send();
    int get_remaining();
    int get_sent_today();
    RateLimitStatus get_status();
    // Throws std::invalid_argument below 1.
    void set_limit(int new_limit);
    std::pair<int, QDateTime> get_state();
    void restore_state(int sent_count, const QDateTime& reset_date);
    void set_state_listener(StateListener listener);

  private:
    QDateTime today_midnight() const;
    // Callers hold the mutex.
    void day_check();

    mutable QMutex mutex_;
    int daily_limit_;
    int sent_count_ = 0;
    std::optional<QDateTime> last_reset_;
    WarningCallback on_warning_;
    StateListener state_listener_;
    Clock clock_;
};

} // namespace brevlon
