#pragma once

#include "services/sending/PreparedSend.h"
#include "services/sending/SendResult.h"

#include <QString>

#include <optional>
#include <string>

namespace brevlon {

// What SMTPSender::prepare makes: the composed bytes and their Message-ID,
// or the refusal that ends the send before any connection is made.
class PreparedSmtpMessage : public PreparedSend {
  public:
    using PreparedSend::PreparedSend;

    QString message_id;
    std::string data;
    std::optional<SendResult> refused;
};

} // namespace brevlon
