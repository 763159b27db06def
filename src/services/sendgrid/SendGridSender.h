#pragma once

#include "services/sending/EmailSenderProtocol.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace brevlon {

class SendGridClient;

// Sends through the provider's Web API. Personalisation happens on the
// provider's side: the token map travels as substitutions.
class SendGridSender : public EmailSenderProtocol {
  public:
    explicit SendGridSender(std::shared_ptr<SendGridClient> client);

    bool validate_email(const QString& address) const override;
    SendResult send(const EmailMessage& message) override;
    SendResult send_test_email(const QString& to_email, const QString& from_email, const QString& from_name) override;
    bool is_subscription_tracking_enabled() override;

    // The mail-send request body for one message.
    nlohmann::ordered_json build_payload(const EmailMessage& message) const;

    const std::shared_ptr<SendGridClient>& client() const { return client_; }

  private:
    std::shared_ptr<SendGridClient> client_;
};

} // namespace brevlon
