/*
 * Paints a days-by-hours grid in which a cell's colour shows where its value lies between the
 * grid's smallest and largest. Title, value label and scale name wait in pending members until
 * plot() makes them current and asks for a repaint. paintEvent() works out the whole layout afresh
 * from the widget's size and fonts, then draws title, cells, axis texts and the colour bar, in
 * that order. It takes cell colours and texts from the public cell methods, so what these return
 * matches what is painted.
 */
#include "ui/analytics/EngagementHeatmap.h"

#include "ui/theme/ThemeManager.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace brevlon {

namespace {
const QStringList DAY_NAMES{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
}

EngagementHeatmap::EngagementHeatmap(QWidget* parent) : QWidget(parent) {
    setMinimumSize(480, scaled(200));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

EngagementHeatmap::EngagementHeatmap(const QString& title, const QString& value_label, const QString& scale,
                                     QWidget* parent)
    : EngagementHeatmap(parent) {
    // Both the current and the pending members are set: plot() copies pending over current, so
    // setting only the current ones would bring back the general defaults at the first plot.
    title_ = pending_title_ = title;
    value_label_ = pending_value_label_ = value_label;
    pending_scale_ = scale;
    scale_ = ColorScale(scale);
}

// update() only schedules a paint, so several calls in a row cost one repaint.
void EngagementHeatmap::plot() {
    scale_ = ColorScale(pending_scale_);
    title_ = pending_title_;
    value_label_ = pending_value_label_;
    update();
}

void EngagementHeatmap::plot(bool show_values, bool show_colour_bar, double annotation_threshold) {
    show_values_ = show_values;
    show_colour_bar_ = show_colour_bar;
    annotation_threshold_ = annotation_threshold;
    plot();
}

// Empties the grid only; title, scale and display choices stay for the next data.
void EngagementHeatmap::clear() {
    data_ = HeatmapData();
    update();
}

// The colour is relative to this grid: with values from 10 to 50, a 20 is read at (20 - 10) / 40 =
// 0.25 of the scale.
QColor EngagementHeatmap::cell_colour(int day, int hour) const {
    return scale_.at(ColorScale::position(data_.get_value(day, hour), data_.get_min(), data_.get_max()));
}

// Zero, negative and NaN values give no text, which keeps sparse grids readable. A small positive
// value still shows: 0.3 is written as "0".
QString EngagementHeatmap::cell_text(int day, int hour) const {
    const double value = data_.get_value(day, hour);
    if (!show_values_ || !(value > 0.0))
        return {};
    return QString::number(std::llround(value));
}

// Measures the share of the largest value, not the position between smallest and largest that
// cell_colour() uses. With a largest value of 40 and a threshold of 0.5, 21 gets white text and 20
// black. The check on max avoids dividing by zero in an empty grid.
QColor EngagementHeatmap::cell_text_colour(int day, int hour) const {
    const double max = data_.get_max();
    const bool strong = max > 0.0 && data_.get_value(day, hour) / max > annotation_threshold_;
    return strong ? QColor(Qt::white) : QColor(Qt::black);
}

void EngagementHeatmap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor text = palette().color(QPalette::WindowText);
    painter.fillRect(rect(), palette().color(QPalette::Base));

    QFont title_font = font();
    title_font.setPointSize(scaled(12));
    title_font.setBold(true);
    QFont small = font();
    small.setPointSize(scaled(8));
    QFont axis = font();
    axis.setPointSize(scaled(9));

    const int left = scaled(64), top = scaled(30), bottom = scaled(44);
    const int right = show_colour_bar_ ? scaled(90) : scaled(12);
    // The floor of 10 keeps the cell width and height above zero in a tiny widget; the hour step
    // below divides by the cell width.
    const QRectF grid(left, top, std::max(10, width() - left - right), std::max(10, height() - top - bottom));
    const double cw = grid.width() / HeatmapData::HOURS;
    const double ch = grid.height() / HeatmapData::DAYS;

    painter.setPen(text);
    // A long title at a large font shrinks to fit, then is cut.
    while (title_font.pointSize() > 8 && QFontMetrics(title_font).horizontalAdvance(title_) > width() - 8)
        title_font.setPointSize(title_font.pointSize() - 1);
    painter.setFont(title_font);
    painter.drawText(QRectF(0, 4, width(), top - 6), Qt::AlignCenter,
                     QFontMetrics(title_font).elidedText(title_, Qt::ElideRight, width() - 8));

    const double max = data_.get_max();
    // Figures too wide for their cell are written smaller, down to a legible floor.
    QFont cell_font = small;
    // The largest value stands for the widest text, so one font size serves all cells and the
    // figures look alike.
    while (cell_font.pointSize() > 6 &&
           QFontMetrics(cell_font).horizontalAdvance(QString::number(std::llround(max))) > cw - 2)
        cell_font.setPointSize(cell_font.pointSize() - 1);
    // If even the smallest size is too wide, all figures are left out together rather than some
    // being cut off.
    const bool cells_fit = QFontMetrics(cell_font).horizontalAdvance(QString::number(std::llround(max))) <= cw;
    for (int day = 0; day < HeatmapData::DAYS; ++day) {
        for (int hour = 0; hour < HeatmapData::HOURS; ++hour) {
            // The extra half pixel makes neighbours overlap, so that fractional cell sizes leave
            // no gaps showing the background.
            const QRectF cell(grid.left() + hour * cw, grid.top() + day * ch, cw + 0.5, ch + 0.5);
            painter.fillRect(cell, cell_colour(day, hour));
            const QString value = cell_text(day, hour);
            if (!value.isEmpty() && cells_fit) {
                painter.setPen(cell_text_colour(day, hour));
                painter.setFont(cell_font);
                painter.drawText(cell, Qt::AlignCenter, value);
            }
        }
    }

    // The cell loop may leave the pen black or white, so the theme's text colour is set again for
    // the labels.
    painter.setPen(text);
    painter.setFont(axis);
    for (int day = 0; day < HeatmapData::DAYS; ++day)
        painter.drawText(QRectF(scaled(24), grid.top() + day * ch, left - scaled(30), ch),
                         Qt::AlignRight | Qt::AlignVCenter, DAY_NAMES.at(day));
    painter.setFont(small);
    // Every hour when the labels fit their columns, else every second or third.
    const int hour_step = std::clamp(
        static_cast<int>(std::ceil((QFontMetrics(small).horizontalAdvance(QStringLiteral("23")) + 4) / cw)), 1, 6);
    // If "23" is 14 pixels wide and a column 10, the step is ceil(18 / 10) = 2 and the labels read
    // 0, 2, 4 and so on. Each label's box spans three columns centred on its own, so a text wider
    // than its column is not squeezed.
    for (int hour = 0; hour < HeatmapData::HOURS; hour += hour_step)
        painter.drawText(QRectF(grid.left() + hour * cw - cw, grid.bottom() + 2, 3 * cw, scaled(16)), Qt::AlignCenter,
                         QString::number(hour));
    QFont axis_title = font();
    axis_title.setPointSize(scaled(10));
    painter.setFont(axis_title);
    painter.drawText(QRectF(grid.left(), grid.bottom() + scaled(18), grid.width(), scaled(22)), Qt::AlignCenter,
                     QStringLiteral("Hour of Day"));

    painter.save();
    // Moving the origin to the middle of the text and then turning lets the rectangle be centred
    // on zero, with the grid's height as its width. save() and restore() keep the turn away from
    // what is drawn next.
    painter.translate(scaled(12), grid.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-grid.height() / 2, -scaled(10), grid.height(), scaled(20)), Qt::AlignCenter,
                     QStringLiteral("Day of Week"));
    painter.restore();

