/*
 * Combines the key with the endpoint overrides; an empty base URL override keeps the default
 * address.
 */
#include "services/sendgrid/ClientConfig.h"

namespace brevlon {

ClientConfig ClientConfig::from(const QString& api_key, const EndpointOverrides& endpoints) {
    ClientConfig config;
    config.api_key = api_key;
    if (!endpoints.sendgrid_base_url.isEmpty())
        config.base_url = endpoints.sendgrid_base_url;
    config.ca_file = endpoints.ca_file;
    return config;
}

} // namespace brevlon
