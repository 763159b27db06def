#include "ui/analytics/DeliveryBreakdownChart.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QChart>
#include <QPieSeries>
#include <QPieSlice>

namespace brevlon {

DeliveryBreakdownChart::DeliveryBreakdownChart(QWidget* parent) : QChartView(parent) {
    auto* chart = new QChart();
    series_ = new QPieSeries(chart);
    series_->setPieStartAngle(90);
    series_->setPieEndAngle(450);
    chart->addSeries(series_);
    chart->setTitle(QStringLiteral("Delivery Breakdown"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 260);
    apply_theme();
    connect(&get_theme_manager(), &ThemeManager::theme_changed, this, &DeliveryBreakdownChart::apply_theme);
}

void DeliveryBreakdownChart::set_delivery_data(qint64 delivered, qint64 bounced, qint64 dropped, qint64 deferred,
                                               qint64 spam) {
    series_->clear();
    const std::pair<const char*, std::pair<qint64, const char*>> parts[] = {{"Delivered", {delivered, "#4CAF50"}},
                                                                            {"Bounced", {bounced, "#F44336"}},
                                                                            {"Dropped", {dropped, "#FF9800"}},
                                                                            {"Deferred", {deferred, "#FFC107"}},
                                                                            {"Spam Reports", {spam, "#9C27B0"}}};
    qint64 total = 0;
    for (const auto& part : parts)
        total += std::max<qint64>(0, part.second.first);
    // Without any message there is no pie to divide.
    if (total == 0)
        return;
    for (const auto& [label, value] : parts) {
        if (value.first <= 0)
            continue;
        QPieSlice* slice = series_->append(QString::fromLatin1(label), static_cast<qreal>(value.first));
        slice->setColor(QColor(QString::fromLatin1(value.second)));
        slice->setLabel(QStringLiteral("%1 %2%")
                            .arg(QString::fromLatin1(label))
                            .arg(static_cast<double>(value.first) / static_cast<double>(total) * 100.0, 0, 'f', 1));
    }
    apply_theme();
}

QList<QPair<QString, QString>> DeliveryBreakdownChart::slices() const {
    QList<QPair<QString, QString>> out;
    for (QPieSlice* slice : series_->slices()) {
        const qsizetype space = slice->label().lastIndexOf(QLatin1Char(' '));
        out << qMakePair(slice->label().left(space), slice->label().mid(space + 1));
    }
    return out;
}

void DeliveryBreakdownChart::apply_theme() {
    const bool dark = application_is_dark();
    chart()->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart()->setBackgroundBrush(dark ? QColor(QStringLiteral("#2d2d2d")) : QColor(Qt::white));
    QFont small = font();
    small.setPointSize(scaled(9));
    chart()->legend()->setFont(small);
    QFont title = small;
    title.setPointSize(scaled(10));
    title.setBold(true);
    chart()->setTitleFont(title);
    // The theme resets slice colours; put the outcome colours back.
    const QMap<QString, QString> colours{{"Delivered", "#4CAF50"},
                                         {"Bounced", "#F44336"},
                                         {"Dropped", "#FF9800"},
                                         {"Deferred", "#FFC107"},
                                         {"Spam Reports", "#9C27B0"}};
    for (QPieSlice* slice : series_->slices()) {
        const QString label = slice->label().left(slice->label().lastIndexOf(QLatin1Char(' ')));
        slice->setColor(QColor(colours.value(label, QStringLiteral("#2196F3"))));
        slice->setLabelVisible(false);
    }
}

} // namespace brevlon
