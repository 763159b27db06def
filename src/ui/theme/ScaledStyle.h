#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace brevlon {

// Lengths and style sheets computed through scaled() when a widget is built
// keep the old font's size after a live font change: buttons keep their old
// text size, rows their old height. These run the computing code now and
// again after every change of font size or theme, for as long as `owner`
// lives. GUI thread only.
void follow_scale(QObject* owner, std::function<void()> apply);
// Sets the style sheet `sheet` makes, now and after every such change.
void set_scaled_style(QWidget* widget, std::function<QString()> sheet);
// Gives `widget` the font of scaled(points) points, now and after every
// such change (for widgets without a style sheet of their own: a sheet's
// font wins over this one).
void set_scaled_font(QWidget* widget, double points, bool bold);

} // namespace brevlon
