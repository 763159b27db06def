#pragma once

#include <QString>

namespace brevlon {

// Where and how to reach an IMAP mailbox. The password comes from the
// credential store or the settings page and stays in memory.
struct ImapServerConfig {
    QString host;
    int port = 993;
    QString username;
    QString password;
    // On: TLS from the first byte. Off: a plain connection that still
    // switches to TLS when the server offers STARTTLS.
    bool use_ssl = true;
    // Whole-connection limit: connecting, logging in and every exchange.
    int timeout_seconds = 15;
    // Extra CA certificates (PEM) trusted beside the system's; never set by
    // the application, only by tests that talk to a local server.
    QString ca_file;
};

} // namespace brevlon
