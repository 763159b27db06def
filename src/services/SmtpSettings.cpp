/*
 * Gathers what is needed to reach the SMTP server from two places: the password comes from the
 * credential store, the rest from the settings.
 */
#include "services/SmtpSettings.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"

namespace brevlon {

SmtpSettings SmtpSettings::read(const SettingsManager& settings, CredentialStore& credentials) {
    SmtpSettings out;
    out.host = settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_HOST)).toString();
    // A port that to_integer cannot read becomes DEFAULT_SMTP_PORT instead of failing the whole
    // read.
    out.port =
        static_cast<int>(SettingsManager::to_integer(settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_PORT)))
                             .value_or(SettingsManager::DEFAULT_SMTP_PORT));
    out.use_tls = SettingsManager::to_bool(settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_USE_TLS)), true);
    out.username = settings.get_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME)).toString();
    // The caller sees an absent password as an empty string.
    out.password = credentials.retrieve(CredentialType::SMTP_PASSWORD).value_or(QString());
    return out;
}

} // namespace brevlon
