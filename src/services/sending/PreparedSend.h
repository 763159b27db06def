#pragma once

#include "services/sending/EmailMessage.h"

#include <utility>

namespace brevlon {

// A message made ready for the wire ahead of its transfer, so that a queue
// can prepare the next message while this one is handed over. Only the
// sender that prepared it may deliver it.
class PreparedSend {
  public:
    explicit PreparedSend(EmailMessage message) : message_(std::move(message)) {}
    virtual ~PreparedSend() = default;
    PreparedSend(const PreparedSend&) = delete;
    PreparedSend& operator=(const PreparedSend&) = delete;

    // What is sent, its additional headers already overlaid.
    const EmailMessage& message() const { return message_; }

  private:
    EmailMessage message_;
};

} // namespace brevlon
