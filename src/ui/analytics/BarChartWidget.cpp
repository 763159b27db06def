/*
 * Draws labelled values as vertical or horizontal bars, with optional value texts placed over the
 * chart by hand. Data is stored first and drawn by a separate plot call, which remembers its
 * options so the chart can be redrawn later. The value texts are separate graphics items kept in
 * data order, and they are positioned again whenever the plot area changes.
 */
#include "ui/analytics/BarChartWidget.h"

#include "analytics/ChartPalette.h"
#include "ui/common/NumberText.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace brevlon {

// The value texts are not part of the series, so they would stay behind when a resize or new
// layout moves the bars.
BarChartWidget::BarChartWidget(QWidget* parent) : BaseChartWidget(parent, 8, 4) {
    connect(chart(), &QChart::plotAreaChanged, this, &BarChartWidget::place_value_texts);
}

// Only stores the points; the chart keeps its old bars until plot or replot runs.
void BarChartWidget::set_data(const QStringList& labels, const QList<double>& values, const QStringList& colors) {
    data_ = ChartDataPoint::paired(labels, values, colors);
}

// Forgetting the options as well makes a later replot do nothing until plot is called again.
void BarChartWidget::clear_data() {
    data_.clear();
    plotted_.reset();
    qDeleteAll(value_items_);
    value_items_.clear();
    clear();
}

// NaN and infinity give an empty text, because llround has no defined result for them. Halves
// round away from zero, so 2.5 reads as 3.
QString BarChartWidget::value_text(double value) {
    return std::isfinite(value) ? with_thousands(std::llround(value)) : QString();
}

QList<QColor> BarChartWidget::bar_colours() const {
    QList<QColor> out;
    for (QAbstractSeries* series : chart()->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (QBarSet* set : bars->barSets())
                out << set->color();
    return out;
}

QStringList BarChartWidget::value_texts() const {
    QStringList out;
    for (const QGraphicsSimpleTextItem* item : value_items_)
        out << item->text();
    return out;
}

// Each bar is its own stacked set, zero elsewhere, so every bar keeps its own colour in its category.
void BarChartWidget::plot(const PlotOptions& options) {
    // replot passes the stored options themselves, so they must not be reset before this point.
    // They are kept even when there is no data to draw.
    plotted_ = options;
    qDeleteAll(value_items_);
    value_items_.clear();
    clear();
    if (data_.isEmpty())
        return;
    QAbstractBarSeries* series = options.horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                                                    : static_cast<QAbstractBarSeries*>(new QStackedBarSeries);
    QStringList categories;
    double low = 0.0, high = 0.0;
    for (qsizetype i = 0; i < data_.size(); ++i) {
        const ChartDataPoint& point = data_.at(i);
        // Categories must differ; the position keeps repeated labels apart.
        QString category = point.label;
        // Adds zero-width spaces until the name is unique: three points labelled A become A, A
        // plus one space and A plus two, which all look the same on the axis.
        while (categories.contains(category))
            category += QChar(0x200B);
        categories << category;
        auto* set = new QBarSet(point.label);
        // Values 5, 8, 2 give the sets 5,0,0 and 0,8,0 and 0,0,2; stacking adds only zeros to each
        // bar, so its height stays right.
        for (qsizetype j = 0; j < data_.size(); ++j)
            *set << (j == i ? point.value : 0.0);
        set->setColor(QColor(point.color.value_or(ChartPalette::at(i))));
        set->setBorderColor(set->color());
        series->append(set);
        low = std::min(low, point.value);
        high = std::max(high, point.value);
    }
    chart()->addSeries(series);
    auto* labels = new QBarCategoryAxis(chart());
    labels->append(categories);
    labels->setLabelsFont(chart_font(9));
    labels->setGridLineVisible(false);
    if (!options.horizontal)
        labels->setLabelsAngle(-45);
    // Low and high both start at 0, so the baseline is always in range. A highest value of 200
    // gives an upper end of 224 with value texts or 210 without; all zeros give 0 to 1, avoiding
    // an empty range.
    auto* values = new QValueAxis(chart());
    // Room for the value texts beyond the longest bar.
    values->setRange(low, high > low ? high + (high - low) * (options.show_values ? 0.12 : 0.05) : low + 1.0);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setLabelsFont(chart_font(9));
    values->setGridLineColor(grid_colour());
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(labels), static_cast<QAbstractAxis*>(values)}) {
        axis->setLabelsColor(text_colour());
        axis->setTitleBrush(text_colour());
        axis->setTitleFont(chart_font(10));
    }
    // The option labels name the screen's axes, so a horizontal chart puts y_label on the
    // categories and x_label on the values.
    labels->setTitleText(options.horizontal ? options.y_label : options.x_label);
    values->setTitleText(options.horizontal ? options.x_label : options.y_label);
    chart()->addAxis(labels, options.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart()->addAxis(values, options.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(labels);
    series->attachAxis(values);
    chart()->legend()->setVisible(false);

    // One item per point, in data order, since place_value_texts matches them by index.
    if (options.show_values)
        for (const ChartDataPoint& point : data_) {
            auto* item = new QGraphicsSimpleTextItem(value_text(point.value), chart());
            item->setFont(chart_font(8));
            item->setBrush(text_colour());
            item->setZValue(10);
            value_items_ << item;
        }
    // Must follow attaching the axes, because the positions are mapped through them.
    place_value_texts();
    refresh();
}

// Above each bar's top (or right of its end), 2 % of the largest value away.
void BarChartWidget::place_value_texts() {
    // The plot area can change while plot is still adding axes, before the texts exist, or when
    // value texts are off; the counts then differ and nothing is placed.
    if (value_items_.size() != data_.size() || !plotted_)
        return;
    double largest = 0.0;
    for (const ChartDataPoint& point : data_)
        largest = std::max(largest, std::abs(point.value));
    // With a largest value of 200 the gap is 4, so the text of a bar of 50 is anchored at 54.
    const double gap = largest * 0.02;
    for (qsizetype i = 0; i < data_.size(); ++i) {
        QGraphicsSimpleTextItem* item = value_items_.at(i);
        const double value = data_.at(i).value;
        const QRectF box = item->boundingRect();
        if (plotted_->horizontal) {
            // Category i is centred on the whole number i along its axis, so the index serves as
            // the coordinate; half the text's size is then taken off to centre it on the bar.
            const QPointF end = chart()->mapToPosition(QPointF(value + gap, static_cast<double>(i)));
            item->setPos(end.x(), end.y() - box.height() / 2);
        } else {
            const QPointF top = chart()->mapToPosition(QPointF(static_cast<double>(i), value + gap));
            item->setPos(top.x() - box.width() / 2, top.y() - box.height());
        }
    }
}

void BarChartWidget::replot() {
    if (plotted_)
        plot(*plotted_);
}

} // namespace brevlon
