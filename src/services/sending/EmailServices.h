#pragma once

#include "services/EmailSenderProtocol.h"
#include "services/sendgrid/RateLimiter.h"

#include <QString>

#include <memory>

namespace brevlon {

// What EmailProvider hands out: a ready sender and its daily-limit counter.
struct EmailServices {
    std::shared_ptr<EmailSenderProtocol> sender;
    std::shared_ptr<RateLimiter> rate_limiter;
    QString provider_type; // "sendgrid" or "smtp"
};

} // namespace brevlon
