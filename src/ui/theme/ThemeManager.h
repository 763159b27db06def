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
    // LIGHT or DARK: what the System mode resolved to, or the mode itself.
    ThemeMode get_effective_theme() const { return effective_; }
    // Stores the mode, and applies it when it differs from the current one.
    void set_theme(ThemeMode mode);
    // Applies without storing (used for previews).
    void apply_theme(ThemeMode mode);

    int get_font_size() const { return font_size_; }
    // Clamps to 10..32 and stores; applies a different size.
    void set_font_size(int size);
    // Applies without storing (used for previews). Announces a size that
    // differs from the one applied before, so that widgets follow a
    // preview as well as a save.
    void apply_font_size(int size);

    static QPalette dark_palette();
    static QPalette light_palette();
    // The application style sheet of a theme at the given scale.
    static QString style_sheet(ThemeMode mode, double scale);
    // The theme the System mode takes for a platform palette: dark when
    // its window is.
    static ThemeMode scheme_for(const QPalette& platform);

  protected:
    // Follows the platform's colour scheme while the mode is System.
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    void theme_changed(brevlon::ThemeMode mode);
    void font_size_changed(int size);

  private:
    void apply_colours(ThemeMode scheme);

    ThemeMode theme_;
    ThemeMode effective_ = ThemeMode::LIGHT;
    int font_size_;
    bool platform_check_pending_ = false;
};

// The process-wide instance, created on first call.
ThemeManager& get_theme_manager();
// scaled() and scale_factor() of the process-wide instance.
int scaled(double value);
double scale_factor();

} // namespace brevlon
