/*
 * Decides whether a campaign send can start: it asks the provider first whether it is configured,
 * then for its services, and answers null at the first step that fails.
 */
#include "services/SendServicesLoader.h"

#include "services/EmailProvider.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.send_services_loader"));

} // namespace

std::shared_ptr<EmailServices> SendServicesLoader::load(EmailProvider& provider) {
    const QString type = provider.get_provider_type().toUpper();
    if (!provider.is_configured()) {
        logger.info(QStringLiteral("%1 not configured - send dialog will show validation error").arg(type));
        return nullptr;
    }
    std::shared_ptr<EmailServices> services = provider.get_services();
    // A set without a sender or rate limiter counts as no services, so a non-null answer from
    // load() has both.
    if (!services || !services->sender || !services->rate_limiter) {
        logger.warning(QStringLiteral("Email provider configured but services failed to initialize"));
        return nullptr;
    }
    logger.info(QStringLiteral("%1 services loaded for campaign send").arg(services->provider_type.toUpper()));
    return services;
}

std::shared_ptr<EmailServices> SendServicesLoader::load() {
    return load(*get_email_provider());
}

} // namespace brevlon
