#pragma once

#include <QColor>
#include <QString>

namespace brevlon {

// The coloured texts of the interface (status lines, hints), each in a
// shade that reads at a contrast of at least 4.5:1 on the current theme's
// window and input backgrounds.
enum class TextTone { SUCCESS, WARNING, ERROR, INFO, MUTED };

// For the dark theme, or the light one.
QColor text_tone_colour(TextTone tone, bool dark);
// For the palette the application uses now (a system palette counts as
// dark when its window is).
QColor text_tone_colour(TextTone tone);
bool application_is_dark();
// "color: #rrggbb;" in the tone for the current palette, for a widget built
// after the theme was applied (dialogs, pages built again on theme change).
QString tone_style(TextTone tone);

// The contrast ratio of two opaque colours, 1 to 21 (WCAG 2).
double contrast_ratio(const QColor& first, const QColor& second);
// `colour` with its hue kept, darkened on a light background or lightened on
// a dark one until it reads at `ratio` (status colours chosen for white).
QColor readable_on(const QColor& colour, const QColor& background, double ratio = 4.5);

} // namespace brevlon
