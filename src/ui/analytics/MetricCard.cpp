/*
 * Builds a card of three stacked labels and keeps its look in step with font scale, theme and
 * enabled state. The labels themselves hold the texts: the setters write to them and the getters
 * read them back. Colours and font sizes go through apply_theme, which rebuilds the style sheets
 * from the current theme, the optional value colour and the enabled state. A left press on an
 * enabled, clickable card becomes the clicked signal.
 */
#include "ui/analytics/MetricCard.h"

#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("ui.analytics.metric_card"));

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this a label guesses the format and would render markup found in a title or value.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

MetricCard::MetricCard(const QString& title, const QString& value, const QString& subtitle, bool clickable,
                       QWidget* parent)
    : QFrame(parent), clickable_(clickable) {
    // The style sheet selectors in apply_theme match this name. A bare QFrame selector would put
    // the border on the labels too, since QLabel is a QFrame.
    setObjectName(QStringLiteral("MetricCard"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    title_ = plain_label(title, this);
    value_ = plain_label(value, this);
    subtitle_ = plain_label(subtitle, this);
    // A hidden label takes no room in the layout, so a card without a subtitle has no gap there.
    subtitle_->setVisible(!subtitle.isEmpty());
    layout->addWidget(title_);
    layout->addWidget(value_);
    layout->addWidget(subtitle_);
    layout->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (clickable_)
        setCursor(Qt::PointingHandCursor);
    // Sizes and colours again after every change of font size or theme: the
    // dashboard is not rebuilt for either.
    follow_scale(this, [this, layout] {
        // The labels are created before this is registered, because apply_theme uses all three
        // without a null check.
        layout->setContentsMargins(scaled(16), scaled(16), scaled(16), scaled(16));
        layout->setSpacing(scaled(8));
        setMinimumHeight(scaled(120));
        apply_theme();
    });
}

void MetricCard::set_value(const QString& text) {
    // Both texts go into one arg call, so a "%2" inside the title is not replaced by the value.
    logger.debug(QStringLiteral("%1 = %2").arg(title_->text(), text));
    value_->setText(text);
}

void MetricCard::set_subtitle(const QString& text) {
    subtitle_->setText(text);
    subtitle_->setVisible(!text.isEmpty());
}

QString MetricCard::get_value() const {
    return value_->text();
}

QString MetricCard::get_title() const {
    return title_->text();
}

QString MetricCard::get_subtitle() const {
    return subtitle_->text();
}

void MetricCard::set_value_colour(const QColor& colour) {
    // Kept in a member because apply_theme rewrites the value's style sheet each time; a colour
    // set only on the label would be lost at the next theme change.
    value_colour_ = colour;
    apply_theme();
}

void MetricCard::apply_theme() {
    const bool dark = application_is_dark();
    const QString background = dark ? QStringLiteral("#2d2d2d") : QStringLiteral("#ffffff");
    const QString hover = dark ? QStringLiteral("#3d3d3d") : QStringLiteral("#f5f5f5");
    const QString border = dark ? QStringLiteral("#3d3d3d") : QStringLiteral("#e0e0e0");
    const QString hover_border = dark ? QStringLiteral("#2a82da") : QStringLiteral("#1976d2");
    QString sheet = QStringLiteral("QFrame#MetricCard { background-color: %1; border: 1px solid %2; "
                                   "border-radius: %3px; }")
                        .arg(background, border)
                        .arg(scaled(8));
    if (clickable_)
        sheet += QStringLiteral(" QFrame#MetricCard:hover { background-color: %1; border-color: %2; }")
                     .arg(hover, hover_border);
    setStyleSheet(sheet);
    // A coloured value must stay readable on the card: the tone of the
    // status colour that has the contrast on this theme.
    QColor value = dark ? QColor(QStringLiteral("#e0e0e0")) : QColor(QStringLiteral("#2c3e50"));
    // The order sets the precedence: the theme's colour first, then a colour set by the caller,
    // then the grey of a disabled card, which overrides both.
    if (value_colour_.isValid())
        value = value_colour_;
    // No data: a grey apart from the values, still at 4.5:1 on the card.
    if (!isEnabled())
        value = dark ? QColor(QStringLiteral("#a6a6a6")) : QColor(QStringLiteral("#5d6874"));
    // Sizes in the sheet: a font set on a label is lost when its sheet changes.
    const auto label = [](const QString& colour, int point_size, bool bold) {
        return QStringLiteral("background: transparent; color: %1; font-size: %2pt; font-weight: %3;")
            .arg(colour)
            .arg(scaled(point_size))
            .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    };
    title_->setStyleSheet(label(dark ? QStringLiteral("#b0b0b0") : QStringLiteral("#5a6a7a"), 10, false));
    // name() writes the colour as #rrggbb, so the transparency of a set colour is not carried
    // over.
    value_->setStyleSheet(label(value.name(), 24, true));
    subtitle_->setStyleSheet(label(dark ? QStringLiteral("#a6a6a6") : QStringLiteral("#5a6a7a"), 9, false));
}

// clicked goes out on the press, not on the release. The base handler still runs on this object
// afterwards, so a connected slot must not delete the card directly; deleteLater is the way.
void MetricCard::mousePressEvent(QMouseEvent* event) {
    if (clickable_ && event->button() == Qt::LeftButton && isEnabled())
        emit clicked();
    QFrame::mousePressEvent(event);
}

void MetricCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Only the enabled state is answered here: setStyleSheet in apply_theme sends a style change
    // to this same handler, and reacting to that would recurse.
    if (event->type() == QEvent::EnabledChange)
        apply_theme();
}

} // namespace brevlon
