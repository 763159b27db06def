#include "services/sending/SendQueueFactory.h"

#include "services/SettingsManager.h"

namespace brevlon {

SendQueueFactory::SendQueueFactory(SettingsManager* settings)
    : settings_(settings ? *settings : get_settings_manager()) {}

BatchConfig SendQueueFactory::batch_config() const {
    return BatchConfig::from_settings(settings_);
}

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
