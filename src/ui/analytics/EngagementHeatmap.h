#pragma once

#include "analytics/HeatmapData.h"
#include "ui/analytics/ColorScale.h"

#include <QWidget>

namespace brevlon {

// The week as a 7 × 24 grid of days by hours, each cell coloured by its
// value on a colour scale from the grid's smallest to its largest value,
// with a colour bar. Painted by hand; texts follow the theme's palette.
class EngagementHeatmap : public QWidget {
    Q_OBJECT

  public:
    explicit EngagementHeatmap(QWidget* parent = nullptr);

    // Applied at the next plot().
    void set_data(const HeatmapData& data) { data_ = data; }
    void set_colormap(const QString& name) { pending_scale_ = name; }
    void set_title(const QString& title) { pending_title_ = title; }
    void set_value_label(const QString& label) { pending_value_label_ = label; }
    void set_show_values(bool show) { show_values_ = show; }
    void plot();
    // Plots with these display choices, kept for later plots.
    void plot(bool show_values, bool show_colour_bar = true, double annotation_threshold = 0.5);
    void clear();
    const HeatmapData& get_data() const { return data_; }

    QString title() const { return title_; }
    QString value_label() const { return value_label_; }
    const ColorScale& scale() const { return scale_; }
    // The colour a cell is drawn in; the text a cell shows (empty for none).
    QColor cell_colour(int day, int hour) const;
    QString cell_text(int day, int hour) const;
    // White on a cell whose share of the largest value exceeds the threshold, black otherwise.
    QColor cell_text_colour(int day, int hour) const;
    bool shows_colour_bar() const { return show_colour_bar_; }

    QSize sizeHint() const override { return {720, 260}; }

  protected:
    // For the specialised heatmaps, which differ only in these defaults.
    EngagementHeatmap(const QString& title, const QString& value_label, const QString& scale, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

  private:
    HeatmapData data_;
    ColorScale scale_;
    QString title_ = QStringLiteral("Engagement Heatmap");
    QString value_label_ = QStringLiteral("Engagement");
    QString pending_scale_ = QStringLiteral("YlOrRd");
    QString pending_title_ = title_;
    QString pending_value_label_ = value_label_;
    bool show_values_ = true;
    bool show_colour_bar_ = true;
    double annotation_threshold_ = 0.5;
};

} // namespace brevlon
