/*
 * Draws a tag as a rounded frame around a flat button and keeps its ticked state in checked_. A
 * left press on the frame and a click on the button both end in toggle(), which goes through
 * set_checked(). That one method brings the button, the style and the signal into line with the
 * new state.
 */
#include "ui/subscribers/TagChip.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

namespace brevlon {

TagChip::TagChip(const Tag& tag, QWidget* parent) : QFrame(parent), tag_(tag), name_(tag.name()) {
    build();
}

TagChip::TagChip(const QString& unlisted_name, QWidget* parent) : QFrame(parent), name_(unlisted_name) {
    build();
    setToolTip(QStringLiteral("Not in the tag list; untick to remove it from this subscriber"));
}

void TagChip::build() {
    // The style sheets in update_style() select the frame by this name, so the two must change
    // together.
    setObjectName(QStringLiteral("tag_chip"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    label_ = new QPushButton(name_, this);
    label_->setFlat(true);
    // Inside a dialog a push button would otherwise be a default button that Return presses.
    label_->setAutoDefault(false);
    label_->setCursor(Qt::PointingHandCursor);
    // Checkable, so that screen readers say whether the tag is chosen.
    label_->setCheckable(true);
    label_->setAccessibleName(QStringLiteral("Tag %1").arg(name_));
    layout->addWidget(label_);
    // The button takes the clicks that land on the text.
    connect(label_, &QPushButton::clicked, this, &TagChip::toggle);
    update_style();
}

void TagChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        toggle();
        // Accepting the press keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TagChip::toggle() {
    set_checked(!checked_, true);
}

void TagChip::set_checked(bool checked, bool emit_signal) {
    // Stops repeated calls from emitting toggled again for an unchanged state.
    if (checked == checked_)
        return;
    checked_ = checked;
    // After a click the button has already flipped itself and this changes nothing; after a press
    // on the frame it does the flip. setChecked() does not emit clicked, so toggle() is not
    // entered again.
    label_->setChecked(checked_);
    update_style();
    if (emit_signal)
        emit toggled(name_, checked_);
}

void TagChip::update_style() {
    // An unticked chip uses the colour only for its hover border. Both looks have a 2px border, so
    // ticking does not shift the frame's edge.
    const QString colour = tag_.color().isEmpty() ? QString::fromLatin1(DEFAULT_COLOR) : tag_.color();
    if (checked_) {
        setStyleSheet(QStringLiteral("QFrame#tag_chip { background-color: %1; border: 2px solid %1; "
                                     "border-radius: 12px; }"
                                     "QPushButton { color: white; font-weight: bold; background: transparent; "
                                     "border: none; padding: 0px; }")
                          .arg(colour));
    } else {
        setStyleSheet(QStringLiteral("QFrame#tag_chip { background-color: #f8f9fa; border: 2px solid #dee2e6; "
                                     "border-radius: 12px; }"
                                     "QFrame#tag_chip:hover { background-color: #e9ecef; border-color: %1; }"
                                     "QPushButton { color: #495057; background: transparent; border: none; "
                                     "padding: 0px; }")
                          .arg(colour));
    }
}

} // namespace brevlon
