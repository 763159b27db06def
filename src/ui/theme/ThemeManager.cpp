/*
 * Turns a theme mode and a font size into the application's palette, font and style sheet. Both
 * kinds of change end in apply_theme(), which resolves the mode to light or dark and has
 * apply_colours() install palette and sheet; a new font size needs this too, because the sheet
 * holds pixel lengths computed from it. The setters store a value and apply it if it is new, while
 * the apply methods leave the settings alone. An event filter on the application resolves System
 * mode again when the platform theme changes. Signals go out after the state is updated.
 */
#include "ui/theme/ThemeManager.h"

#include "services/SettingsManager.h"
#include "utils/Logger.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.theme_manager"));

namespace {

// Both tables below fill this by position. All fields are plain strings, so a field moved here
// without the same move in both tables puts colours in the wrong rules and still compiles.
struct SheetColours {
    const char* tooltip_text;
    const char* tooltip_background;
    const char* tooltip_border;
    const char* group_border;
    const char* group_title;
    const char* input_background;
    const char* input_border;
    const char* input_text;
    const char* focus_border;
    const char* button_background;
    const char* button_border;
    const char* button_text;
    const char* button_hover;
    const char* button_pressed;
    const char* scroll_background;
    const char* handle_background;
    const char* handle_hover;
    const char* pane_border;
    const char* tab_background;
    const char* tab_border;
    const char* tab_text;
    const char* tab_selected;
    const char* grid;
    const char* header_background;
    const char* header_border;
    const char* header_text;
};

constexpr SheetColours LIGHT_COLOURS{"#2c3e50", "#ffffff", "#bdc3c7", "#bdc3c7", "#2c3e50", "#ffffff", "#bdc3c7",
                                     "#2c3e50", "#3498db", "#ecf0f1", "#bdc3c7", "#2c3e50", "#bdc3c7", "#95a5a6",
                                     "#ecf0f1", "#bdc3c7", "#95a5a6", "#bdc3c7", "#ecf0f1", "#bdc3c7", "#2c3e50",
                                     "#ffffff", "#bdc3c7", "#ecf0f1", "#bdc3c7", "#2c3e50"};

constexpr SheetColours DARK_COLOURS{"#dcdcdc", "#2d2d2d", "#3d3d3d", "#3d3d3d", "#dcdcdc", "#2d2d2d", "#3d3d3d",
                                    "#dcdcdc", "#2a82da", "#3d3d3d", "#4d4d4d", "#dcdcdc", "#4d4d4d", "#2d2d2d",
                                    "#2d2d2d", "#4d4d4d", "#5d5d5d", "#3d3d3d", "#2d2d2d", "#3d3d3d", "#dcdcdc",
                                    "#3d3d3d", "#3d3d3d", "#2d2d2d", "#3d3d3d", "#dcdcdc"};

// nearbyint() follows the current rounding mode, by default to nearest with ties to even. At font
// size 20 the scale is 1.25: a length of 14 becomes 17.5 and then 18, while 10 becomes 12.5 and
// then 12.
int round_half_even(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// Null when there is no application or it is not a QApplication. apply_theme() and
// apply_font_size() test for this before they touch palette, font or sheet.
QApplication* application() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

// A palette with no role set: the application resolves it entirely against
// the platform's palette. Changed once so that it is no copy of the
// application palette, which setPalette() would ignore.
QPalette blank_palette() {
    QPalette blank;
    blank.setColor(QPalette::Window, QColor(Qt::black));
    blank.setResolveMask(0);
    return blank;
}

} // namespace

// The filter is installed only if the application object already exists, so the first
// get_theme_manager() call has to come after it for System mode to follow the platform. effective_
// stays LIGHT until a theme is applied, whatever the stored mode.
ThemeManager::ThemeManager(QObject* parent)
    : QObject(parent), theme_(get_settings_manager().get_theme_mode()),
      font_size_(get_settings_manager().get_font_size()) {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

int ThemeManager::scaled(double value) const {
    return round_half_even(value * scale_factor());
}

QSize ThemeManager::scaled_size(double width, double height) const {
    return QSize(scaled(width), scaled(height));
}

QPalette ThemeManager::dark_palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(30, 30, 30));
    palette.setColor(QPalette::Base, QColor(45, 45, 45));
    palette.setColor(QPalette::ToolTipBase, QColor(45, 45, 45));
    palette.setColor(QPalette::Button, QColor(45, 45, 45));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ToolTipText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(220, 220, 220));
    palette.setColor(QPalette::BrightText, QColor(255, 255, 255));
    palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    // Lighter than the highlight: links must read at 4.5:1 on the dark window.
    palette.setColor(QPalette::Link, QColor(90, 169, 240));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    // setColor() without a group also wrote the disabled group, so these greys must come after the
    // general text colours or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return palette;
}

