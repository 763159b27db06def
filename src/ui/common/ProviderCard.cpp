/*
 * Draws a clickable card with a title and a description in one of three looks. A left press, or
 * Space, Return or Enter, on an enabled card emits clicked and leaves the selection alone; the
 * look changes to selected only through set_selected. Changes of selection, enabled state or font
 * size end in apply_style, which rebuilds the style sheets, and a font change runs apply_sizes
 * before it.
 */
#include "ui/common/ProviderCard.h"

#include "ui/theme/ThemeManager.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

namespace {

// One look of the card. The strings go into the style sheets as they are, and border_width is in
// pixels that do not grow with the font.
struct CardColours {
    const char* background;
    const char* border;
    int border_width;
    const char* title;
    const char* description;
};

// An unavailable card still says what it is: its greys keep 4.5:1 on its background.
constexpr CardColours DISABLED{"#f5f5f5", "#ddd", 1, "#666666", "#6e6e6e"};
constexpr CardColours SELECTED{"#e8f5e9", "#27ae60", 2, "#1b5e20", "#2e7d32"};
constexpr CardColours NORMAL{"#ffffff", "#e0e0e0", 1, "#2c3e50", "#666"};

} // namespace

ProviderCard::ProviderCard(const QString& card_id, const QString& title, const QString& description, QWidget* parent)
    : QFrame(parent), card_id_(card_id), title_(title), description_(description) {
    // apply_style selects the card by this name, because a plain QFrame rule would also match the
    // labels, which are QFrames too. The id therefore has to be usable in a style sheet selector.
    setObjectName(QStringLiteral("provider_card_") + card_id);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);

    title_label_ = new QLabel(title, this);
    title_label_->setAlignment(Qt::AlignCenter);
    title_label_->setWordWrap(true);

    description_label_ = new QLabel(description, this);
    description_label_->setAlignment(Qt::AlignCenter);
    description_label_->setWordWrap(true);

    layout->addWidget(title_label_);
    layout->addWidget(description_label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(description_);
    apply_sizes();
    apply_style();
    // With the card as context object, Qt drops the connection when the card is destroyed.
    connect(&get_theme_manager(), &ThemeManager::font_size_changed, this, [this] {
        apply_sizes();
        apply_style();
    });
}

void ProviderCard::apply_sizes() {
    // 14 and 10 points at the base font of 16.
    const int base = get_theme_manager().get_font_size();
    QFont title_font = title_label_->font();
    // Integer arithmetic rounds down: a base of 20 gives 20 * 14 / 16 = 17. The floor of 1 is
    // there because setPointSize needs a value above zero.
    title_font.setPointSize(std::max(1, base * 14 / ThemeManager::BASE_FONT_SIZE));
    title_font.setBold(true);
    title_label_->setFont(title_font);
    QFont description_font = description_label_->font();
    description_font.setPointSize(std::max(1, base * 10 / ThemeManager::BASE_FONT_SIZE));
    description_label_->setFont(description_font);
    layout()->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
    layout()->setSpacing(scaled(8));
    setMinimumHeight(scaled(100));
    setMinimumWidth(scaled(180));
}

void ProviderCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (isEnabled() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit clicked();
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent to handle.
    QFrame::keyPressEvent(event);
}

void ProviderCard::set_selected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    apply_style();
}

void ProviderCard::set_disabled_with_tooltip(bool disabled, const QString& tooltip) {
    setEnabled(!disabled);
    // The description comes back once the card is enabled, and also stands in when no reason is
    // given.
    setToolTip(disabled && !tooltip.isEmpty() ? tooltip : description_);
    apply_style();
}

void ProviderCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        emit clicked();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ProviderCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Disabling a parent disables the card too; keep the look in step.
    if (event->type() == QEvent::EnabledChange)
        apply_style();
}

void ProviderCard::apply_style() {
    // Disabled wins over selected. selected_ is kept meanwhile, so a selected card gets its look
    // back when it is enabled again.
    const CardColours& colours = !isEnabled() ? DISABLED : selected_ ? SELECTED : NORMAL;
    const QString name = objectName();
    // Each arg call fills the lowest markers left: the first takes %1 and %2, the next ones %3, %4
    // and %5 in turn.
    QString sheet = QStringLiteral("QFrame#%1 { background-color: %2; border: %3px solid %4; border-radius: %5px; }")
                        .arg(name, QLatin1String(colours.background))
                        .arg(colours.border_width)
                        .arg(QLatin1String(colours.border))
                        .arg(scaled(8));
    // The hover and focus rules are equally specific, so the later one wins; adding focus last
    // keeps its border visible under the mouse.
    if (isEnabled() && !selected_)
        sheet += QStringLiteral("QFrame#%1:hover { border-color: #3498db; background-color: #f5f9fc; }").arg(name);
    // Where the keyboard is, in every state.
    sheet += QStringLiteral("QFrame#%1:focus { border: %2px solid #1f6fb2; }").arg(name).arg(std::max(2, scaled(3)));
    // This raises a StyleChange event, not EnabledChange, so changeEvent does not call back into
    // this method.
    setStyleSheet(sheet);
    title_label_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(QLatin1String(colours.title)));
    description_label_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(QLatin1String(colours.description)));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
}

} // namespace brevlon
