#include "ui/common/GeometryPersistenceMixin.h"

#include "services/SettingsManager.h"
#include "ui/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>

namespace brevlon {

QSize GeometryPersistenceMixin::default_geometry_size(const QString& geometry_id) {
    static const QHash<QString, QSize> known{
        {QStringLiteral("add_subscriber"), QSize(450, 350)},    {QStringLiteral("edit_subscriber"), QSize(450, 350)},
        {QStringLiteral("manage_tags"), QSize(600, 450)},       {QStringLiteral("send_campaign"), QSize(700, 550)},
        {QStringLiteral("template_preview"), QSize(1100, 800)}, {QStringLiteral("image_embed"), QSize(550, 500)},
        {QStringLiteral("image_edit"), QSize(550, 450)},        {QStringLiteral("image_manager"), QSize(650, 500)},
        {QStringLiteral("csv_import_wizard"), QSize(750, 600)},
    };
    return known.value(geometry_id, QSize(GEOMETRY_DEFAULT_WIDTH, GEOMETRY_DEFAULT_HEIGHT));
}

QWidget* GeometryPersistenceMixin::geometry_widget() {
    return dynamic_cast<QWidget*>(this);
}

bool GeometryPersistenceMixin::_restore_geometry() {
    QWidget* widget = geometry_widget();
    if (!widget)
        return false;
    // The first size grows with the font, as everything inside does; the
    // screen bounds it below.
    const QSize size = geometry_default_size() * scale_factor();
    const bool restored =
        get_settings_manager().restore_window_geometry(widget, geometry_id(), size.width(), size.height());
    fit_to_screen(widget);
    return restored;
}

void GeometryPersistenceMixin::fit_to_screen(QWidget* widget) {
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A laptop's 1366x768 less its panel: neither the minimum nor the first
    // size may put the dialog's buttons below the screen. The frame and title
    // bar come on top of the size.
    const QSize room = screen->availableGeometry().size() - QSize(FRAME_ALLOWANCE_WIDTH, FRAME_ALLOWANCE_HEIGHT);
    if (room.isEmpty())
        return;
    // Only a minimum larger than the screen: setting one where none was set
    // would switch the layout's own minimum off.
    if (widget->minimumWidth() > room.width() || widget->minimumHeight() > room.height())
        widget->setMinimumSize(widget->minimumSize().boundedTo(room));
    if (widget->width() > room.width() || widget->height() > room.height())
        widget->resize(widget->size().boundedTo(room));
}

void GeometryPersistenceMixin::_save_geometry() {
    if (QWidget* widget = geometry_widget())
        get_settings_manager().save_window_geometry(widget, geometry_id());
}

} // namespace brevlon
