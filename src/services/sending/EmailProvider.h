#pragma once

#include "services/sending/EmailServices.h"
#include "services/sending/EndpointOverrides.h"
#include "services/sending/ProviderKind.h"

#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brevlon {

class CredentialStore;
class SettingsManager;

// Builds the sender the user chose in the settings ("sendgrid" or "smtp")
// together with its rate limiter, and keeps them until the choice changes.
// One process-wide instance; safe to use from several threads.
class EmailProvider {
  public:
    static constexpr int DEFAULT_DAILY_LIMIT = 100;

    explicit EmailProvider(SettingsManager& settings, CredentialStore& credentials);

    QString get_provider_type() const;
    // The chosen provider, or nothing when the stored value names none.
    std::optional<ProviderKind> provider_kind() const;
    bool is_configured() const;
    // Null when the services cannot be built (missing configuration, unknown type).
    std::shared_ptr<EmailServices> get_services(bool force_refresh = false);
    std::pair<bool, QString> test_connection();
    // "sent", "remaining", "limit".
    QMap<QString, int> get_rate_limit_status();

    void set_endpoint_overrides(const EndpointOverrides& overrides);
    EndpointOverrides endpoints();
    CredentialStore& credentials() { return credentials_; }

  private:
    std::shared_ptr<EmailServices> build_services(ProviderKind kind);
    std::shared_ptr<RateLimiter> new_rate_limiter(ProviderKind kind);
    int daily_limit() const;

    SettingsManager& settings_;
    CredentialStore& credentials_;
    std::mutex mutex_;
    std::shared_ptr<EmailServices> services_;
    std::optional<ProviderKind> services_kind_;
    EndpointOverrides overrides_;
};

// The process-wide instance over the process-wide settings and credential
// store, created on first call.
std::shared_ptr<EmailProvider> get_email_provider();
// Drops it; the next get_email_provider creates a new one.
void reset_email_provider();

} // namespace brevlon