// Sets the same roles as dark_palette(). A role set in just one of the two would fall back to the
// platform's colour in the other, which may belong to the opposite scheme.
QPalette ThemeManager::light_palette() {
    QPalette palette;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::AlternateBase, QPalette::Button})
        palette.setColor(role, QColor(245, 245, 245));
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::ToolTipBase, QPalette::BrightText, QPalette::HighlightedText})
        palette.setColor(role, QColor(255, 255, 255));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ToolTipText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(44, 62, 80));
    // Darker than the highlight: links must read at 4.5:1 on the light window.
    palette.setColor(QPalette::Link, QColor(31, 111, 178));
    palette.setColor(QPalette::Highlight, QColor(52, 152, 219));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(160, 160, 160));
    return palette;
}

// SYSTEM gives an empty sheet, which only direct callers meet, since apply_theme() resolves the
// mode first. Borders are a literal 1px and stay thin at any scale; the other lengths go through
// px().
QString ThemeManager::style_sheet(ThemeMode mode, double scale) {
    if (mode == ThemeMode::SYSTEM)
        return QString();
    const SheetColours& c = mode == ThemeMode::DARK ? DARK_COLOURS : LIGHT_COLOURS;
    auto px = [scale](int length) { return QString::number(round_half_even(length * scale)) + QStringLiteral("px"); };
    auto col = [](const char* colour) { return QString::fromLatin1(colour); };

    QStringList rules;
    rules << QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: %4; }")
                 .arg(col(c.tooltip_text), col(c.tooltip_background), col(c.tooltip_border), px(4));
    rules << QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: %2; margin-top: %3; padding-top: %4; }")
                 .arg(col(c.group_border), px(4), px(12), px(12));
    rules << QStringLiteral("QGroupBox::title { color: %1; subcontrol-origin: margin; left: %2; padding: 0 %3; }")
                 .arg(col(c.group_title), px(8), px(4));
    rules << QStringLiteral("QLineEdit, QSpinBox, QComboBox, QTextEdit, QPlainTextEdit { background-color: %1; "
                            "border: 1px solid %2; color: %3; border-radius: %4; padding: %5; min-height: %6; }")
                 .arg(col(c.input_background), col(c.input_border), col(c.input_text), px(4), px(6), px(20));
    rules << QStringLiteral("QLineEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: %1; }")
                 .arg(col(c.focus_border));
    // A bordered spin box loses the style's own arrows: its buttons and
    // arrows are given here.
    rules << QStringLiteral("QSpinBox { padding-right: %1; }").arg(px(24));
    // The buttons are 22 wide against the 24 of right padding above, which keeps the number clear
    // of them. That padding rule has to follow the shared input rule, whose padding would
    // otherwise win at equal specificity.
    rules << QStringLiteral("QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: %1; "
                            "background-color: %2; border-left: 1px solid %3; }")
                 .arg(px(22), col(c.button_background), col(c.input_border));
    rules << QStringLiteral("QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: %1; }")
                 .arg(px(4));
    rules << QStringLiteral("QSpinBox::down-button { subcontrol-position: bottom right; "
                            "border-bottom-right-radius: %1; }")
                 .arg(px(4));
    rules << QStringLiteral("QSpinBox::up-button:hover, QSpinBox::down-button:hover { background-color: %1; }")
                 .arg(col(c.button_hover));
    const QString scheme = mode == ThemeMode::DARK ? QStringLiteral("dark") : QStringLiteral("light");
    for (const char* arrow : {"up", "down"}) {
        const QString name = QString::fromLatin1(arrow);
        rules << QStringLiteral("QSpinBox::%1-arrow { image: url(:/theme/%1-%2.png); width: %3; height: %4; }")
                     .arg(name, scheme, px(10), px(6));
        // The off state marks the arrow of a spin box that has reached its limit on that side, so
        // it looks disabled while the box itself is enabled.
        rules << QStringLiteral("QSpinBox::%1-arrow:disabled, QSpinBox::%1-arrow:off "
                                "{ image: url(:/theme/%1-disabled-%2.png); }")
                     .arg(name, scheme);
    }
    rules << QStringLiteral("QPushButton { background-color: %1; border: 1px solid %2; color: %3; "
                            "border-radius: %4; padding: %5 %6; min-height: %7; }")
                 .arg(col(c.button_background), col(c.button_border), col(c.button_text), px(4), px(8), px(16), px(24));
    // Hover stays before pressed: both match while the mouse holds a button down, and of two
    // equally specific rules the later one wins.
    rules << QStringLiteral("QPushButton:hover { background-color: %1; }").arg(col(c.button_hover));
    rules << QStringLiteral("QPushButton:pressed { background-color: %1; }").arg(col(c.button_pressed));
    rules << QStringLiteral("QScrollBar:vertical { background: %1; width: %2; }").arg(col(c.scroll_background), px(14));
    rules << QStringLiteral("QScrollBar:horizontal { background: %1; height: %2; }")
                 .arg(col(c.scroll_background), px(14));
    rules << QStringLiteral("QScrollBar::handle:vertical { background: %1; border-radius: %2; min-height: %3; }")
                 .arg(col(c.handle_background), px(4), px(24));
    rules << QStringLiteral("QScrollBar::handle:horizontal { background: %1; border-radius: %2; min-width: %3; }")
                 .arg(col(c.handle_background), px(4), px(24));
    rules << QStringLiteral("QScrollBar::handle:vertical:hover { background: %1; }").arg(col(c.handle_hover));
    rules << QStringLiteral("QTabWidget::pane { border: 1px solid %1; }").arg(col(c.pane_border));
    rules << QStringLiteral("QTabBar::tab { background: %1; border: 1px solid %2; color: %3; padding: %4 %5; }")
                 .arg(col(c.tab_background), col(c.tab_border), col(c.tab_text), px(10), px(20));
    rules << QStringLiteral("QTabBar::tab:selected { background: %1; }").arg(col(c.tab_selected));
    rules << QStringLiteral("QTableView { gridline-color: %1; }").arg(col(c.grid));
    rules << QStringLiteral("QTableView::item { padding: %1; }").arg(px(4));
    rules << QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid %2; color: %3; "
                            "padding: %4; }")
                 .arg(col(c.header_background), col(c.header_border), col(c.header_text), px(6));
    rules << QStringLiteral("QListWidget::item { padding: %1; }").arg(px(8));
    rules << QStringLiteral("QCheckBox::indicator, QRadioButton::indicator { width: %1; height: %1; }").arg(px(18));
    rules << QStringLiteral("QDialog { padding: %1; }").arg(px(16));
    return rules.join(QLatin1Char('\n'));
}

