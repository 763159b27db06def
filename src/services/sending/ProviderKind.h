#pragma once

#include <QString>

#include <optional>

namespace brevlon {

// The ways mail leaves the application; the stored value ("email/provider")
// is the lower-case key.
enum class ProviderKind { SENDGRID, SMTP };

QString provider_kind_value(ProviderKind kind);
// The kind whose stored value is exactly `value`, or nothing.
std::optional<ProviderKind> provider_kind_from_value(const QString& value);

} // namespace brevlon
