/*
 * Copies the connection and login values from the stored settings and the implicit TLS port and CA
 * file from the endpoint overrides; timeout and cancel keep their defaults.
 */
#include "services/smtp/SMTPConfig.h"

namespace brevlon {

SMTPConfig SMTPConfig::from(const SmtpSettings& smtp, const EndpointOverrides& endpoints) {
    SMTPConfig config;
    config.host = smtp.host;
    config.port = smtp.port;
    config.username = smtp.username;
    config.password = smtp.password;
    config.use_tls = smtp.use_tls;
    config.implicit_tls_port = endpoints.smtp_implicit_tls_port;
    config.ca_file = endpoints.ca_file;
    return config;
}

} // namespace brevlon
