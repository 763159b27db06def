#pragma once

#include <QString>

namespace brevlon {

class CredentialStore;
class SettingsManager;

// The SMTP server as the settings and the credential store describe it.
struct SmtpSettings {
    QString host;
    int port = 587;
    bool use_tls = true;
    QString username;
    QString password;

    static SmtpSettings read(const SettingsManager& settings, CredentialStore& credentials);
};

} // namespace brevlon
