#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace brevlon {

// A sequential colour scale (ColorBrewer schemes "YlOrRd", "RdYlGn", "PuBu",
// "Blues"), read at a position from 0 to 1.
class ColorScale {
  public:
    // An unknown name gives "YlOrRd".
    explicit ColorScale(const QString& name = QStringLiteral("YlOrRd"));

    QString name() const { return name_; }
    QColor at(double position) const;
    // Where a value lies between the smallest and largest; 0 when they are
    // equal (an all-equal grid is drawn in the scale's first colour).
    static double position(double value, double min, double max);
    static QStringList names();

  private:
    QString name_;
    QList<QColor> stops_;
};

} // namespace brevlon
