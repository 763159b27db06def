/*
 * Turns the stored API key into a client, a sender and a rate limiter, and keeps them as one
 * bundle while the key stays the same. The key is read again on each request for the bundle, so a
 * changed key takes effect at the next get_services(). One mutex guards the bundle, its key and
 * the endpoint overrides; connection tests bypass the bundle with a client of their own. A second
 * mutex guards the shared provider, which is created on first use.
 */
#include "services/sendgrid/SendGridProvider.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/events/EventSyncService.h"
#include "services/sendgrid/ActivityPoller.h"
#include "services/sending/RateLimiterStore.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("services.sendgrid_provider"));
}

SendGridProvider::SendGridProvider(SettingsManager& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

// A bundle already built keeps the endpoints it was made with until the next rebuild;
// test_connection() uses the new ones at once.
void SendGridProvider::set_endpoint_overrides(const EndpointOverrides& overrides) {
    std::lock_guard lock(mutex_);
    overrides_ = overrides;
}

// Looks only for a stored entry. An empty one passes here although get_api_key() reports no key
// for it, which is why create_activity_poller() also checks the services.
bool SendGridProvider::is_configured() const {
    return credentials_.exists(CredentialType::SENDGRID_API_KEY);
}

std::optional<QString> SendGridProvider::get_api_key() const {
    std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
    if (key && key->isEmpty())
        return std::nullopt;
    return key;
}

// Reads overrides_ without locking, so the caller must hold mutex_. It cannot lock by itself,
// because get_services() calls it with that non-recursive mutex held.
ClientConfig SendGridProvider::client_config(const QString& api_key) const {
    return ClientConfig::from(api_key, overrides_);
}

std::unique_ptr<ActivityPoller> SendGridProvider::create_activity_poller() {
    if (!is_configured()) {
        logger.warning(QStringLiteral("Cannot create ActivityPoller - SendGrid not configured"));
        return nullptr;
    }
    const std::shared_ptr<SendGridServices> services = get_services();
    if (!services) {
        logger.warning(QStringLiteral("Cannot create ActivityPoller - SendGrid not configured"));
        return nullptr;
    }
    return std::make_unique<ActivityPoller>(*services->client);
}

std::unique_ptr<EventSyncService> SendGridProvider::create_event_sync_service(Session& session) {
    return std::make_unique<EventSyncService>(session);
}

std::shared_ptr<SendGridServices> SendGridProvider::get_services(bool force_refresh) {
    const std::optional<QString> key = get_api_key();
    std::lock_guard lock(mutex_);
    if (!key) {
        logger.warning(QStringLiteral("Cannot create SendGrid services - API key not configured"));
        return nullptr;
    }
    if (!services_ || force_refresh || *key != services_key_) {
        // The bundle is complete before it replaces the old one, so an exception on the way leaves
        // the old bundle and key in place. Callers holding the old bundle keep it alive through
        // their shared_ptr.
        auto services = std::make_shared<SendGridServices>();
        services->client = std::make_shared<SendGridClient>(client_config(*key));
        services->sender = std::make_shared<SendGridSender>(services->client);
        services->rate_limiter = std::make_shared<RateLimiter>(settings_.get_daily_limit());
        RateLimiterStore::attach(*services->rate_limiter, settings_, QStringLiteral("sendgrid_provider"));
        services_ = services;
        services_key_ = *key;
    }
    return services_;
}

std::pair<bool, QString> SendGridProvider::test_connection() {
    try {
        const std::optional<QString> key = get_api_key();
        if (!key)
            return {false, QStringLiteral("SendGrid API key not configured")};
        ClientConfig config;
        {
            // Held only while the config is built, so the blocking test below does not stall other
            // threads.
            std::lock_guard lock(mutex_);
            config = client_config(*key);
        }
        return SendGridClient(config).test_connection();
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

QMap<QString, int> SendGridProvider::get_rate_limit_status() {
    std::shared_ptr<SendGridServices> services = get_services();
    if (services) {
        const RateLimitStatus status = services->rate_limiter->get_status();
        return {{QStringLiteral("sent"), status.sent_today},
                {QStringLiteral("remaining"), status.remaining},
                {QStringLiteral("limit"), status.daily_limit}};
    }
    const int limit = settings_.get_daily_limit();
    return {{QStringLiteral("sent"), 0}, {QStringLiteral("remaining"), limit}, {QStringLiteral("limit"), limit}};
}

void SendGridProvider::set_daily_limit(int limit) {
    if (limit < 1)
        throw std::invalid_argument("Daily limit must be at least 1");
    settings_.set_daily_limit(limit);
    // The store keeps the limit within its range; apply what it kept.
    const int stored = settings_.get_daily_limit();
    // Without a bundle there is nothing to update: the next build reads the stored limit.
    std::lock_guard lock(mutex_);
    if (services_)
        services_->rate_limiter->set_limit(stored);
}

namespace {

std::mutex instance_mutex;
std::shared_ptr<SendGridProvider> instance;

} // namespace

std::shared_ptr<SendGridProvider> get_sendgrid_provider() {
    std::lock_guard lock(instance_mutex);
    if (!instance)
        instance = std::make_shared<SendGridProvider>(get_settings_manager(), get_credential_store());
    return instance;
}

void reset_sendgrid_provider() {
    // Callers that still hold the old provider keep it alive; the next get_sendgrid_provider()
    // starts with no bundle.
    std::lock_guard lock(instance_mutex);
    instance.reset();
}

} // namespace brevlon
