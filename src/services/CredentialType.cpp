/*
 * Maps each credential type to the fixed account name its secret is stored under; after a changed
 * name, secrets saved earlier would no longer be found.
 */
#include "services/CredentialType.h"

namespace brevlon {

QString credential_account_name(CredentialType type) {
    switch (type) {
    case CredentialType::SENDGRID_API_KEY:
        return QStringLiteral("sendgrid_api_key");
    case CredentialType::SMTP_PASSWORD:
        return QStringLiteral("smtp_password");
    case CredentialType::IMAP_PASSWORD:
        return QStringLiteral("imap_password");
    }
    return QString();
}

} // namespace brevlon
