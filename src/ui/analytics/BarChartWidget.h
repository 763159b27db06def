#pragma once

#include "analytics/ChartDataPoint.h"
#include "ui/analytics/BaseChartWidget.h"

#include <QList>

class QGraphicsSimpleTextItem;

namespace brevlon {

// One bar per labelled value, each in its own colour or the palette's, with
// its value written beside the bar's end.
class BarChartWidget : public BaseChartWidget {
    Q_OBJECT

  public:
    struct PlotOptions {
        bool horizontal = false;
        bool show_values = true;
        QString x_label;
        QString y_label;
    };

    explicit BarChartWidget(QWidget* parent = nullptr);

    // Pairs labels and values by position (the shorter list decides); a colour
    // is taken at the same position when the colour list reaches it.
    void set_data(const QStringList& labels, const QList<double>& values, const QStringList& colors = {});
    void plot(const PlotOptions& options);
    void plot() { plot(PlotOptions{}); }
    void clear_data();

    const QList<ChartDataPoint>& data() const { return data_; }
    // The colour each bar was drawn in, in order.
    QList<QColor> bar_colours() const;
    // The texts written beside the bars, in order; empty when values are hidden.
    QStringList value_texts() const;
    // Comma thousands separators, no decimals: 1234.5 -> "1,235".
    static QString value_text(double value);

  protected:
    void replot() override;

  private:
    void place_value_texts();

    QList<ChartDataPoint> data_;
    QList<QGraphicsSimpleTextItem*> value_items_;
    std::optional<PlotOptions> plotted_;
};

} // namespace brevlon
