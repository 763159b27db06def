#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace brevlon {

// Remembers a dialog's size and position between runs under
// "geometry/<id>". Combine it with a Qt dialog class (see
// WithGeometryPersistence); a dialog names itself by overriding
// geometry_id(), and its default size comes from the table of known dialogs
// unless it overrides geometry_default_size() too.
class GeometryPersistenceMixin {
  public:
    static constexpr const char* GEOMETRY_ID = "dialog";
    static constexpr int GEOMETRY_DEFAULT_WIDTH = 600;
    static constexpr int GEOMETRY_DEFAULT_HEIGHT = 400;
    // What a window frame and title bar add around a dialog's size.
    static constexpr int FRAME_ALLOWANCE_WIDTH = 16;
    static constexpr int FRAME_ALLOWANCE_HEIGHT = 48;

    virtual ~GeometryPersistenceMixin() = default;

    virtual QString geometry_id() const { return QString::fromLatin1(GEOMETRY_ID); }
    virtual QSize geometry_default_size() const { return default_geometry_size(geometry_id()); }
    // The default size of a known dialog, else 600 x 400.
    static QSize default_geometry_size(const QString& geometry_id);

    // Applies the saved geometry, else resizes to the default size; true when
    // saved geometry was applied. Call at the end of the dialog's constructor.
    // Either way the dialog then fits the available screen (fit_to_screen).
    bool _restore_geometry();
    void _save_geometry();
    // Caps the minimum and current size by the screen's available area.
    static void fit_to_screen(QWidget* widget);

  private:
    QWidget* geometry_widget();
};

} // namespace brevlon
