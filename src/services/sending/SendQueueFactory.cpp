/*
 * Builds the queue for a send run from the user's settings. create() asks retry_policy() and
 * batch_config() afresh on each call, so a changed setting reaches the next queue created.
 * can_keep_daily_count() is a separate check that create() does not make itself.
 */
#include "services/sending/SendQueueFactory.h"

#include "services/SettingsManager.h"
#include "utils/DateTimeText.h"

namespace brevlon {

// Only a reference is kept, so a manager passed in must outlive the factory.
SendQueueFactory::SendQueueFactory(SettingsManager* settings)
    : settings_(settings ? *settings : get_settings_manager()) {}

bool SendQueueFactory::can_keep_daily_count() const {
    // A real write: a store with nothing pending reports success unchecked.
    settings_.set_value(QStringLiteral("sending/last_run_started"), to_db_text(utc_now()));
    return settings_.sync();
}

BatchConfig SendQueueFactory::batch_config() const {
    return BatchConfig::from_settings(settings_);
}

// Only the attempt count comes from the settings; the delays keep the defaults of
// create_retry_policy(), 1 second doubling up to 30.
RetryPolicy SendQueueFactory::retry_policy() const {
    // "Retry Failed" counts attempts; 0 still makes the one attempt.
    return create_retry_policy(std::max(1, settings_.get_retry_count()));
}

std::unique_ptr<BatchQueue> SendQueueFactory::create(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                                                     std::shared_ptr<RateLimiter> rate_limiter,
                                                     BatchQueue::ProgressCallback progress_callback,
                                                     const UnsubscribeHeaderService* header_service) const {
    return std::make_unique<BatchQueue>(session, std::move(sender), std::move(rate_limiter), retry_policy(),
                                        batch_config(), header_service, std::move(progress_callback), &settings_);
}

} // namespace brevlon
