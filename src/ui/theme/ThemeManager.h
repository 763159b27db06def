#pragma once

#include "services/ThemeMode.h"

#include <QObject>
#include <QPalette>
#include <QSize>

namespace brevlon {

// Applies the font size and the light, dark or system theme to the whole
// application. Pixel lengths of the interface are designed for a 16-point
// font and go through scaled(), so the interface grows with the font.
// GUI thread only.
class ThemeManager : public QObject {
    Q_OBJECT

  public:
    static constexpr int BASE_FONT_SIZE = 16;

    // Reads theme and font size from the settings; applies nothing yet.
    explicit ThemeManager(QObject* parent = nullptr);

    double scale_factor() const { return static_cast<double>(font_size_) / BASE_FONT_SIZE; }
    // value x scale factor, rounded to the nearest integer, halves to even.
    int scaled(double value) const;
    QSize scaled_size(double width, double height) const;

    // Applies the current theme and font size.
    void apply_settings();

    ThemeMode get_theme() const { return theme_; }
    // Stores the mode, and applies it when it differs from the current one.
    void set_theme(ThemeMode mode);
    // Applies without storing (used for previews).
    void apply_theme(ThemeMode mode);

    int get_font_size() const { return font_size_; }
    // Clamps to 10..32 and stores; applies and announces a different size.
    void set_font_size(int size);
    // Applies without storing (used for previews).
    void apply_font_size(int size);

    static QPalette dark_palette();
    static QPalette light_palette();
    // The application style sheet of a theme at the given scale.
    static QString style_sheet(ThemeMode mode, double scale);

  signals:
    void theme_changed(brevlon::ThemeMode mode);
    void font_size_changed(int size);

  private:
    ThemeMode theme_;
    int font_size_;
};

// The process-wide instance, created on first call.
ThemeManager& get_theme_manager();
// scaled() and scale_factor() of the process-wide instance.
int scaled(double value);
double scale_factor();

} // namespace brevlon
