#pragma once

#include <QString>

namespace brevlon {

// The application's secrets; each is stored under its account name.
enum class CredentialType { SENDGRID_API_KEY, SMTP_PASSWORD, IMAP_PASSWORD };

// "sendgrid_api_key", "smtp_password" or "imap_password".
QString credential_account_name(CredentialType type);

} // namespace brevlon
