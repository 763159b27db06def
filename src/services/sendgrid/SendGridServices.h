#pragma once

#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/RateLimiter.h"

#include <memory>

namespace brevlon {

// What SendGridProvider hands out; the client is shared with the activity poller.
struct SendGridServices {
    std::shared_ptr<SendGridSender> sender;
    std::shared_ptr<RateLimiter> rate_limiter;
    std::shared_ptr<SendGridClient> client;
};

} // namespace brevlon