// Lightness is the HSL value from 0 to 255, and 128 already counts as light: the dark palette's
// window of 30 gives DARK, the light one's 245 gives LIGHT. application_is_dark() has the same
// limit.
ThemeMode ThemeManager::scheme_for(const QPalette& platform) {
    return platform.color(QPalette::Window).lightness() < 128 ? ThemeMode::DARK : ThemeMode::LIGHT;
}

// Expects DARK or LIGHT and an existing QApplication, which it does not test for. effective_ is
// set first so that code run by the palette or sheet change already reads the new scheme.
void ThemeManager::apply_colours(ThemeMode scheme) {
    effective_ = scheme;
    QApplication::setPalette(scheme == ThemeMode::DARK ? dark_palette() : light_palette());
    application()->setStyleSheet(style_sheet(scheme, scale_factor()));
}

void ThemeManager::apply_theme(ThemeMode mode) {
    if (!application()) {
        logger.warning(QStringLiteral("No QApplication instance found"));
        return;
    }
    // Both are kept because the scheme can change under the same mode: when a desktop turns dark,
    // effective_ goes from LIGHT to DARK while the mode stays SYSTEM, and listeners still have to
    // hear of it.
    const ThemeMode previous = theme_;
    const ThemeMode previous_scheme = effective_;
    theme_ = mode;
    switch (mode) {
    case ThemeMode::SYSTEM: {
        // The platform's own palette decides between the two themes: a bare
        // platform palette without the sheet leaves texts whose contrast was
        // never checked, and the style's standard palette ignores a dark desktop.
        QApplication::setPalette(blank_palette());
        // Read only once the blank palette is in place. Before that, QApplication::palette() would
        // return the colours set here last, and System would keep the previous theme.
        const ThemeMode scheme = scheme_for(QApplication::palette());
        apply_colours(scheme);
        logger.info(QStringLiteral("Applied system theme (%1)").arg(theme_mode_value(scheme)));
        break;
    }
    case ThemeMode::DARK:
    case ThemeMode::LIGHT:
        apply_colours(mode);
        logger.info(QStringLiteral("Applied %1 theme").arg(theme_mode_value(mode)));
        break;
    }
    // Carries the chosen mode, so under System a listener needs get_effective_theme() to learn the
    // scheme. The first apply announces a stored dark theme too, as effective_ begins as LIGHT,
    // but not a stored light one.
    if (mode != previous || effective_ != previous_scheme)
        emit theme_changed(mode);
}

