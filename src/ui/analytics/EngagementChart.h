#pragma once

#include "analytics/DashboardFigures.h"

#include <QChartView>
#include <QMap>

class QLineSeries;

namespace brevlon {

// Opens and clicks per local day of the chosen range, as two lines.
class EngagementChart : public QChartView {
    Q_OBJECT

  public:
    explicit EngagementChart(QWidget* parent = nullptr);

    void set_data(const QMap<QDate, DashboardFigures::DayCounts>& daily, const QString& title);
    QLineSeries* opens_series() const { return opens_; }
    QLineSeries* clicks_series() const { return clicks_; }
    QString title() const;
    void apply_theme();

  private:
    QLineSeries* opens_ = nullptr;
    QLineSeries* clicks_ = nullptr;
};

} // namespace brevlon
