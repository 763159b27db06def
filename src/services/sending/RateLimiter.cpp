/*
 * Counts sends per UTC day and compares the count with the daily limit. The public calls that read
 * or raise the count first run day_check() under the mutex, so a new day is noticed on the next
 * call and needs no timer. record_send() then passes the new count to the listener and, near the
 * limit, to the warning callback. Restored state should go in before the first send is recorded,
 * since restore_state() replaces the count.
 */
#include "services/sending/RateLimiter.h"

#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <algorithm>
#include <stdexcept>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("services.sendgrid.rate_limiter"));
}

// A limit below 1 is raised to 1 here, while set_limit() throws. The first day_check() fills
// last_reset_, which record_send() later dereferences without testing it.
RateLimiter::RateLimiter(int daily_limit, WarningCallback on_warning, Clock clock)
    : daily_limit_(std::max(1, daily_limit)), on_warning_(std::move(on_warning)),
      clock_(clock ? std::move(clock) : Clock(&utc_now)) {
    {
        QMutexLocker lock(&mutex_);
        day_check();
    }
    logger.info(QStringLiteral("RateLimiter initialized with limit: %1/day").arg(daily_limit_));
}

QDateTime RateLimiter::today_midnight() const {
    const QDateTime now = clock_().toUTC();
    return QDateTime(now.date(), QTime(0, 0), Qt::UTC);
}

void RateLimiter::day_check() {
    const QDateTime midnight = today_midnight();
    // Only a later midnight resets the count, so a clock set back to the previous day keeps it.
    if (!last_reset_ || midnight > *last_reset_) {
        if (last_reset_)
            logger.info(QStringLiteral("New day detected, resetting rate limit counter (was %1)").arg(sent_count_));
        sent_count_ = 0;
        last_reset_ = midnight;
    }
}

int RateLimiter::daily_limit() const {
    QMutexLocker lock(&mutex_);
    return daily_limit_;
}

bool RateLimiter::can_send() {
    QMutexLocker lock(&mutex_);
    day_check();
    return sent_count_ < daily_limit_;
}

void RateLimiter::record_send() {
    WarningCallback warn;
    StateListener listener;
    int sent = 0;
    int limit = 0;
    QDateTime reset;
    {
        QMutexLocker lock(&mutex_);
        day_check();
        ++sent_count_;
        sent = sent_count_;
        limit = daily_limit_;
        reset = *last_reset_;
        // Copied under the lock, so that replacing the listener from another thread cannot disturb
        // the call below.
        warn = on_warning_;
        listener = state_listener_;
    }
    // Callbacks run outside the lock so that they may query the limiter.
    if (listener)
        listener(sent, reset);
    // With a limit of 100 this warns on every send from the 80th on, the first time with 20 left.
    // The second value goes negative once sends pass the limit.
    if (warn && sent >= limit * WARNING_THRESHOLD)
        warn(sent, limit - sent);
}

int RateLimiter::get_remaining() {
    QMutexLocker lock(&mutex_);
    day_check();
    // The count may exceed a limit lowered during the day: 80 sent against a new limit of 50 gives
    // 0, not -30.
    return std::max(0, daily_limit_ - sent_count_);
}

int RateLimiter::get_sent_today() {
    QMutexLocker lock(&mutex_);
    day_check();
    return sent_count_;
}

RateLimitStatus RateLimiter::get_status() {
    QMutexLocker lock(&mutex_);
    day_check();
    RateLimitStatus status;
    status.sent_today = sent_count_;
    status.daily_limit = daily_limit_;
    status.remaining = std::max(0, daily_limit_ - sent_count_);
    status.reset_at = today_midnight().addDays(1);
    status.is_limited = status.remaining == 0;
    return status;
}

void RateLimiter::set_limit(int new_limit) {
    if (new_limit < 1)
        throw std::invalid_argument("Daily limit must be at least 1");
    int old_limit = 0;
    {
        QMutexLocker lock(&mutex_);
        old_limit = daily_limit_;
        daily_limit_ = new_limit;
    }
    logger.info(QStringLiteral("Rate limit updated: %1 -> %2").arg(old_limit).arg(new_limit));
}

std::pair<int, QDateTime> RateLimiter::get_state() {
    QMutexLocker lock(&mutex_);
    day_check();
    return {sent_count_, last_reset_ ? *last_reset_ : today_midnight()};
}

void RateLimiter::restore_state(int sent_count, const QDateTime& reset_date) {
    QMutexLocker lock(&mutex_);
    const QDateTime midnight = today_midnight();
    // A count belongs to one UTC day, so state from another day, or with an invalid date, starts
    // today at zero.
    if (reset_date.isValid() && reset_date.toUTC().date() == midnight.date()) {
        sent_count_ = std::max(0, sent_count);
        last_reset_ = reset_date.toUTC();
    } else {
        sent_count_ = 0;
        last_reset_ = midnight;
    }
}

void RateLimiter::set_state_listener(StateListener listener) {
    QMutexLocker lock(&mutex_);
    state_listener_ = std::move(listener);
}

} // namespace brevlon
