/*
 * Turns numbers into colours in two steps: position() places a value between a smallest and a
 * largest one as a share from 0 to 1, and at() blends the two stops of the scale nearest to that
 * share. The stops are looked up once, when the scale is built. An unknown name is replaced before
 * that lookup, so the reported name and the colours agree.
 */
#include "ui/analytics/ColorScale.h"

#include <algorithm>
#include <cmath>

namespace brevlon {

namespace {

QList<QColor> stops_of(const QString& name) {
    QStringList hex;
    if (name == QLatin1String("RdYlGn"))
        hex = {"#a50026", "#d73027", "#f46d43", "#fdae61", "#fee08b", "#ffffbf",
               "#d9ef8b", "#a6d96a", "#66bd63", "#1a9850", "#006837"};
    else if (name == QLatin1String("PuBu"))
        hex = {"#fff7fb", "#ece7f2", "#d0d1e6", "#a6bddb", "#74a9cf", "#3690c0", "#0570b0", "#045a8d", "#023858"};
    else if (name == QLatin1String("Blues"))
        hex = {"#f7fbff", "#deebf7", "#c6dbef", "#9ecae1", "#6baed6", "#4292c6", "#2171b5", "#08519c", "#08306b"};
    else
        hex = {"#ffffcc", "#ffeda0", "#fed976", "#feb24c", "#fd8d3c", "#fc4e2a", "#e31a1c", "#bd0026", "#800026"};
    QList<QColor> out;
    for (const QString& h : hex)
        out << QColor(h);
    return out;
}

} // namespace

// The stops are read from name_, not from the argument, which works because name_ is declared
// before stops_ and so is initialised first.
ColorScale::ColorScale(const QString& name)
    : name_(names().contains(name) ? name : QStringLiteral("YlOrRd")), stops_(stops_of(name_)) {}

QStringList ColorScale::names() {
    return {QStringLiteral("YlOrRd"), QStringLiteral("RdYlGn"), QStringLiteral("PuBu"), QStringLiteral("Blues")};
}

// Written as !(max > min) so that NaN bounds also end at 0 and no division by zero can follow. For
// the range 2 to 10, the value 4 gives 2 / 8 = 0.25.
double ColorScale::position(double value, double min, double max) {
    if (!(max > min) || !std::isfinite(value))
        return 0.0;
    return std::clamp((value - min) / (max - min), 0.0, 1.0);
}

QColor ColorScale::at(double position) const {
    // NaN would pass through clamp and make the cast to int below undefined, so it becomes 0
    // first. With nine stops, position 0.3 gives p = 2.4: stops 2 and 3 are mixed, with 0.4 of the
    // way towards stop 3.
    const double p = std::clamp(std::isfinite(position) ? position : 0.0, 0.0, 1.0) * (stops_.size() - 1);
    const int low = static_cast<int>(std::floor(p));
    // At position 1, low is already the last stop, so high stays on it too instead of running past
    // the list.
    const int high = std::min(low + 1, static_cast<int>(stops_.size()) - 1);
    const double f = p - low;
    const QColor a = stops_.at(low);
    const QColor b = stops_.at(high);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

} // namespace brevlon