bool ThemeManager::eventFilter(QObject* watched, QEvent* event) {
    // Every window hears of a platform theme change; one look is enough.
    if (event->type() == QEvent::ThemeChange && theme_ == ThemeMode::SYSTEM && !platform_check_pending_) {
        platform_check_pending_ = true;
        // The zero timer runs once control is back in the event loop, outside the delivery of this
        // event. The mode is tested again because it may have changed in between, and `this` as
        // context drops the call if the manager is gone.
        QTimer::singleShot(0, this, [this] {
            platform_check_pending_ = false;
            if (theme_ == ThemeMode::SYSTEM)
                apply_theme(ThemeMode::SYSTEM);
        });
    }
    return QObject::eventFilter(watched, event);
}

void ThemeManager::apply_font_size(int size) {
    if (!application()) {
        logger.warning(QStringLiteral("No QApplication instance found"));
        return;
    }
    const int previous = font_size_;
    // Out-of-range sizes would make every scaled length absurd.
    font_size_ = std::clamp(size, SettingsManager::MIN_FONT_SIZE, SettingsManager::MAX_FONT_SIZE);
    QFont font = QApplication::font();
    font.setPointSize(font_size_);
    QApplication::setFont(font);
    // Rebuilds the sheet under the unchanged mode, so font_size_ must hold the new size by now: a
    // scroll bar is 14px wide at size 16 and 18px at size 20.
    apply_theme(theme_);
    logger.debug(QStringLiteral("Applied font size: %1").arg(font_size_));
    if (font_size_ != previous)
        emit font_size_changed(font_size_);
}

// apply_font_size() applies the theme as well, so one call does both. It gets the size already
// held, so font_size_changed goes out only if clamping alters that.
void ThemeManager::apply_settings() {
    apply_font_size(font_size_);
    logger.info(
        QStringLiteral("Applied settings: theme=%1, font_size=%2").arg(theme_mode_value(theme_)).arg(font_size_));
}

// The mode is stored even when it equals theme_, because a preview through apply_theme() may have
// put it in force without saving it.
void ThemeManager::set_theme(ThemeMode mode) {
    get_settings_manager().set_theme_mode(mode);
    if (mode != theme_)
        apply_theme(mode);
}

void ThemeManager::set_font_size(int size) {
    // Clamped before both uses so that the stored and the applied size agree: with a maximum of
    // 32, a request for 40 stores and applies 32.
    size = std::clamp(size, SettingsManager::MIN_FONT_SIZE, SettingsManager::MAX_FONT_SIZE);
    get_settings_manager().set_font_size(size);
    if (size != font_size_)
        apply_font_size(size);
}

// The free functions below come through here, so an early scaled() call can be the one that
// creates the manager; it then uses the stored font size, though nothing has been applied yet.
ThemeManager& get_theme_manager() {
    static ThemeManager instance;
    return instance;
}

int scaled(double value) {
    return get_theme_manager().scaled(value);
}

double scale_factor() {
    return get_theme_manager().scale_factor();
}

} // namespace brevlon
