#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace brevlon {

// Display theme; the stored value is the lower-case name.
enum class ThemeMode { SYSTEM, LIGHT, DARK };

QString theme_mode_value(ThemeMode mode);
// The mode whose stored value is exactly `value`, or nothing.
std::optional<ThemeMode> theme_mode_from_value(const QString& value);

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::ThemeMode)