    if (!show_colour_bar_)
        return;
    // Colour bar at 0.8 of the grid's height, with its range and label.
    const double bar_height = grid.height() * 0.8;
    const QRectF bar(grid.right() + scaled(12), grid.top() + (grid.height() - bar_height) / 2, scaled(12), bar_height);
    // Filled in rows one pixel high from the bottom up, so low values lie at the bottom. In a bar
    // 101 pixels high, row 0 reads the scale at 0, row 50 at 0.5 and row 100 at 1.
    for (int y = 0; y < static_cast<int>(bar.height()); ++y)
        painter.fillRect(QRectF(bar.left(), bar.bottom() - y - 1, bar.width(), 1),
                         scale_.at(static_cast<double>(y) / std::max(1.0, bar.height() - 1)));
    painter.setPen(text);
    painter.drawRect(bar);
    painter.setFont(small);
    painter.drawText(QRectF(bar.right() + 3, bar.top() - scaled(8), scaled(60), scaled(16)),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(std::llround(max)));
    painter.drawText(QRectF(bar.right() + 3, bar.bottom() - scaled(8), scaled(60), scaled(16)),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(std::llround(data_.get_min())));
    painter.save();
    painter.setFont(axis);
    painter.translate(bar.right() + scaled(40), bar.center().y());
    // Turned the other way from the day axis title, so this label reads downwards.
    painter.rotate(90);
    painter.drawText(QRectF(-bar_height / 2, -scaled(10), bar_height, scaled(20)), Qt::AlignCenter, value_label_);
    painter.restore();
}

} // namespace brevlon
