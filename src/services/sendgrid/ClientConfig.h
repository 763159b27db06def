#pragma once

#include "services/sending/EndpointOverrides.h"

#include <QString>

namespace brevlon {

// How the Web API client reaches the provider.
struct ClientConfig {
    static constexpr const char* DEFAULT_BASE_URL = "https://api.sendgrid.com/v3";

    QString api_key;
    int timeout = 30; // seconds, for every request
    QString base_url = QString::fromLatin1(DEFAULT_BASE_URL);
    // Extra CA certificates (PEM) trusted beside the system's; empty in the
    // application, set by tests that talk to a local endpoint.
    QString ca_file;

    // The one place a client configuration is made: the key and where it connects.
    static ClientConfig from(const QString& api_key, const EndpointOverrides& endpoints);
};

} // namespace brevlon
