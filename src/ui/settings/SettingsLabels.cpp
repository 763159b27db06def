#include "ui/settings/SettingsLabels.h"

#include "ui/theme/ThemeManager.h"

namespace brevlon::settings_labels {

namespace {

// The tone, boldness and font size a label was given, so that a change of
// theme can colour it again.
const char* TONE = "settings_tone";
const char* BOLD = "settings_bold";
const char* PIXELS = "settings_pixels";

void apply(QLabel* label) {
    const auto tone = static_cast<TextTone>(label->property(TONE).toInt());
    QString sheet = QStringLiteral("color: %1;").arg(text_tone_colour(tone).name());
    if (label->property(BOLD).toBool())
        sheet += QStringLiteral(" font-weight: bold;");
    // Stored at the base font's size, so that it follows a font change.
    if (const int pixels = label->property(PIXELS).toInt(); pixels > 0)
        sheet += QStringLiteral(" font-size: %1px;").arg(scaled(pixels));
    label->setStyleSheet(sheet);
}

} // namespace

void show_status(QLabel* label, const QString& text, TextTone tone, bool bold) {
    label->setText(text);
    label->setProperty(TONE, static_cast<int>(tone));
    label->setProperty(BOLD, bold);
    apply(label);
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty(TONE, static_cast<int>(TextTone::MUTED));
    label->setProperty(PIXELS, 11);
    apply(label);
    return label;
}

void refresh_tones(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->property(TONE).isValid())
            apply(label);
}

} // namespace brevlon::settings_labels
