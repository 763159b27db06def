#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

namespace brevlon {

// Status and action icons painted by the application itself: emoji need a
// colour-emoji font that many desktops lack, and show there as empty boxes.
class StatusIcon {
  public:
    enum class Kind { SUCCESS, WARNING, ERROR, PREVIEW, CHART };

    static QPixmap pixmap(Kind kind, int size, qreal device_pixel_ratio = 1.0);
    static QIcon icon(Kind kind);
    // A label showing the icon at `size` pixels, named for screen readers.
    static QLabel* label(Kind kind, int size, QWidget* parent);
    // What a screen reader says for the icon ("Warning", "Error", ...).
    static QString accessible_name(Kind kind);
};

} // namespace brevlon
