/*
 * Transfers the wizard's entries into the application settings and its secrets into the credential
 * store. apply() handles the sender and email parts separately and leaves a part alone when it is
 * not supplied. Secrets go through store_secret(), which adds a message to a shared list when
 * something went wrong; that list is the result, and an empty one means there is nothing to tell
 * the user.
 */
#include "ui/wizards/WizardSettingsApplier.h"

#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "ui/settings/SettingsFields.h"
#include "ui/wizards/EmailConfigStep.h"
#include "utils/Logger.h"

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

WizardSettingsApplier::WizardSettingsApplier(SettingsManager& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

// An empty value returns at once, so a credential stored earlier is kept. The type must be a
// CredentialType value, since it is cast back without a check.
void WizardSettingsApplier::store_secret(int type, const QString& value, const QString& what, QStringList& problems) {
    if (value.isEmpty())
        return;
    const StorageResult result = settings_fields::store_secret(credentials_, static_cast<CredentialType>(type), value,
                                                               "Failed to store wizard credential: %1");
    if (!result.success)
        problems << QStringLiteral("The %1 could not be stored: %2")
                        .arg(what, result.error_message.value_or(QStringLiteral("unknown error")));
    else if (result.error_message)
        problems << QStringLiteral("The %1 is kept in memory only and will be lost when the application closes: %2")
                        .arg(what, *result.error_message);
}

QStringList WizardSettingsApplier::apply(const Input& input) {
    QStringList problems;
    if (input.sender) {
        const QVariantMap& sender = *input.sender;
        // Blank entries are skipped below, so emptying a field in the wizard does not erase an
        // existing setting.
        const auto text = [&sender](const char* key) { return sender.value(QLatin1String(key)).toString().trimmed(); };
        if (!text("org_name").isEmpty())
            settings_.set_organization_name(text("org_name"));
        if (!text("sender_name").isEmpty())
            settings_.set_sender_name(text("sender_name"));
        if (!text("sender_email").isEmpty())
            settings_.set_sender_email(text("sender_email"));
        if (!text("reply_to").isEmpty())
            settings_.set_reply_to(text("reply_to"));
    }
    if (input.email) {
        const QVariantMap& email = *input.email;
        const QString provider = email.value(QStringLiteral("provider")).toString();
        // Any other provider value matches neither branch and leaves the email settings untouched.
        if (provider == QLatin1String(EmailConfigStep::CHOICE_SENDGRID)) {
            settings_.set_email_provider(QStringLiteral("sendgrid"));
            store_secret(static_cast<int>(CredentialType::SENDGRID_API_KEY), input.api_key,
                         QStringLiteral("SendGrid API key"), problems);
        } else if (provider == QLatin1String(EmailConfigStep::CHOICE_SMTP)) {
            // Each value is applied on its own: with a blank host the provider still switches to
            // SMTP and the previous host stays.
            const QString host = email.value(QStringLiteral("smtp_host")).toString().trimmed();
            const QString port = email.value(QStringLiteral("smtp_port")).toString().trimmed();
            const QString user = email.value(QStringLiteral("smtp_user")).toString().trimmed();
            settings_.set_email_provider(QStringLiteral("smtp"));
            if (!host.isEmpty())
                settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_HOST), host);
            // The step accepts 1-65535 only; anything else never becomes a port.
            if (EmailConfigStep::port_ok(port))
                settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_PORT), port.toInt());
            if (!user.isEmpty())
                settings_.set_value(QLatin1String(SettingsManager::KEY_SMTP_USERNAME), user);
            store_secret(static_cast<int>(CredentialType::SMTP_PASSWORD), input.smtp_password,
                         QStringLiteral("SMTP password"), problems);
        }
    }
    // Reached even when a secret could not be stored. The settings already written are not taken
    // back, so the caller learns of the failure only from the returned list.
    settings_.sync();
    logger.info(QStringLiteral("Wizard settings applied to application"));
    return problems;
}

} // namespace brevlon
