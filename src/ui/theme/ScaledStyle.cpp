/*
 * Applies a style or font at once and again on each font size or theme change; both setters are
 * built on follow_scale().
 */
#include "ui/theme/ScaledStyle.h"

#include "ui/theme/ThemeManager.h"

#include <QWidget>

#include <utility>

namespace brevlon {

void follow_scale(QObject* owner, std::function<void()> apply) {
    apply();
    ThemeManager& theme = get_theme_manager();
    // The owner as context: the connections end with it.
    QObject::connect(&theme, &ThemeManager::font_size_changed, owner, [apply] { apply(); });
    QObject::connect(&theme, &ThemeManager::theme_changed, owner, [apply] { apply(); });
}

void set_scaled_style(QWidget* widget, std::function<QString()> sheet) {
    // Capturing the bare widget pointer works because the connections end when the widget is
    // destroyed.
    follow_scale(widget, [widget, sheet = std::move(sheet)] { widget->setStyleSheet(sheet()); });
}

void set_scaled_font(QWidget* widget, double points, bool bold) {
    follow_scale(widget, [widget, points, bold] {
        // Starts from the widget's current font, so only size and weight change. The size is
        // scaled from the original points each time, so repeated changes do not add up.
        QFont font = widget->font();
        font.setPointSize(scaled(points));
        font.setBold(bold);
        widget->setFont(font);
    });
}

} // namespace brevlon
