/*
 * Turns a click into help_clicked carrying the topic id given at construction. It opens nothing
 * itself, so the topic is shown only by whatever is connected to that signal.
 */
#include "ui/help/ContextualHelpButton.h"

#include "ui/theme/ThemeManager.h"

namespace brevlon {

ContextualHelpButton::ContextualHelpButton(const QString& help_topic, const QString& tooltip, QWidget* parent)
    : QPushButton(QStringLiteral("?"), parent), help_topic_(help_topic) {
    setObjectName(QStringLiteral("contextual_help_button"));
    setToolTip(tooltip);
    setFixedSize(scaled(20), scaled(20));
    setCursor(Qt::PointingHandCursor);
    // The radius is scaled from 10, half the side of 20, which makes the square button a circle;
    // change both together.
    setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid #999; border-radius: %1px; background-color: #f0f0f0; "
                       "color: #2c3e50; font-weight: bold; font-size: %2px; padding: 0; }"
                       "QPushButton:hover { background-color: #e0e0e0; border-color: #666; }"
                       "QPushButton:pressed { background-color: #d0d0d0; }")
            .arg(scaled(10))
            .arg(scaled(12)));
    connect(this, &QPushButton::clicked, this, [this] { emit help_clicked(help_topic_); });
}

} // namespace brevlon
