/*
 * Turns paired labels and values into a pie and records what it drew. Data is stored first and
 * drawn only by plot, which drops the earlier result, adds up the usable values and builds one
 * slice for each point. The label and percentage texts are recorded during drawing, while colours
 * and the exploded index are read back from the live series. replot applies the last options to
 * the current data.
 */
#include "ui/analytics/PieChartWidget.h"

#include "analytics/ChartPalette.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

#include <algorithm>
#include <cmath>

namespace brevlon {

PieChartWidget::PieChartWidget(QWidget* parent) : BaseChartWidget(parent, 6, 6) {}

void PieChartWidget::set_data(const QStringList& labels, const QList<double>& values, const QStringList& colors) {
    data_ = ChartDataPoint::paired(labels, values, colors);
}

void PieChartWidget::clear_data() {
    data_.clear();
    slices_.clear();
    // Forgotten before clear(), so that slice_colours and exploded_slice do not reach for a series
    // the chart may no longer hold.
    series_ = nullptr;
    plotted_.reset();
    clear();
}

QString PieChartWidget::percent_text(double part, double whole) {
    // The negated test also rejects a NaN whole, which whole <= 0.0 would let through.
    if (!(whole > 0.0) || !std::isfinite(part))
        return {};
    // A part of 5 in a whole of 6 gives "83.3%".
    return QString::asprintf("%1.1f%%", part / whole * 100.0);
}

QList<QPair<QString, QString>> PieChartWidget::slices() const {
    return slices_;
}

QList<QColor> PieChartWidget::slice_colours() const {
    QList<QColor> out;
    if (series_)
        for (QPieSlice* slice : series_->slices())
            out << slice->color();
    return out;
}

int PieChartWidget::exploded_slice() const {
    if (series_)
        for (int i = 0; i < series_->count(); ++i)
            if (series_->slices().at(i)->isExploded())
                return i;
    return -1;
}

void PieChartWidget::plot(const PlotOptions& options) {
    // Stored ahead of the early return below, so a replot after new data uses these options even
    // if this call drew nothing.
    plotted_ = options;
    slices_.clear();
    series_ = nullptr;
    clear();
    // Negative parts have no place in a whole; a whole of nothing has no pie.
    double total = 0.0;
    for (const ChartDataPoint& point : data_)
        if (std::isfinite(point.value))
            total += std::max(0.0, point.value);
    // Without a positive value the chart stays cleared, series_ stays null and slices() is empty.
    if (!(total > 0.0))
        return;

    series_ = new QPieSeries(chart());
    // The pie's angles run clockwise from twelve o'clock.
    const double start = 90.0 - options.start_angle;
    // start_angle runs counter-clockwise from three o'clock, hence the subtraction: 90 becomes 0,
    // the top, and 0 becomes 90, three o'clock.
    series_->setPieStartAngle(start);
    series_->setPieEndAngle(start + 360.0);
    series_->setPieSize(0.8);
    QFont label_font = chart_font(9, true);
    for (qsizetype i = 0; i < data_.size(); ++i) {
        const ChartDataPoint& point = data_.at(i);
        // Negative and non-finite values still get a slice, of size zero. Skipping them would
        // shift the later slices against the palette index, explode_index and the data.
        const double value = std::isfinite(point.value) ? std::max(0.0, point.value) : 0.0;
        const QString percent = percent_text(value, total);
        QPieSlice* slice = series_->append(point.label, value);
        slice->setColor(QColor(point.color.value_or(ChartPalette::at(i))));
        slice->setBorderColor(slice->color());
        slice->setLabelFont(label_font);
        if (options.show_legend) {
            // The slice shows its percentage alone, from a share of 5% upwards: 5 of 100 is
            // labelled, 4 of 100 is not.
            slice->setLabel(percent);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelColor(Qt::white);
            // A thin slice has no room for its figure: the legend carries it.
            slice->setLabelVisible(options.show_percentages && value / total >= 0.05);
        } else {
            // Without a legend the labels go beside the slices.
            slice->setLabel(options.show_percentages ? QStringLiteral("%1 (%2)").arg(point.label, percent)
                                                     : point.label);
            slice->setLabelPosition(QPieSlice::LabelOutside);
            slice->setLabelColor(text_colour());
            slice->setLabelVisible(value > 0.0);
        }
        if (i == options.explode_index) {
            slice->setExploded(true);
            slice->setExplodeDistanceFactor(0.1);
        }
        slices_ << qMakePair(point.label, percent);
    }
    chart()->addSeries(series_);
    chart()->legend()->setVisible(options.show_legend);
    chart()->legend()->setAlignment(Qt::AlignRight);
    chart()->legend()->setFont(chart_font(9));
    chart()->legend()->setLabelColor(text_colour());
    // The legend names the slices (with their figures, which thin slices cannot show).
    const QList<QLegendMarker*> markers = chart()->legend()->markers(series_);
    for (qsizetype i = 0; i < markers.size() && i < slices_.size(); ++i)
        markers.at(i)->setLabel(options.show_percentages
                                    ? QStringLiteral("%1 (%2)").arg(slices_.at(i).first, slices_.at(i).second)
                                    : slices_.at(i).first);
    refresh();
}

void PieChartWidget::replot() {
    if (plotted_)
        plot(*plotted_);
}

} // namespace brevlon
