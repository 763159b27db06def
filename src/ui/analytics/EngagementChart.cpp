/*
 * Draws daily opens and clicks as two lines over a date axis and a count axis that they share. The
 * constructor builds the chart, series and axes once; set_data() then only swaps the points and
 * adjusts the axis ranges. apply_theme() runs at the end of construction and on each theme change,
 * and puts back the fonts and line colours that a chart theme overrides.
 */
#include "ui/analytics/EngagementChart.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

namespace brevlon {

EngagementChart::EngagementChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart();
    opens_ = new QLineSeries(chart);
    opens_->setName(QStringLiteral("Opens"));
    clicks_ = new QLineSeries(chart);
    clicks_->setName(QStringLiteral("Clicks"));
    chart->addSeries(opens_);
    chart->addSeries(clicks_);
    auto* x = new QDateTimeAxis(chart);
    x->setFormat(QStringLiteral("MM-dd"));
    x->setTickCount(7);
    x->setTitleText(QStringLiteral("Day (local time)"));
    auto* y = new QValueAxis(chart);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setMin(0);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can only be attached to an axis once both belong to the same chart, hence after
    // addSeries and addAxis.
    for (QLineSeries* series : {opens_, clicks_}) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // setChart only releases the chart the view made for itself; it is ours to delete.
    QChart* made_by_view = this->chart();
    setChart(chart);
    // Deleted only after the swap, as until then the view still uses it.
    delete made_by_view;
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(scaled(300));
    // Needs both series and reaches the chart through chart(), so it has to follow setChart.
    apply_theme();
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &EngagementChart::apply_theme);
}

QString EngagementChart::title() const {
    return chart()->title();
}

void EngagementChart::set_data(const QMap<QDate, DashboardFigures::DayCounts>& daily, const QString& title) {
    chart()->setTitle(title);
    QList<QPointF> opens, clicks;
    qint64 top = 0;
    for (auto it = daily.cbegin(); it != daily.cend(); ++it) {
        // Noon puts each point in the middle of its day, since the axis runs from 00:00 on the
        // first day to 23:59 on the last. A range of a single day therefore still has a width,
        // with its point at the centre.
        const double x = static_cast<double>(QDateTime(it.key(), QTime(12, 0)).toMSecsSinceEpoch());
        opens << QPointF(x, static_cast<double>(it->opens));
        clicks << QPointF(x, static_cast<double>(it->clicks));
        top = std::max({top, it->opens, it->clicks});
    }
    opens_->replace(opens);
    clicks_->replace(clicks);
    const QList<QAbstractAxis*> x_axes = chart()->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> y_axes = chart()->axes(Qt::Vertical);
    // An empty map has no first or last key, so without data the old date range stays while the
    // lines are emptied.
    if (!daily.isEmpty() && !x_axes.isEmpty())
        x_axes.first()->setRange(QDateTime(daily.firstKey(), QTime(0, 0)), QDateTime(daily.lastKey(), QTime(23, 59)));
    if (!y_axes.isEmpty()) {
        auto* y = static_cast<QValueAxis*>(y_axes.first());
        // Leaves about a tenth of headroom above the highest point, and at least 4 so that an
        // empty or quiet range still has a usable scale. A top of 50 gives 50 + 5 + 1 = 56, a top
        // of 0 gives 4; applyNiceNumbers may then adjust the range to round tick values.
        y->setRange(0, std::max<qint64>(top + top / 10 + 1, 4));
        y->applyNiceNumbers();
    }
}

// Chart colours follow the theme; the two lines keep their palette colours.
void EngagementChart::apply_theme() {
    const bool dark = application_is_dark();
    // Must come first: setting a theme overwrites the brush, fonts and pens that are set below.
    chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart()->setBackgroundBrush(dark ? QColor(QStringLiteral("#2d2d2d")) : QColor(Qt::white));
    // Small fixed sizes: the application font is large, and dates must fit under the axis.
    QFont labels = font();
    labels.setPointSize(scaled(9));
    QFont titles = labels;
    titles.setPointSize(scaled(10));
    for (QAbstractAxis* axis : chart()->axes()) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(titles);
    }
    chart()->legend()->setFont(labels);
    QFont title = titles;
    title.setBold(true);
    chart()->setTitleFont(title);
    QPen open_pen(QColor(QStringLiteral("#2196F3")));
    open_pen.setWidth(2);
    opens_->setPen(open_pen);
    QPen click_pen(QColor(QStringLiteral("#4CAF50")));
    click_pen.setWidth(2);
    clicks_->setPen(click_pen);
    // A line through a single point has no length, so the markers are what shows a range of one
    // day.
    opens_->setPointsVisible(true);
    clicks_->setPointsVisible(true);
}

} // namespace brevlon
