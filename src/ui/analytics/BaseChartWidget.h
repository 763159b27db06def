#pragma once

#include <QChartView>

namespace brevlon {

// A chart filling its space, with one plot area and a bold title. Follows
// the theme: white in the light theme, the dark panel colour in the dark one;
// subclasses draw again after a theme change.
class BaseChartWidget : public QChartView {
    Q_OBJECT

  public:
    // The preferred size, in inches at 100 dpi, as the design gives it.
    explicit BaseChartWidget(QWidget* parent = nullptr, double width_inches = 6, double height_inches = 4);

    // Empties the plot area and draws it again.
    virtual void clear();
    void set_title(const QString& title);
    QString title() const;
    // Lays the chart out again and redraws it.
    void refresh();

    QSize sizeHint() const override { return size_hint_; }

  protected:
    // The chart's colours for the current theme; the plot is drawn again afterwards.
    void apply_theme();
    // Draws the last plot again (the theme resets series colours); nothing by default.
    virtual void replot() {}
    // Fonts for the chart's texts, in points designed for a 16-point interface.
    QFont chart_font(double points, bool bold = false) const;
    // The value axes' grid lines, at 30 % opacity of the text colour.
    QColor grid_colour() const;
    QColor text_colour() const;

  private:
    QSize size_hint_;
};

} // namespace brevlon
