#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>

#include <array>

namespace brevlon {

// A week of hours: 7 rows (0 = Monday … 6 = Sunday) by 24 columns (hour 0 to 23).
class HeatmapData {
  public:
    static constexpr int DAYS = 7;
    static constexpr int HOURS = 24;

    // A day or hour outside the grid is logged and ignored.
    void set_value(int day, int hour, double value);
    void add_value(int day, int hour, double value);
    // 0.0 outside the grid.
    double get_value(int day, int hour) const;
    double get_max() const;
    double get_min() const;
    bool is_empty() const { return get_max() == 0.0 && get_min() == 0.0; }
    QList<QList<double>> matrix() const;

    // Sums each value into the cell of its time's weekday and hour, as the time is given.
    static HeatmapData from_events(const QList<QPair<QDateTime, double>>& events);

  private:
    static bool inside(int day, int hour) { return day >= 0 && day < DAYS && hour >= 0 && hour < HOURS; }

    std::array<std::array<double, HOURS>, DAYS> cells_{};
};

} // namespace brevlon
