/*
 * Supplies text colours that stay legible on light and dark backgrounds. Each tone has a fixed
 * shade per scheme, and the scheme comes from the application palette when the caller names none,
 * so that palette has to be set first. Contrast is computed from relative luminance, and
 * readable_on() uses it to shift a given colour step by step.
 */
#include "ui/theme/TextTone.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace brevlon {

namespace {

double channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

} // namespace

// MUTED leaves the switch for the last return, which also serves a value outside the enum.
QColor text_tone_colour(TextTone tone, bool dark) {
    switch (tone) {
    case TextTone::SUCCESS:
        return QColor(dark ? "#6fd08c" : "#1b7340");
    case TextTone::WARNING:
        return QColor(dark ? "#f0a868" : "#a84f00");
    case TextTone::ERROR:
        return QColor(dark ? "#ff8a80" : "#c0392b");
    case TextTone::INFO:
        return QColor(dark ? "#6cb4f5" : "#1f6fb2");
    case TextTone::MUTED:
        break;
    }
    return QColor(dark ? "#b4bcc4" : "#5d6874");
}

bool application_is_dark() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

QString tone_style(TextTone tone) {
    return QStringLiteral("color: %1;").arg(text_tone_colour(tone).name());
}

QColor text_tone_colour(TextTone tone) {
    return text_tone_colour(tone, application_is_dark());
}

double contrast_ratio(const QColor& first, const QColor& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readable_on(const QColor& colour, const QColor& background, double ratio) {
    // The contrasts with white and black multiply to 21, so the better one is at least 4.58 and
    // the default ratio of 4.5 can be met. A higher ratio may end at plain white or black, still
    // short of it.
    const bool lighten = contrast_ratio(background, Qt::white) > contrast_ratio(background, Qt::black);
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    colour.getHsl(&hue, &saturation, &lightness);
    QColor shade = colour;
    while (contrast_ratio(shade, background) < ratio) {
        if (lighten ? lightness >= 255 : lightness <= 0)
            break;
        lightness = std::clamp(lightness + (lighten ? 4 : -4), 0, 255);
        shade = QColor::fromHsl(hue, saturation, lightness);
    }
    return shade;
}

} // namespace brevlon
