#pragma once

#include "analytics/ChartSeries.h"
#include "ui/analytics/BaseChartWidget.h"

#include <QList>
#include <QPair>

namespace brevlon {

// Lines over the positions 0 … n−1, in the order they were added, coloured
// by their own colour or the palette; every step-th position carries its label.
class LineChartWidget : public BaseChartWidget {
    Q_OBJECT

  public:
    struct PlotOptions {
        bool show_markers = true;
        bool show_legend = true;
        QString x_label;
        QString y_label;
    };

    explicit LineChartWidget(QWidget* parent = nullptr);

    void add_series(const QString& name, const QList<double>& values, const QStringList& labels = {},
                    const std::optional<QString>& color = std::nullopt);
    void plot(const PlotOptions& options);
    void plot() { plot(PlotOptions{}); }
    void clear_series();

    const QList<ChartSeries>& series() const { return series_; }
    // (position, label) of the ticks the last plot drew; the last labelled series decides.
    const QList<QPair<int, QString>>& ticks() const { return ticks_; }
    // A tick every step positions: the larger of 1 and a tenth of the labels, rounded down.
    static QList<QPair<int, QString>> ticks_for(const QStringList& labels);

  protected:
    void replot() override;

  private:
    QList<ChartSeries> series_;
    QList<QPair<int, QString>> ticks_;
    std::optional<PlotOptions> plotted_;
};

} // namespace brevlon
