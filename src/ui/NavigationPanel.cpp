/*
 * Builds the main window's navigation column, a bold title above a list of rows, and generates its
 * style sheet for a theme. Entries are appended to the list, and a change of the current row, by
 * click or by select_row(), leaves the panel as row_changed, so the owner maps row numbers to
 * views in the order it added them. Colours come from one of two fixed palettes and sizes from
 * scaled(), both put into the sheet when apply_theme() is called.
 */
#include "ui/NavigationPanel.h"

#include "ui/theme/ThemeManager.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace brevlon {

namespace {

// The palettes below are filled by position, so the order of these fields matters.
struct NavigationColours {
    const char* background;
    const char* border;
    const char* text;
    const char* hover;
};

constexpr NavigationColours LIGHT{"#ecf0f1", "#bdc3c7", "#2c3e50", "#d5dbdb"};
constexpr NavigationColours DARK{"#2c3e50", "#1a252f", "#ecf0f1", "#34495e"};

} // namespace

NavigationPanel::NavigationPanel(QWidget* parent) : QFrame(parent) {
    // This name and the title's are the selectors used in style_sheet(); renaming one here without
    // the other drops its styling.
    setObjectName(QStringLiteral("navigation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, scaled(16), 0, scaled(16));
    layout->setSpacing(scaled(8));
    title_ = new QLabel(QStringLiteral("Non-Profit Brevlon"), this);
    title_->setObjectName(QStringLiteral("navigation_title"));
    title_->setAlignment(Qt::AlignCenter);
    // Two lines rather than a panel as wide as the title at large fonts.
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    list_ = new QListWidget(this);
    list_->setSpacing(2);
    layout->addWidget(title_);
    // The list takes the panel's height: below a trailing stretch it kept
    // its default height and hid entries behind a scroll bar at large fonts.
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::currentRowChanged, this, &NavigationPanel::row_changed);
}

void NavigationPanel::add_entry(const QString& text, const QString& tooltip) {
    // Passing the list as parent appends the item and gives the list ownership of it.
    auto* item = new QListWidgetItem(text, list_);
    item->setToolTip(tooltip);
}

void NavigationPanel::select_row(int row) {
    list_->setCurrentRow(row);
}

// Gives -1 while no row is current, as QListWidget does.
int NavigationPanel::current_row() const {
    return list_->currentRow();
}

void NavigationPanel::apply_theme(ThemeMode mode) {
    setStyleSheet(style_sheet(mode));
}

// The four colours fill %1 to %4 in one call, then each arg() fills the lowest number left, so
// scaled(16) is %5 and the final scaled(4) is %11. The order of the calls must match the
// numbering. Sizes are fixed in the returned text, so a new scale needs a new sheet.
QString NavigationPanel::style_sheet(ThemeMode mode) {
    const NavigationColours& c = mode == ThemeMode::LIGHT ? LIGHT : DARK;
    return QStringLiteral(
               "QFrame#navigation { background-color: %1; border-right: 1px solid %2; }"
               "QLabel#navigation_title { color: %3; padding: %5px; }"
               "QListWidget { background: transparent; border: none; padding: %6px; outline: none; }"
               "QListWidget::item { color: %3; padding: %7px %8px; border-radius: %9px; margin: %10px %11px; }"
               "QListWidget::item:hover { background-color: %4; }"
               "QListWidget::item:selected { background-color: #3498db; color: white; }")
        .arg(QLatin1String(c.background), QLatin1String(c.border), QLatin1String(c.text), QLatin1String(c.hover))
        .arg(scaled(16))
        .arg(scaled(8))
        .arg(scaled(12))
        .arg(scaled(16))
        .arg(scaled(6))
        .arg(scaled(2))
        .arg(scaled(4));
}

} // namespace brevlon
