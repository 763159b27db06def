#pragma once

#include "services/sendgrid/SendGridServices.h"
#include "services/sending/EndpointOverrides.h"

#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brevlon {

class ActivityPoller;
class CredentialStore;
class EventSyncService;
class Session;
class SettingsManager;

// Always builds the Web API services, whatever provider the user chose; for
// callers that need the provider itself (events, tracking settings). Its
// rate limiter is its own, separate from EmailProvider's.
class SendGridProvider {
  public:
    explicit SendGridProvider(SettingsManager& settings, CredentialStore& credentials);

    bool is_configured() const;
    std::optional<QString> get_api_key() const;
    // Null when no API key is stored.
    std::shared_ptr<SendGridServices> get_services(bool force_refresh = false);
    std::pair<bool, QString> test_connection();
    // Over the configured client; null, with a warning, when there is no key.
    std::unique_ptr<ActivityPoller> create_activity_poller();
    static std::unique_ptr<EventSyncService> create_event_sync_service(Session& session);
    QMap<QString, int> get_rate_limit_status();
    // Stores the new limit and applies it to the current rate limiter.
    // Throws std::invalid_argument below 1.
    void set_daily_limit(int limit);

    void set_endpoint_overrides(const EndpointOverrides& overrides);

  private:
    ClientConfig client_config(const QString& api_key) const;

    SettingsManager& settings_;
    CredentialStore& credentials_;
    std::mutex mutex_;
    std::shared_ptr<SendGridServices> services_;
    QString services_key_;
    EndpointOverrides overrides_;
};

std::shared_ptr<SendGridProvider> get_sendgrid_provider();
void reset_sendgrid_provider();

} // namespace brevlon
