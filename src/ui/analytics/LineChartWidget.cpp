/*
 * Collects value series and draws them as lines over a shared x axis of positions. Adding a series
 * only stores it; lines appear when plot runs, which wipes the chart, derives both axis ranges and
 * the ticks from the stored series, then hands axes and lines to the chart. The options of the
 * last plot are kept, so replot can draw again without its caller knowing them.
 */
#include "ui/analytics/LineChartWidget.h"

#include "analytics/ChartPalette.h"
#include "ui/theme/ThemeManager.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace brevlon {

LineChartWidget::LineChartWidget(QWidget* parent) : BaseChartWidget(parent, 8, 4) {}

void LineChartWidget::add_series(const QString& name, const QList<double>& values, const QStringList& labels,
                                 const std::optional<QString>& color) {
    series_ << ChartSeries{name, values, labels, color};
}

void LineChartWidget::clear_series() {
    series_.clear();
    ticks_.clear();
    // With no stored options a later replot does nothing, so a cleared chart stays empty.
    plotted_.reset();
    clear();
}

QList<QPair<int, QString>> LineChartWidget::ticks_for(const QStringList& labels) {
    QList<QPair<int, QString>> out;
    // Integer division: 25 labels give a step of 2 and 13 ticks at 0, 2 … 24, while 19 labels
    // still give a step of 1 and 19 ticks.
    const int step = std::max<int>(1, static_cast<int>(labels.size() / 10));
    for (int i = 0; i < labels.size(); i += step)
        out << qMakePair(i, labels.at(i));
    return out;
}

void LineChartWidget::plot(const PlotOptions& options) {
    // When replot calls, this assigns the stored options to themselves, which leaves them
    // unchanged.
    plotted_ = options;
    clear();
    ticks_.clear();
    qsizetype longest = 0;
    // Both bounds start at zero, so zero is within the y range whatever the data: values from 20
    // to 30 give low 0 and high 30.
    double low = 0.0, high = 0.0;
    for (const ChartSeries& s : series_) {
        longest = std::max(longest, s.values.size());
        for (double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        if (!s.labels.isEmpty())
            ticks_ = ticks_for(s.labels);
    }

    QAbstractAxis* x = nullptr;
    // One point makes longest - 1 zero and no data makes it -1; the floor of 1 keeps the axis from
    // collapsing.
    const double x_max = std::max<double>(1.0, static_cast<double>(longest - 1));
    if (!ticks_.isEmpty()) {
        auto* categories = new QCategoryAxis(chart());
        categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Each category ends at its label's position and the label sits on that end, so the start
        // must lie below 0, where the first category ends.
        categories->setStartValue(-1);
        for (const auto& [position, label] : ticks_)
            // Labels must differ; a repeated one is left out rather than dropping the axis.
            if (!categories->categoriesLabels().contains(label))
                categories->append(label, position);
        categories->setLabelsAngle(-45);
        categories->setLabelsFont(chart_font(8));
        x = categories;
    } else {
        auto* values = new QValueAxis(chart());
        values->setLabelFormat(QStringLiteral("%d"));
        values->setLabelsFont(chart_font(9));
        x = values;
    }
    // Half a step of room at each end, so the first and last markers and labels are not cut.
    x->setRange(-0.5, x_max + 0.5);
    auto* y = new QValueAxis(chart());
    // 5% of headroom: low 0 and high 40 give 0 to 42, which applyNiceNumbers then adjusts to round
    // ticks. High equals low only when both are 0, and the range is then 0 to 1.
    y->setRange(low, high > low ? high + (high - low) * 0.05 : low + 1.0);
    y->applyNiceNumbers();
    y->setLabelsFont(chart_font(9));
    for (QAbstractAxis* axis : {x, static_cast<QAbstractAxis*>(y)}) {
        axis->setGridLineColor(grid_colour());
        axis->setLabelsColor(text_colour());
        axis->setTitleBrush(text_colour());
        axis->setTitleFont(chart_font(10));
    }
    x->setTitleText(options.x_label);
    y->setTitleText(options.y_label);
    chart()->addAxis(x, Qt::AlignBottom);
    chart()->addAxis(y, Qt::AlignLeft);

    for (qsizetype i = 0; i < series_.size(); ++i) {
        const ChartSeries& s = series_.at(i);
        auto* line = new QLineSeries(chart());
        line->setName(s.name);
        for (qsizetype p = 0; p < s.values.size(); ++p)
            line->append(static_cast<double>(p), s.values.at(p));
        // attachAxis needs the line and both axes to be in the chart already, so the axes are
        // added before this loop and the line before it is attached.
        chart()->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        QPen pen(QColor(s.color.value_or(ChartPalette::at(i))));
        pen.setWidth(2);
        line->setPen(pen);
        line->setColor(pen.color());
        line->setPointsVisible(options.show_markers);
        // Long series get smaller markers: 99 values are drawn at size 6, 100 values at size 3.
        line->setMarkerSize(s.values.size() < 100 ? 6 : 3);
    }
    // At the top rather than inside the plot: the interface font may be large.
    chart()->legend()->setVisible(options.show_legend && !series_.isEmpty());
    chart()->legend()->setAlignment(Qt::AlignTop);
    chart()->legend()->setFont(chart_font(8));
    chart()->legend()->setLabelColor(text_colour());
    refresh();
}

// Draws the series as they are now, including those added since the last plot.
void LineChartWidget::replot() {
    if (plotted_)
        plot(*plotted_);
}

} // namespace brevlon
