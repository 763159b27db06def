#pragma once

#include "services/SmtpSettings.h"
#include "services/sending/EndpointOverrides.h"

#include <QString>

#include <atomic>
#include <memory>

namespace brevlon {

// Where and how the SMTP sender connects. The password comes from the
// credential store and stays in memory.
struct SMTPConfig {
    QString host;
    int port = 587;
    QString username;
    QString password;
    bool use_tls = true;
    int timeout = 30; // seconds, for connecting and for every exchange

    // Port on which TLS starts at once instead of through STARTTLS.
    int implicit_tls_port = 465;
    // Extra CA certificates (PEM) to trust instead of the system's; never set
    // by the application, only by tests that talk to a local server.
    QString ca_file;
    // Set from another thread to end a running exchange within about a second.
    std::shared_ptr<std::atomic_bool> cancel;

    // The one place a sender configuration is made from the stored settings.
    static SMTPConfig from(const SmtpSettings& smtp, const EndpointOverrides& endpoints);
};

} // namespace brevlon
