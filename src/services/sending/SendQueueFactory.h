#pragma once

#include "services/sending/BatchConfig.h"
#include "services/sending/BatchQueue.h"
#include "services/sending/RetryPolicy.h"

#include <memory>

namespace brevlon {

class RateLimiter;
class Session;
class SettingsManager;

// The one place a send run gets its queue: batch size, pace and attempts
// come from the user's sending settings as they are when the run starts.
// Sends from the window and scheduled sends both build their queue here.
class SendQueueFactory {
  public:
    // settings: null means the process-wide settings.
    explicit SendQueueFactory(SettingsManager* settings = nullptr);
    // True when the settings store takes writes: today's send count lives
    // there, and a count that is not kept would let the daily limit be
    // overrun after a restart.
    bool can_keep_daily_count() const;

    BatchConfig batch_config() const;
    RetryPolicy retry_policy() const;

    std::unique_ptr<BatchQueue> create(Session& session, std::shared_ptr<EmailSenderProtocol> sender,
                                       std::shared_ptr<RateLimiter> rate_limiter,
                                       BatchQueue::ProgressCallback progress_callback = {},
                                       const UnsubscribeHeaderService* header_service = nullptr) const;

  private:
    SettingsManager& settings_;
};

} // namespace brevlon
