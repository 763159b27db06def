/*
 * Builds the chart frame that concrete charts draw into and keeps its colours in step with the
 * theme. The constructor installs its own QChart, sets the sizes and then calls apply_theme, which
 * also runs on the theme_changed signal and ends in replot, the hook where a subclass draws its
 * series again. Title, legend and grid colours all derive from the dark-or-light choice in
 * text_colour.
 */
#include "ui/analytics/BaseChartWidget.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>

namespace brevlon {

BaseChartWidget::BaseChartWidget(QWidget* parent, double width_inches, double height_inches)
    : QChartView(parent), size_hint_(static_cast<int>(width_inches * 100), static_cast<int>(height_inches * 100)) {
    auto* chart = new QChart();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    // setChart only releases the chart the view made for itself; it is ours to delete.
    QChart* made_by_view = this->chart();
    setChart(chart);
    delete made_by_view;
    setRenderHint(QPainter::Antialiasing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(scaled(280), scaled(220));
    // During construction the virtual replot call inside apply_theme reaches the empty base
    // version, so a subclass draws nothing at this point.
    apply_theme();
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &BaseChartWidget::apply_theme);
}

void BaseChartWidget::clear() {
    chart()->removeAllSeries();
    for (QAbstractAxis* axis : chart()->axes()) {
        // removeAxis hands the axis back to the caller, so it has to be deleted here.
        chart()->removeAxis(axis);
        delete axis;
    }
    refresh();
}

void BaseChartWidget::set_title(const QString& title) {
    chart()->setTitleFont(chart_font(12, true));
    chart()->setTitle(title);
    refresh();
}

QString BaseChartWidget::title() const {
    return chart()->title();
}

void BaseChartWidget::refresh() {
    chart()->update();
    viewport()->update();
}

QFont BaseChartWidget::chart_font(double points, bool bold) const {
    QFont out = font();
    out.setPointSize(scaled(points));
    out.setBold(bold);
    return out;
}

QColor BaseChartWidget::text_colour() const {
    return application_is_dark() ? QColor(QStringLiteral("#e0e0e0")) : QColor(QStringLiteral("#2c3e50"));
}

QColor BaseChartWidget::grid_colour() const {
    QColor out = text_colour();
    out.setAlphaF(0.3f);
    return out;
}

void BaseChartWidget::apply_theme() {
    const bool dark = application_is_dark();
    // setTheme overwrites brushes, fonts and series colours, so it must come before the settings
    // below and before replot.
    chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    const QColor background = dark ? QColor(QStringLiteral("#2d2d2d")) : QColor(Qt::white);
    chart()->setBackgroundBrush(background);
    chart()->setPlotAreaBackgroundBrush(background);
    chart()->setPlotAreaBackgroundVisible(true);
    chart()->setBackgroundRoundness(0);
    chart()->setTitleBrush(text_colour());
    chart()->setTitleFont(chart_font(12, true));
    chart()->legend()->setLabelColor(text_colour());
    setBackgroundBrush(background);
    replot();
}

} // namespace brevlon
