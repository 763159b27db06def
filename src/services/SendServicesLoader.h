#pragma once

#include "services/EmailServices.h"

#include <memory>

namespace brevlon {

class EmailProvider;

// What an interactive send asks of the email provider: the configured
// sender and its rate limiter, or null when the provider is not set up or
// its services cannot be built (the send dialog then refuses to send).
class SendServicesLoader {
  public:
    static std::shared_ptr<EmailServices> load(EmailProvider& provider);
    // The same over the process-wide provider.
    static std::shared_ptr<EmailServices> load();
};

} // namespace brevlon
