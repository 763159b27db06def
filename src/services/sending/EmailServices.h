#pragma once

#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/ProviderKind.h"
#include "services/sending/RateLimiter.h"

#include <QString>

#include <memory>

namespace brevlon {

// What EmailProvider hands out: a ready sender and its daily-limit counter.
struct EmailServices {
    std::shared_ptr<EmailSenderProtocol> sender;
    std::shared_ptr<RateLimiter> rate_limiter;
    ProviderKind provider_type = ProviderKind::SENDGRID;
};

} // namespace brevlon
