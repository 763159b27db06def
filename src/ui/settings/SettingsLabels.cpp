#include "ui/settings/SettingsLabels.h"

#include "ui/theme/ThemeManager.h"

namespace brevlon::settings_labels {

void show_status(QLabel* label, const QString& text, const char* colour, bool bold) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1;%2").arg(QLatin1String(colour), bold ? " font-weight: bold;" : ""));
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #666; font-size: %1px;").arg(scaled(11)));
    return label;
}

} // namespace brevlon::settings_labels
