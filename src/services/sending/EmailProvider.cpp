/*
 * Turns the stored provider choice into a sender with its rate limiter and caches the pair.
 * get_services compares the stored choice with the cached kind and calls build_services when they
 * differ, when nothing is cached or when a refresh is forced. test_connection builds its own
 * short-lived client from the current settings and leaves the cache alone. mutex_ guards the cache
 * and the endpoint overrides, while the process-wide instance has a separate mutex.
 */
#include "services/sending/EmailProvider.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/SmtpSettings.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/RateLimiterStore.h"
#include "services/smtp/SMTPSender.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.email_provider"));

// Replaces the configured timeout in the SMTP branch of test_connection only; senders built for
// real sending keep theirs.
constexpr int CONNECTION_TEST_TIMEOUT = 10;

} // namespace

EmailProvider::EmailProvider(SettingsManager& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

void EmailProvider::set_endpoint_overrides(const EndpointOverrides& overrides) {
    std::lock_guard lock(mutex_);
    // The cached pair is not dropped here, so get_services keeps returning a sender built with the
    // earlier overrides until something makes it rebuild. test_connection uses the new ones at
    // once.
    overrides_ = overrides;
}

QString EmailProvider::get_provider_type() const {
    return settings_.get_email_provider();
}

int EmailProvider::daily_limit() const {
    return settings_.get_daily_limit();
}

std::optional<ProviderKind> EmailProvider::provider_kind() const {
    return provider_kind_from_value(get_provider_type());
}

// Returns a copy taken under the lock. build_services must read overrides_ directly instead,
// because it runs with mutex_ held and std::mutex cannot be locked twice by one thread.
EndpointOverrides EmailProvider::endpoints() {
    std::lock_guard lock(mutex_);
    return overrides_;
}

// Asks only whether a credential exists, without reading it; build_services reads it and also
// refuses an empty one.
bool EmailProvider::is_configured() const {
    const std::optional<ProviderKind> kind = provider_kind();
    if (!kind)
        return false;
    switch (*kind) {
    case ProviderKind::SENDGRID:
        return credentials_.exists(CredentialType::SENDGRID_API_KEY);
    case ProviderKind::SMTP: {
        const QString host = settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST)).toString();
        // A missing or non-integer port becomes 0, which the test below treats as not configured.
        const qlonglong port =
            SettingsManager::to_integer(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT))).value_or(0);
        const QString username = settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString();
        return !host.isEmpty() && port != 0 && !username.isEmpty() &&
               credentials_.exists(CredentialType::SMTP_PASSWORD);
    }
    }
    return false;
}

std::shared_ptr<RateLimiter> EmailProvider::new_rate_limiter(ProviderKind kind) {
    auto limiter = std::make_shared<RateLimiter>(daily_limit());
    // The name ends in the provider's value, so each provider's limiter is attached under a
    // different name.
    RateLimiterStore::attach(*limiter, settings_, QStringLiteral("email_provider_") + provider_kind_value(kind));
    return limiter;
}

// Called with mutex_ held.
std::shared_ptr<EmailServices> EmailProvider::build_services(ProviderKind kind) {
    auto services = std::make_shared<EmailServices>();
    switch (kind) {
    case ProviderKind::SENDGRID: {
        const std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
        if (!key || key->isEmpty()) {
            logger.warning(QStringLiteral("Cannot create SendGrid services - API key not configured"));
            // get_services stores this null as well, which makes its next call try the build
            // again.
            return nullptr;
        }
        services->sender =
            std::make_shared<SendGridSender>(std::make_shared<SendGridClient>(ClientConfig::from(*key, overrides_)));
        break;
    }
    case ProviderKind::SMTP: {
        const SmtpSettings smtp = SmtpSettings::read(settings_, credentials_);
        if (smtp.host.isEmpty() || smtp.username.isEmpty() || smtp.password.isEmpty()) {
            logger.warning(QStringLiteral("Cannot create SMTP services - configuration incomplete"));
            return nullptr;
        }
        services->sender = std::make_shared<SMTPSender>(SMTPConfig::from(smtp, overrides_));
        break;
    }
    }
    // Reached only once a sender exists, so a non-null result has both its sender and its limiter.
    services->rate_limiter = new_rate_limiter(kind);
    services->provider_type = kind;
    return services;
}

