/*
 * Draws one template as a clickable card and turns mouse input into signals, leaving the decision
 * about selection to its owner. The constructor builds the badge, button and texts once from a
 * copy of the template's map, so later changes to the source map do not show. After that just the
 * frame's look changes: hover events and set_selected update two flags, and update_style derives
 * the style sheet from them.
 */
#include "ui/campaigns/TemplateCard.h"

#include "ui/common/DisplayText.h"
#include "ui/common/StatusIcon.h"
#include "ui/theme/ThemeManager.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

// Keys are the stored category values, not the titles shown on the badge: "thank_you" finds its
// colour, while "Thank You" would get the default grey.
QString TemplateCard::category_color(const QString& category) {
    static const QMap<QString, QString> colors{
        {"newsletter", "#3498db"}, {"announcement", "#e74c3c"}, {"update", "#27ae60"},    {"appeal", "#f39c12"},
        {"event", "#9b59b6"},      {"welcome", "#1abc9c"},      {"thank_you", "#e91e63"}, {"alert", "#00bcd4"},
    };
    return colors.value(category, QStringLiteral("#95a5a6"));
}

TemplateCard::TemplateCard(const QVariantMap& tmpl, QWidget* parent) : QFrame(parent), template_(tmpl) {
    // update_style selects the frame by this object name. If the two differ, the card loses its
    // background and border.
    setObjectName(QStringLiteral("TemplateCard"));
    // The card and its texts grow together with the interface's font, so
    // the texts always fit the card.
    setMinimumSize(scaled(200), scaled(140));
    setMaximumSize(scaled(250), scaled(180));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);

    const QString category = tmpl.value(QStringLiteral("category")).toString();
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel(display_text::token_title(category), this);
    badge->setStyleSheet(QStringLiteral("background-color: %1; color: white; font-weight: bold; font-size: %2px; "
                                        "padding: 2px 6px; border-radius: 3px;")
                             .arg(category_color(category))
                             .arg(scaled(10)));
    // A left press on this button is consumed by the button and does not reach the card's
    // mousePressEvent, so asking for a preview does not emit clicked.
    preview_button_ = new QPushButton(this);
    preview_button_->setIcon(StatusIcon::icon(StatusIcon::Kind::PREVIEW));
    preview_button_->setIconSize(QSize(18, 18));
    preview_button_->setAccessibleName(QStringLiteral("Preview template"));
    preview_button_->setToolTip(QStringLiteral("Preview template"));
    preview_button_->setFlat(true);
    preview_button_->setCursor(Qt::PointingHandCursor);
    header->addWidget(badge);
    header->addStretch();
    header->addWidget(preview_button_);
    layout->addLayout(header);

    // The local variable hides the method of the same name, hence the explicit this. The method
    // reads template_, which the initializer list has already filled.
    auto* name = new QLabel(this->name(), this);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px; color: #2c3e50;").arg(scaled(13)));
    name->setWordWrap(true);
    layout->addWidget(name);

    auto* description =
        new QLabel(display_text::shortened(tmpl.value(QStringLiteral("description")).toString(), 100, 97), this);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #34495e; font-size: %1px;").arg(scaled(12)));
    layout->addWidget(description, 1);

    auto* subject =
        new QLabel(QStringLiteral("Subject: ") +
                       display_text::shortened(tmpl.value(QStringLiteral("subject_template")).toString(), 40, 40),
                   this);
    subject->setStyleSheet(QStringLiteral("color: #7f8c8d; font-style: italic; font-size: %1px;").arg(scaled(11)));
    // One line that ends in "…" where the card ends, rather than cut mid-letter.
    QFont subject_font = subject->font();
    // Size and italics repeat the style sheet above, because the text is measured with this font.
    // If one changes without the other, the "…" lands in the wrong place.
    subject_font.setPixelSize(scaled(11));
    subject_font.setItalic(true);
    // Set before the text is cut to the card's width, so that the tooltip keeps the part the label
    // drops.
    subject->setToolTip(subject->text());
    // Measured against the card's maximum width, less the two 10 px side margins and 4 px more.
    // Where scaled(250) is 250, the line gets 226 px.
    subject->setText(QFontMetrics(subject_font).elidedText(subject->text(), Qt::ElideRight, scaled(250) - 24));
    layout->addWidget(subject);

    connect(preview_button_, &QPushButton::clicked, this, &TemplateCard::preview_clicked);
    update_style();
}

QString TemplateCard::name() const {
    return template_.value(QStringLiteral("name")).toString();
}

void TemplateCard::set_selected(bool selected) {
    selected_ = selected;
    update_style();
}

// Emits on the press, not on the release. In a double-click the first press emits clicked and the
// second arrives as a double-click event, so listeners see clicked and then double_clicked.
void TemplateCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(event);
}

void TemplateCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit double_clicked();
    QFrame::mouseDoubleClickEvent(event);
}

void TemplateCard::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update_style();
    QFrame::enterEvent(event);
}

void TemplateCard::leaveEvent(QEvent* event) {
    hovered_ = false;
    update_style();
    QFrame::leaveEvent(event);
}

// Selection outranks hover, so a selected card looks the same with the pointer on it or off it.
// hovered_ is still tracked meanwhile, and a card deselected under the pointer goes straight to
// the hover look.
void TemplateCard::update_style() {
    QString look;
    if (selected_)
        look = QStringLiteral("background-color: #e8f4fc; border: 2px solid #3498db;");
    else if (hovered_)
        look = QStringLiteral("background-color: #f8f9fa; border: 1px solid #3498db;");
    else
        look = QStringLiteral("background-color: white; border: 1px solid #dee2e6;");
    // Scoped to the frame so that the labels inside keep no border.
    setStyleSheet(QStringLiteral("QFrame#TemplateCard { %1 border-radius: 8px; }").arg(look));
}

} // namespace brevlon
