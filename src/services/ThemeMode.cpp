/*
 * Converts theme modes to their stored text and back.
 */
#include "services/ThemeMode.h"

namespace brevlon {

QString theme_mode_value(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::LIGHT:
        return QStringLiteral("light");
    case ThemeMode::DARK:
        return QStringLiteral("dark");
    // Shares the return below, which also catches a value outside the enum.
    case ThemeMode::SYSTEM:
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> theme_mode_from_value(const QString& value) {
    // Searching through theme_mode_value keeps the texts in one place; a new mode must join this
    // list to be recognised.
    for (ThemeMode mode : {ThemeMode::SYSTEM, ThemeMode::LIGHT, ThemeMode::DARK})
        if (theme_mode_value(mode) == value)
            return mode;
    return std::nullopt;
}

} // namespace brevlon
