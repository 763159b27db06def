/*
 * Decides whether a failed send gets another attempt and how long to wait before it. Attempts are
 * numbered from 1, and the same number goes to should_retry() and then to wait_before_retry(). The
 * delay grows by a constant factor up to a cap.
 */
#include "services/sending/RetryPolicy.h"

#include "utils/Logger.h"

#include <QThread>

#include <algorithm>
#include <cmath>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("services.sendgrid.retry_policy"));
}

bool RetryPolicy::is_retryable(SendStatus status) {
    // Never OUTCOME_UNKNOWN: the message may already be on its way.
    return status == SendStatus::TIMEOUT || status == SendStatus::RATE_LIMITED || status == SendStatus::DEFERRED;
}

bool RetryPolicy::should_retry(SendStatus status, int attempt) const {
    // With max_retries at 3, attempts 1 and 2 may be followed by another; attempt 3 is the last.
    if (attempt >= max_retries)
        return false;
    return is_retryable(status);
}

double RetryPolicy::get_delay(int attempt) const {
    // With the defaults, attempts 1, 2 and 3 give 1, 2 and 4 seconds; attempt 6 would give 32 and
    // is capped at 30.
    const double delay = base_delay_seconds * std::pow(backoff_multiplier, attempt - 1);
    return std::min(delay, max_delay_seconds);
}

void RetryPolicy::wait_before_retry(int attempt) const {
    const double delay = get_delay(attempt);
    logger.info(QStringLiteral("Waiting %1s before retry attempt %2").arg(delay, 0, 'f', 2).arg(attempt + 1));
    if (sleeper) {
        sleeper(delay);
        return;
    }
    if (delay > 0)
        QThread::msleep(static_cast<unsigned long>(std::llround(delay * 1000.0)));
}

RetryPolicy create_retry_policy(int max_retries, double base_delay_seconds, double backoff_multiplier,
                                double max_delay_seconds) {
    RetryPolicy policy;
    policy.max_retries = max_retries;
    policy.base_delay_seconds = base_delay_seconds;
    policy.backoff_multiplier = backoff_multiplier;
    policy.max_delay_seconds = max_delay_seconds;
    return policy;
}

} // namespace brevlon
