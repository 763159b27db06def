#include "services/EmailProvider.h"

#include "services/CredentialStore.h"
#include "services/RateLimiterStore.h"
#include "services/SettingsManager.h"
#include "services/SmtpSettings.h"
#include "services/sendgrid/EmailSender.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/smtp/SMTPSender.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.email_provider"));

constexpr int CONNECTION_TEST_TIMEOUT = 10;

} // namespace

EmailProvider::EmailProvider(SettingsManager& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

void EmailProvider::set_endpoint_overrides(const EndpointOverrides& overrides) {
    std::lock_guard lock(mutex_);
    overrides_ = overrides;
}

QString EmailProvider::get_provider_type() const {
    return settings_.get_email_provider();
}

int EmailProvider::daily_limit() const {
    return settings_.get_daily_limit();
}

bool EmailProvider::is_configured() const {
    const QString type = get_provider_type();
    if (type == QLatin1String("sendgrid"))
        return credentials_.exists(CredentialType::SENDGRID_API_KEY);
    if (type == QLatin1String("smtp")) {
        const QString host = settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST)).toString();
        const qlonglong port =
            SettingsManager::to_integer(settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT))).value_or(0);
        const QString username = settings_.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString();
        return !host.isEmpty() && port != 0 && !username.isEmpty() &&
               credentials_.exists(CredentialType::SMTP_PASSWORD);
    }
    return false;
}

std::shared_ptr<RateLimiter> EmailProvider::new_rate_limiter(const QString& provider_type) {
    auto limiter = std::make_shared<RateLimiter>(daily_limit());
    RateLimiterStore::attach(*limiter, settings_, QStringLiteral("email_provider_") + provider_type);
    return limiter;
}

std::shared_ptr<EmailServices> EmailProvider::build_sendgrid_services() {
    const std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
    if (!key || key->isEmpty()) {
        logger.warning(QStringLiteral("Cannot create SendGrid services - API key not configured"));
        return nullptr;
    }
    ClientConfig config;
    config.api_key = *key;
    if (!overrides_.sendgrid_base_url.isEmpty())
        config.base_url = overrides_.sendgrid_base_url;
    config.ca_file = overrides_.ca_file;
    auto services = std::make_shared<EmailServices>();
    services->sender = std::make_shared<EmailSender>(std::make_shared<SendGridClient>(config));
    services->rate_limiter = new_rate_limiter(QStringLiteral("sendgrid"));
    services->provider_type = QStringLiteral("sendgrid");
    return services;
}

std::shared_ptr<EmailServices> EmailProvider::build_smtp_services() {
    const SmtpSettings smtp = SmtpSettings::read(settings_, credentials_);
    if (smtp.host.isEmpty() || smtp.username.isEmpty() || smtp.password.isEmpty()) {
        logger.warning(QStringLiteral("Cannot create SMTP services - configuration incomplete"));
        return nullptr;
    }
    SMTPConfig config;
    config.host = smtp.host;
    config.port = smtp.port;
    config.username = smtp.username;
    config.password = smtp.password;
    config.use_tls = smtp.use_tls;
    config.implicit_tls_port = overrides_.smtp_implicit_tls_port;
    config.ca_file = overrides_.ca_file;
    auto services = std::make_shared<EmailServices>();
    services->sender = std::make_shared<SMTPSender>(config);
    services->rate_limiter = new_rate_limiter(QStringLiteral("smtp"));
    services->provider_type = QStringLiteral("smtp");
    return services;
}

std::shared_ptr<EmailServices> EmailProvider::get_services(bool force_refresh) {
    const QString type = get_provider_type();
    std::lock_guard lock(mutex_);
    if (!services_ || force_refresh || type != services_type_) {
        if (type == QLatin1String("sendgrid")) {
            services_ = build_sendgrid_services();
        } else if (type == QLatin1String("smtp")) {
            services_ = build_smtp_services();
        } else {
            logger.error(QStringLiteral("Unknown provider type: %1").arg(type));
            return nullptr;
        }
        services_type_ = type;
    }
    return services_;
}

std::pair<bool, QString> EmailProvider::test_connection() {
    const QString type = get_provider_type();
    try {
        if (type == QLatin1String("sendgrid")) {
            const std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
            if (!key || key->isEmpty())
                return {false, QStringLiteral("SendGrid API key not configured")};
            ClientConfig config;
            config.api_key = *key;
            {
                std::lock_guard lock(mutex_);
                if (!overrides_.sendgrid_base_url.isEmpty())
                    config.base_url = overrides_.sendgrid_base_url;
                config.ca_file = overrides_.ca_file;
            }
            return SendGridClient(config).test_connection();
        }
        if (type == QLatin1String("smtp")) {
            const SmtpSettings smtp = SmtpSettings::read(settings_, credentials_);
            if (smtp.host.isEmpty())
                return {false, QStringLiteral("SMTP host not configured")};
            if (smtp.username.isEmpty())
                return {false, QStringLiteral("SMTP username not configured")};
            if (smtp.password.isEmpty())
                return {false, QStringLiteral("SMTP password not configured")};
            SMTPConfig config;
            config.host = smtp.host;
            config.port = smtp.port;
            config.username = smtp.username;
            config.password = smtp.password;
            config.use_tls = smtp.use_tls;
            config.timeout = CONNECTION_TEST_TIMEOUT;
            {
                std::lock_guard lock(mutex_);
                config.implicit_tls_port = overrides_.smtp_implicit_tls_port;
                config.ca_file = overrides_.ca_file;
            }
            return SMTPSender(config).test_connection();
        }
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    return {false, QStringLiteral("Unknown provider: %1").arg(type)};
}

QMap<QString, int> EmailProvider::get_rate_limit_status() {
    std::shared_ptr<EmailServices> services = get_services();
    if (services && services->rate_limiter) {
        const RateLimitStatus status = services->rate_limiter->get_status();
        return {{QStringLiteral("sent"), status.sent_today},
                {QStringLiteral("remaining"), status.remaining},
                {QStringLiteral("limit"), status.daily_limit}};
    }
    const int limit = daily_limit();
    return {{QStringLiteral("sent"), 0}, {QStringLiteral("remaining"), limit}, {QStringLiteral("limit"), limit}};
}

namespace {

std::mutex instance_mutex;
std::shared_ptr<EmailProvider> instance;

} // namespace

std::shared_ptr<EmailProvider> get_email_provider() {
    std::lock_guard lock(instance_mutex);
    if (!instance)
        instance = std::make_shared<EmailProvider>(get_settings_manager(), get_credential_store());
    return instance;
}

void reset_email_provider() {
    std::lock_guard lock(instance_mutex);
    instance.reset();
}

} // namespace brevlon