std::shared_ptr<EmailServices> EmailProvider::get_services(bool force_refresh) {
    const QString type = get_provider_type();
    const std::optional<ProviderKind> kind = provider_kind_from_value(type);
    std::lock_guard lock(mutex_);
    // Only the kind is compared. A new password or API key for the same provider is therefore not
    // noticed, and the caller must pass force_refresh to have it used. After a failed build
    // services_ is null, so credentials added later are picked up without it.
    if (!services_ || force_refresh || kind != services_kind_) {
        if (!kind) {
            logger.error(QStringLiteral("Unknown provider type: %1").arg(type));
            // The cached pair stays in place: if the setting returns to the kind it was built for,
            // the same sender and limiter are handed out again.
            return nullptr;
        }
        // Callers still holding the previous pair keep it alive through their shared pointers, so
        // a rebuild does not pull the sender from under a running send.
        services_ = build_services(*kind);
        services_kind_ = kind;
    }
    return services_;
}

// Reads the settings and credentials afresh, so it tests what is stored now and not what a cached
// sender was built with. Missing values come back as a failure with text for the user.
std::pair<bool, QString> EmailProvider::test_connection() {
    const QString type = get_provider_type();
    const std::optional<ProviderKind> kind = provider_kind_from_value(type);
    if (!kind)
        return {false, QStringLiteral("Unknown provider: %1").arg(type)};
    try {
        switch (*kind) {
        case ProviderKind::SENDGRID: {
            const std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
            if (!key || key->isEmpty())
                return {false, QStringLiteral("SendGrid API key not configured")};
            return SendGridClient(ClientConfig::from(*key, endpoints())).test_connection();
        }
        case ProviderKind::SMTP: {
            const SmtpSettings smtp = SmtpSettings::read(settings_, credentials_);
            if (smtp.host.isEmpty())
                return {false, QStringLiteral("SMTP host not configured")};
            if (smtp.username.isEmpty())
                return {false, QStringLiteral("SMTP username not configured")};
            if (smtp.password.isEmpty())
                return {false, QStringLiteral("SMTP password not configured")};
            SMTPConfig config = SMTPConfig::from(smtp, endpoints());
            config.timeout = CONNECTION_TEST_TIMEOUT;
            return SMTPSender(config).test_connection();
        }
        }
    } catch (const std::exception& e) {
        // Exceptions from reading the configuration or from the test itself become an ordinary
        // failure result.
        return {false, QString::fromUtf8(e.what())};
    }
    return {false, QStringLiteral("Unknown provider: %1").arg(type)};
}

QMap<QString, int> EmailProvider::get_rate_limit_status() {
    // May build the services as a side effect, since it goes through get_services like a send
    // does.
    std::shared_ptr<EmailServices> services = get_services();
    if (services && services->rate_limiter) {
        const RateLimitStatus status = services->rate_limiter->get_status();
        return {{QStringLiteral("sent"), status.sent_today},
                {QStringLiteral("remaining"), status.remaining},
                {QStringLiteral("limit"), status.daily_limit}};
    }
    // Without a limiter there is no count to show, so a limit of 100 is reported as 0 sent and 100
    // remaining.
    const int limit = daily_limit();
    return {{QStringLiteral("sent"), 0}, {QStringLiteral("remaining"), limit}, {QStringLiteral("limit"), limit}};
}

namespace {

std::mutex instance_mutex;
std::shared_ptr<EmailProvider> instance;

} // namespace

std::shared_ptr<EmailProvider> get_email_provider() {
    // The lock covers both the check and the creation, so two threads making the first call get
    // the same object.
    std::lock_guard lock(instance_mutex);
    if (!instance)
        instance = std::make_shared<EmailProvider>(get_settings_manager(), get_credential_store());
    return instance;
}

void reset_email_provider() {
    std::lock_guard lock(instance_mutex);
    // Releases only this reference. Code that kept the shared pointer goes on using the old
    // provider, with its own cached services, beside the new one.
    instance.reset();
}

} // namespace brevlon
