#pragma once

#include "analytics/ChartDataPoint.h"
#include "ui/analytics/BaseChartWidget.h"

#include <QList>

class QPieSeries;

namespace brevlon {

// A circular pie of labelled values, starting at the top, with percentages
// on the slices and the labels in a legend beside it.
class PieChartWidget : public BaseChartWidget {
    Q_OBJECT

  public:
    struct PlotOptions {
        bool show_percentages = true;
        bool show_legend = true;
        int explode_index = -1;  // the slice pulled out, none when outside the data
        double start_angle = 90; // degrees counter-clockwise from three o'clock
    };

    explicit PieChartWidget(QWidget* parent = nullptr);

    // Pairs labels and values by position (the shorter list decides); a colour
    // is taken at the same position when the colour list reaches it.
    void set_data(const QStringList& labels, const QList<double>& values, const QStringList& colors = {});
    void plot(const PlotOptions& options);
    void plot() { plot(PlotOptions{}); }
    void clear_data();

    const QList<ChartDataPoint>& data() const { return data_; }
    // Each drawn slice's label and percentage text ("83.3%"), in order; empty
    // without data or when the values add up to nothing.
    QList<QPair<QString, QString>> slices() const;
    QList<QColor> slice_colours() const;
    // The index of the slice pulled out, or -1.
    int exploded_slice() const;
    // "%1.1f%%" of the part in the whole; empty for a whole of nothing.
    static QString percent_text(double part, double whole);

  protected:
    void replot() override;

  private:
    QList<ChartDataPoint> data_;
    QList<QPair<QString, QString>> slices_;
    QPieSeries* series_ = nullptr;
    std::optional<PlotOptions> plotted_;
};

} // namespace brevlon
