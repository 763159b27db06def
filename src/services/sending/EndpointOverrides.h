#pragma once

#include <QString>

namespace brevlon {

// Where the providers' services connect, beside what the settings say. The
// application keeps the defaults; tests point the services at local servers.
struct EndpointOverrides {
    QString sendgrid_base_url; // empty: the provider's public endpoint
    QString ca_file;           // extra trusted CA certificates (PEM); empty: the system's
    int smtp_implicit_tls_port = 465;
};

} // namespace brevlon
