/*
 * Creates a push button whose style sheet is rebuilt from the current scale through
 * set_scaled_style().
 */
#include "ui/theme/ColouredButton.h"

#include "ui/theme/ScaledStyle.h"
#include "ui/theme/ThemeManager.h"

#include <QPushButton>

namespace brevlon {

QPushButton* coloured_button(const QString& text, const char* colour, const char* hover, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The lambda keeps the raw colour pointers and reads them on each restyle, so they must
    // outlive the button, as string literals do.
    set_scaled_style(button, [colour, hover] {
        // The first arg() fills %1 and %2 together; the later ones fill %3, %4 and %5 in turn.
        return QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; "
                              "padding: %3px %4px; border: none; border-radius: %5px; } "
                              "QPushButton:hover { background-color: %2; } "
                              "QPushButton:disabled { background-color: #bdc3c7; color: #5d6874; }")
            .arg(QLatin1String(colour), QLatin1String(hover))
            .arg(scaled(8))
            .arg(scaled(16))
            .arg(scaled(4));
    });
    return button;
}

} // namespace brevlon
