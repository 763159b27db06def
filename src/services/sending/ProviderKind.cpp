/*
 * Translates mail providers to and from their stored text; both directions must use the same
 * strings, or a saved choice could not be read back.
 */
#include "services/sending/ProviderKind.h"

namespace brevlon {

QString provider_kind_value(ProviderKind kind) {
    switch (kind) {
    case ProviderKind::SENDGRID:
        return QStringLiteral("sendgrid");
    case ProviderKind::SMTP:
        return QStringLiteral("smtp");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<ProviderKind> provider_kind_from_value(const QString& value) {
    if (value == QLatin1String("sendgrid"))
        return ProviderKind::SENDGRID;
    if (value == QLatin1String("smtp"))
        return ProviderKind::SMTP;
    return std::nullopt;
}

} // namespace brevlon
